// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/authoring/PackageMaker.h"

#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <set>
#include <zip.h>

#include "core/engines/LibraryFileErrors.h"
#include "core/shell/FileErrors.h"
#include "core/shell/finder_utils.h"

namespace {
// Unix mode of a regular file readable by all and writable by its owner; zipImage shifts it into
// the upper 16 bits of each entry's external attributes, where Unix zip readers look for the mode.
constexpr zip_uint32_t kRegularFileMode = 0100644;

// Keeps the trailing slash so a file name can be appended directly: "Games/Chess.vnc" gives
// "Games/", and a path without a slash gives an empty string.
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts at the last dot: "Games/Chess.vnc" gives "Games/Chess", to which MakePackage appends ".ico"
// for the category's icon.
std::string withoutExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool containsNoCase(const std::vector<std::string>& list, const std::string& path) {
    const std::string wanted = ToLowerAscii(path);
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& p) { return ToLowerAscii(p) == wanted; });
}

// One archive entry: its bare name, its whole content, and its modification time in seconds since
// the epoch (0 when none is to be set).
struct TArchiveFile {
    std::string Name;
    std::string Bytes;
    time_t Modified = 0;
};

// Builds the archive in memory; libzip writes it into the buffer source on close.
bool zipImage(const std::vector<TArchiveFile>& files, std::string& image, std::string& error) {
    zip_error_t ze;
    zip_error_init(&ze);
    // The target starts as an empty growable buffer; ZIP_TRUNCATE makes a new archive in it
    // instead of reading one.
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &ze);
    zip_t* archive = target ? zip_open_from_source(target, ZIP_TRUNCATE, &ze) : nullptr;
    if (!archive) {
        error = zip_error_strerror(&ze);
        if (target)
            zip_source_free(target);
        zip_error_fini(&ze);
        return false;
    }
    zip_error_fini(&ze);
    // zip_close would free the target along with the archive; this extra reference keeps it alive
    // so the written bytes can be read back, and every later path must free it once.
    zip_source_keep(target);
    for (const TArchiveFile& f : files) {
        // The buffer source points into f.Bytes without copying, so `files` must stay unchanged
        // until zip_close has written everything.
        zip_source_t* source = zip_source_buffer(archive, f.Bytes.data(), f.Bytes.size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, f.Name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // A source that zip_file_add refused stays the caller's to free.
            if (source)
                zip_source_free(source);
            error = zip_strerror(archive);
            zip_discard(archive);
            zip_source_free(target);
            return false;
        }
        const auto i = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 9);
        // Marks the entry as made on Unix with a regular-file mode, which the reader's isPlainFile
        // accepts.
        zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, kRegularFileMode << 16);
        if (f.Modified > 0)
            zip_file_set_mtime(archive, i, f.Modified, 0);
    }
    // Compressing and writing happen only here; on failure the archive is discarded and the kept
    // target freed.
    if (zip_close(archive) != 0) {
        error = zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(target);
        return false;
    }
    zip_stat_t st;
    // The finished image's size comes from the target's stat, then the whole image is read in one
    // call; a short read counts as failure.
    bool ok = zip_source_stat(target, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(target) == 0;
    if (ok) {
        image.resize(static_cast<size_t>(st.size));
        ok = zip_source_read(target, image.data(), st.size) == static_cast<zip_int64_t>(st.size);
        zip_source_close(target);
    }
    zip_source_free(target);
    if (!ok)
        error = "the archive image could not be read back";
    return ok;
}
} // namespace

// Case-sensitive suffix test: "pack" becomes "pack.vnp", while "pack.vnp" stays as it is.
std::string WithExactExtension(const std::string& name, const std::string& extension) {
    if (name.size() >= extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
        return name;
    return name + extension;
}

std::vector<std::string> SortedCategoryPaths(std::vector<std::string> paths) {
    // The stable sort and unique together keep the first-given of paths that differ only in case:
    // {"b", "A", "a"} sorts to {"A", "a", "b"} and becomes {"A", "b"}.
    std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return ToLowerAscii(a) < ToLowerAscii(b);
    });
    paths.erase(std::unique(paths.begin(), paths.end(),
                            [](const std::string& a, const std::string& b) {
                                return ToLowerAscii(a) == ToLowerAscii(b);
                            }),
                paths.end());
    return paths;
}

