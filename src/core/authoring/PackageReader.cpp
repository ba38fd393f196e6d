// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/authoring/PackageReader.h"

#include <QFile>
#include <QFileInfo>
#include <set>
#include <sys/stat.h>
#include <zip.h>

#include "core/shell/FileUtil.h"
#include "core/shell/finder_utils.h"

namespace {
// Entries are read in pieces of this size, so the limits are checked after each piece rather than
// after a whole entry.
constexpr size_t kChunk = 64 * 1024;
// The DOS attribute bit marking a folder, held in the low byte of the external attributes.
constexpr uint32_t kDosDirectory = 0x10;

std::string zipErrorText(zip_error_t* error) {
    const char* text = zip_error_strerror(error);
    return text ? text : "unknown zip error";
}

// Plain files only: a Unix mode whose file type says anything else, a DOS folder flag or a name
// ending in a slash marks a link, folder or device. A mode with no file type at all (common
// tools write bare permissions such as 0600) is a file.
bool isPlainFile(zip_t* archive, const zip_stat_t& st, uint64_t index) {
    // A name ending in either kind of slash is taken as a folder whatever its attributes say.
    const std::string name = st.name ? st.name : "";
    if (!name.empty() && (name.back() == '/' || name.back() == '\\'))
        return false;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // Attributes that cannot be read count as not a plain file.
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    if (system == ZIP_OPSYS_UNIX) {
        // The Unix mode sits in the upper 16 bits: a link such as 0120777 has a file type other
        // than regular and is refused, while a bare 0600 has none and passes.
        const uint32_t mode = attributes >> 16;
        if ((mode & S_IFMT) != 0 && !S_ISREG(mode))
            return false;
    }
    // The DOS folder bit is honoured for Unix-made entries as well as DOS-made ones; attributes of
    // other systems are not examined.
    if ((system == ZIP_OPSYS_DOS || system == ZIP_OPSYS_UNIX) && (attributes & kDosDirectory))
        return false;
    return true;
}
} // namespace

std::string TPackageFailure::Describe() const {
    switch (Problem) {
    case TPackageProblem::None:
        return {};
    case TPackageProblem::NotFound:
        return "no such file";
    case TPackageProblem::NotZip:
        return "not a readable zip archive: " + Detail;
    case TPackageProblem::Damaged:
        return "Package damaged!" + (Detail.empty() ? std::string() : " (" + Detail + ")");
    case TPackageProblem::TooManyEntries:
        return "the package holds more than " + std::to_string(kMaxPackageEntries) + " entries";
    case TPackageProblem::NotAFile:
        return "the entry \"" + Subject + "\" is not a plain file";
    case TPackageProblem::BadEntryName:
        return "the entry name \"" + Subject + "\" leaves no usable file name";
    case TPackageProblem::RepeatedName:
        return "the file name \"" + Subject + "\" occurs more than once in the package";
    case TPackageProblem::EntryTooLarge:
        return "the entry \"" + Subject + "\" is larger than " +
               std::to_string(kMaxPackageEntryBytes / (1024 * 1024)) + " MB";
    case TPackageProblem::PackageTooLarge:
        return "the package unpacks to more than " + std::to_string(kMaxPackageTotalBytes / (1024 * 1024)) +
               " MB";
    case TPackageProblem::ReadFailed:
        return "the entry \"" + Subject + "\" could not be extracted: " + Detail;
    case TPackageProblem::DefaultLibrary:
        return "the package \"" + Subject + "\" would replace a package of the installed default library";
    case TPackageProblem::InstallFailed:
        return "the files could not be put into " + Subject + ": " + Detail;
    case TPackageProblem::UserLibraryName:
        return "the package \"" + Subject + "\" is named like a part of the user's own engine library";
    case TPackageProblem::AlreadyInstalled:
        return "the package \"" + Subject + "\" is installed already (--replace installs over it)";
    }
    return {};
}

TPackageReader::TPackageReader() = default;

// m_zip is set only by a successful open; discarding it also releases the buffer source that reads
// m_bytes.
TPackageReader::~TPackageReader() {
    if (m_zip)
        zip_discard(m_zip);
}

// Keeps only the latest failure and returns false, so callers can end with a single return.
bool TPackageReader::fail(TPackageProblem problem, const std::string& subject, const std::string& detail) {
    m_failure = {problem, subject, detail};
    return false;
}

bool TPackageReader::OpenFile(const std::string& path) {
    const QFileInfo info(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!info.exists())
        return fail(TPackageProblem::NotFound);
    // The whole archive is read first: the central directory alone may claim any sizes,
    // and a file that changes while it is read must not change what was checked. A device
    // or a pipe is refused before it is read.
    const int64_t cap = static_cast<int64_t>(kMaxPackageTotalBytes) * 2;
    // A file already over the cap is refused before any reading; the cap given to ReadWholeFile
    // still bounds the read if the file grows meanwhile.
    if (info.size() > cap)
        return fail(TPackageProblem::PackageTooLarge);
    std::string bytes, why;
    if (!ReadWholeFile(path, bytes, &why, cap))
        return fail(TPackageProblem::NotZip, {}, why);
    return OpenBytes(std::move(bytes));
}

