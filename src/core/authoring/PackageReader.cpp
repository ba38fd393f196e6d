#include "core/authoring/PackageReader.h"

#include <QFile>
#include <set>
#include <sys/stat.h>
#include <zip.h>

#include "core/shell/finder_utils.h"

namespace {
constexpr size_t kChunk = 64 * 1024;
constexpr uint32_t kDosDirectory = 0x10;

std::string zipErrorText(zip_error_t* error) {
    const char* text = zip_error_strerror(error);
    return text ? text : "unknown zip error";
}

// Plain files only: a Unix mode that says anything else, a DOS folder flag or a name
// ending in a slash marks a link, folder or device.
bool isPlainFile(zip_t* archive, const zip_stat_t& st, uint64_t index) {
    const std::string name = st.name ? st.name : "";
    if (!name.empty() && (name.back() == '/' || name.back() == '\\'))
        return false;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    if (system == ZIP_OPSYS_UNIX) {
        const uint32_t mode = attributes >> 16;
        if (mode != 0 && !S_ISREG(mode))
            return false;
    }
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
    }
    return {};
}

TPackageReader::TPackageReader() = default;

TPackageReader::~TPackageReader() {
    if (m_zip)
        zip_discard(m_zip);
}

bool TPackageReader::fail(TPackageProblem problem, const std::string& subject, const std::string& detail) {
    m_failure = {problem, subject, detail};
    return false;
}

bool TPackageReader::OpenFile(const std::string& path) {
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.exists())
        return fail(TPackageProblem::NotFound);
    // The whole archive is read first: the central directory alone may claim any sizes,
    // and a file that changes while it is read must not change what was checked.
    if (file.size() > static_cast<qint64>(kMaxPackageTotalBytes) * 2)
        return fail(TPackageProblem::PackageTooLarge);
    if (!file.open(QIODevice::ReadOnly))
        return fail(TPackageProblem::NotZip, {}, file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    return OpenBytes(bytes.toStdString());
}

bool TPackageReader::OpenBytes(std::string bytes) {
    m_bytes = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(m_bytes.data(), m_bytes.size(), 0, &error);
    if (!source) {
        fail(TPackageProblem::NotZip, {}, zipErrorText(&error));
        zip_error_fini(&error);
        return false;
    }
    m_zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!m_zip) {
        zip_source_free(source);
        fail(TPackageProblem::NotZip, {}, zipErrorText(&error));
        zip_error_fini(&error);
        return false;
    }
    zip_error_fini(&error);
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
        if (!seen.insert(ToLowerAscii(bare)).second)
            return fail(TPackageProblem::RepeatedName, bare);
        // Declared sizes are only a first sieve; reading counts again.
        if (st.valid & ZIP_STAT_SIZE) {
            if (st.size > kMaxPackageEntryBytes)
                return fail(TPackageProblem::EntryTooLarge, bare);
            declared += st.size;
            if (declared > kMaxPackageTotalBytes)
                return fail(TPackageProblem::PackageTooLarge);
        }
        m_entries.push_back({stored, bare, i});
    }
    return true;
}

bool TPackageReader::readDescriptor() {
    for (const TPackageEntry& entry : m_entries) {
        if (ToLowerAscii(entry.Name) != kPackageDescriptorName)
            continue;
        std::string text;
        if (!ReadEntry(entry, text))
            return false;
        m_info = ReadPackageDescriptor(text);
        if (!IsValidPackageFolderName(m_info.Name))
            return fail(TPackageProblem::Damaged, {}, "the package name is not a folder name");
        return true;
    }
    return fail(TPackageProblem::Damaged, {}, std::string("no ") + kPackageDescriptorName);
}

template <class Sink> bool TPackageReader::readInto(const TPackageEntry& entry, Sink&& sink) {
    zip_file_t* file = zip_fopen_index(m_zip, entry.Index, 0);
    if (!file)
        return fail(TPackageProblem::ReadFailed, entry.Name, zip_strerror(m_zip));
    std::string chunk(kChunk, '\0');
    uint64_t entryBytes = 0;
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(file, chunk.data(), chunk.size());
        if (n < 0) {
            ok = fail(TPackageProblem::ReadFailed, entry.Name, zip_file_strerror(file));
            break;
        }
        if (n == 0)
            break;
        entryBytes += static_cast<uint64_t>(n);
        m_totalRead += static_cast<uint64_t>(n);
        if (entryBytes > kMaxPackageEntryBytes) {
            ok = fail(TPackageProblem::EntryTooLarge, entry.Name);
            break;
        }
        if (m_totalRead > kMaxPackageTotalBytes) {
            ok = fail(TPackageProblem::PackageTooLarge);
            break;
        }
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
    m_totalRead = 0;
    for (const TPackageEntry& entry : m_entries) {
        QFile out(QFile::decodeName(QByteArray::fromStdString(folder + "/" + entry.Name)));
        // NewOnly: never follow or replace something already there.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return fail(TPackageProblem::ReadFailed, entry.Name, out.errorString().toStdString());
        const bool ok = readInto(entry, [&](const char* data, size_t n) {
            if (out.write(data, static_cast<qint64>(n)) == static_cast<qint64>(n))
                return true;
            return fail(TPackageProblem::ReadFailed, entry.Name, out.errorString().toStdString());
        });
        if (!ok || !out.flush())
            return ok ? fail(TPackageProblem::ReadFailed, entry.Name, out.errorString().toStdString())
                      : false;
    }
    return true;
}