std::string TPackageMakeFailure::Describe() const {
    switch (Problem) {
    case None:
        return {};
    case NoCategories:
        return "no categories to package";
    case CategoryUnreadable:
        return Subject + ": " + Reason.Reason();
    case EngineTwice:
        return Subject + " is included twice in the package";
    case NameTwice:
        return "two files of the package have the name " + Subject;
    case WriteFailed:
        return "the package " + Subject + " could not be written: " + Reason.Reason();
    }
    return {};
}

bool MakePackage(const std::string& packagePath, const TPackageInfo& values,
                 const std::vector<std::string>& categoryPaths, TPackageMakeResult& result,
                 const std::string& appPath) {
    // Clears any earlier result, so after a failure the result holds the failure and whatever was
    // filled before it.
    result = {};
    // Records the problem and returns false, so each check can end the function in one statement.
    auto failWith = [&](TPackageMakeFailure::Kind kind, const std::string& subject,
                        const TErrorDetail& reason = {}) {
        result.Failure = {kind, subject, reason};
        return false;
    };
    if (categoryPaths.empty())
        return failWith(TPackageMakeFailure::NoCategories, {});

    std::vector<std::string> fileList;
    for (const std::string& category : categoryPaths) {
        fileList.push_back(category);
        fileList.push_back(withoutExtension(category) + ".ico");
        TCatEntry cat;
        TCatEngineList entries;
        TErrorDetail error;
        if (!LoadCategoryFile(category, cat, entries, error))
            return failWith(TPackageMakeFailure::CategoryUnreadable, category, error);
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            // Without appPath the engine is looked for beside the category: "Games/Chess.vnc" with
            // engine "Knight" gives "Games/Knight.vse".
            const std::string engine = appPath.empty()
                                           ? folderOf(category) + (*it)->EngineName + ".vse"
                                           : CategoryEngineFile(appPath, category, (*it)->EngineName);
            // Checked against every path gathered so far, category and icon paths included,
            // ignoring letter case.
            if (containsNoCase(fileList, engine))
                return failWith(TPackageMakeFailure::EngineTwice, engine);
            fileList.push_back(engine);
        }
    }

    TPackageInfo& descriptor = result.Descriptor;
    descriptor.Name = values.Name;
    descriptor.Contacts = values.Contacts;
    descriptor.Comments = values.Comments;
    descriptor.Version = values.Version;
    for (const std::string& category : categoryPaths)
        descriptor.Categories.push_back(withoutExtension(fileNameOf(category)));
    // Files lists every planned name, including files skipped below for not existing, whereas
    // result.Archived lists only what goes into the archive.
    for (const std::string& path : fileList)
        descriptor.Files.push_back(fileNameOf(path));

    // Files that do not exist are left out; the names that go in must not repeat, since
    // the installer refuses a package whose names do.
    std::vector<TArchiveFile> files;
    // Seeded with the descriptor's name, against which each lower-cased file name is checked;
    // names differing only in case clash.
    std::set<std::string> names{kPackageDescriptorName};
    for (const std::string& path : fileList) {
        if (!FileExists(path))
            continue;
        TArchiveFile f;
        f.Name = fileNameOf(path);
        if (!names.insert(ToLowerAscii(f.Name)).second)
            return failWith(TPackageMakeFailure::NameTwice, f.Name);
        TErrorDetail error;
        if (!ReadWholeFile(path, f.Bytes, error))
            return failWith(TPackageMakeFailure::CategoryUnreadable, path, error);
        f.Modified = QFileInfo(QString::fromStdString(path)).lastModified().toSecsSinceEpoch();
        files.push_back(std::move(f));
    }
    files.push_back({kPackageDescriptorName, WritePackageDescriptor(descriptor), 0});
    for (const TArchiveFile& f : files)
        result.Archived.push_back(f.Name);

    std::string image, zipError;
    // The archive library's own words, else why the file could not be written.
    if (!zipImage(files, image, zipError))
        return failWith(TPackageMakeFailure::WriteFailed, packagePath, {TErrorKind::System, zipError});
    TErrorDetail error;
    if (!WriteFileAtomic(packagePath, image, error))
        return failWith(TPackageMakeFailure::WriteFailed, packagePath, error);
    return true;
}