bool TPackageReader::OpenBytes(std::string bytes) {
    // The image is moved into the reader first because the buffer source points into it without
    // copying; m_bytes must outlive m_zip.
    m_bytes = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(m_bytes.data(), m_bytes.size(), 0, &error);
    if (!source) {
        fail(TPackageProblem::NotZip, {}, zipErrorText(&error));
        zip_error_fini(&error);
        return false;
    }
    // ZIP_CHECKCONS asks libzip for stricter consistency checks on opening, so a damaged directory
    // is reported as NotZip here.
    m_zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!m_zip) {
        zip_source_free(source);
        fail(TPackageProblem::NotZip, {}, zipErrorText(&error));
        zip_error_fini(&error);
        return false;
    }
    zip_error_fini(&error);
    // The descriptor is read only after every entry has passed the checks, and both steps must
    // succeed.
    return checkEntries() && readDescriptor();
}

bool TPackageReader::checkEntries() {
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    if (count < 0)
        return fail(TPackageProblem::NotZip, {}, "the entries cannot be listed");
    if (static_cast<uint64_t>(count) > kMaxPackageEntries)
        return fail(TPackageProblem::TooManyEntries);
    std::set<std::string> seen; // lower-cased: the library finds its files whatever their case
    uint64_t declared = 0;
    // Entries are checked in index order and the first problem ends the check, so m_entries is
    // complete only on success.
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return fail(TPackageProblem::NotZip, {}, "entry " + std::to_string(i) + " cannot be read");
        const std::string stored = st.name;
        if (!isPlainFile(m_zip, st, i) ||
            ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE))
            return fail(TPackageProblem::NotAFile, stored);
        const std::string bare = BareEntryName(stored);
        if (bare.empty())
            return fail(TPackageProblem::BadEntryName, stored);
        // Bare names differing only in ASCII letter case clash here, and the later one is
        // reported.
        if (!seen.insert(ToLowerAscii(bare)).second)
            return fail(TPackageProblem::RepeatedName, bare);
        // Declared sizes are only a first sieve; reading counts again.
        if (st.valid & ZIP_STAT_SIZE) {
            if (st.size > kMaxPackageEntryBytes)
                return fail(TPackageProblem::EntryTooLarge, bare);
            // Entries without a declared size are not counted here; readInto still limits them.
            declared += st.size;
            if (declared > kMaxPackageTotalBytes)
                return fail(TPackageProblem::PackageTooLarge);
        }
        m_entries.push_back({stored, bare, i});
    }
    return true;
}

bool TPackageReader::readDescriptor() {
    // Bare names are unique ignoring case, so at most one entry can match.
    for (const TPackageEntry& entry : m_entries) {
        if (ToLowerAscii(entry.Name) != kPackageDescriptorName)
            continue;
        std::string text;
        // These bytes count toward m_totalRead, which ExtractAll resets.
        if (!ReadEntry(entry, text))
            return false;
        m_info = ReadPackageDescriptor(text);
        // Only the package name is checked; the other descriptor fields are taken as they are.
        if (!IsValidPackageFolderName(m_info.Name))
            return fail(TPackageProblem::Damaged, {}, "the package name is not a folder name");
        return true;
    }
    return fail(TPackageProblem::Damaged, {}, std::string("no ").append(kPackageDescriptorName));
}

template <class Sink> bool TPackageReader::readInto(const TPackageEntry& entry, Sink&& sink) {
    zip_file_t* file = zip_fopen_index(m_zip, entry.Index, 0);
    if (!file)
        return fail(TPackageProblem::ReadFailed, entry.Name, zip_strerror(m_zip));
    std::string chunk(kChunk, '\0');
    uint64_t entryBytes = 0;
    bool ok = true;
    for (;;) {
        // zip_fread yields decompressed bytes, so the counts below measure what really comes out,
        // not what the directory claims.
        const zip_int64_t n = zip_fread(file, chunk.data(), chunk.size());
        if (n < 0) {
            ok = fail(TPackageProblem::ReadFailed, entry.Name, zip_file_strerror(file));
            break;
        }
        if (n == 0)
            break;
        entryBytes += static_cast<uint64_t>(n);
        // m_totalRead runs across calls, so entries read one after another share a single total.
        m_totalRead += static_cast<uint64_t>(n);
        // Both limits are checked before the piece reaches the sink, so no byte past a limit is
        // handed on: when a 64 KiB piece crosses the per-entry limit, the sink has received only
        // the pieces before it.
        if (entryBytes > kMaxPackageEntryBytes) {
            ok = fail(TPackageProblem::EntryTooLarge, entry.Name);
            break;
        }
        if (m_totalRead > kMaxPackageTotalBytes) {
            ok = fail(TPackageProblem::PackageTooLarge);
            break;
        }
        // A sink returning false stops the read without recording a failure of its own.
        if (!sink(chunk.data(), static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    zip_fclose(file);
    return ok;
}

bool TPackageReader::ReadEntry(const TPackageEntry& entry, std::string& bytes) {
    bytes.clear();
    return readInto(entry, [&](const char* data, size_t n) {
        bytes.append(data, n);
        return true;
    });
}

bool TPackageReader::ExtractAll(const std::string& folder) {
    // The total restarts so the descriptor bytes read while opening do not count a second time
    // against the extraction.
    m_totalRead = 0;
    for (const TPackageEntry& entry : m_entries) {
        // Each file checked to the last byte and synced, as every file of the user's is.
        AtomicFileWriter out(folder + "/" + entry.Name);
        const bool ok = readInto(entry, [&](const char* data, size_t n) {
            out.append(std::string_view(data, n));
            return true;
        });
        std::string why;
        // On a read failure the writer is left uncommitted and the failure recorded by readInto
        // stands.
        if (!ok)
            return false;
        if (!out.commit(&why))
            return fail(TPackageProblem::ReadFailed, entry.Name, why);
    }
    return true;
}
