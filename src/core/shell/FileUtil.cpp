// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shell/FileUtil.h"

#include "core/shell/FileErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string systemError(int cause) {
    // Takes the errno value as an argument, so the caller can capture it before later calls change
    // errno.
    return std::strerror(cause);
}

std::string folderOf(const std::string& path) {
    // "a/b/c" gives "a/b", "/c" gives "/", and "c" gives ".", so the temporary file and the folder
    // sync use the current folder.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A link is written through to what it points at, as the user edits that file.
std::string writeTarget(const std::string& path) {
    struct stat st;
    // lstat inspects the link itself; a missing path or a non-link keeps the path as given.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char resolved[PATH_MAX];
    // realpath follows whole chains of links; when it fails, e.g. for a dangling link, the link's
    // own path is used, and the rename then replaces the link.
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// A fresh hidden file beside `target`; the mode comes from the old file, or from the umask.
int createTempBeside(const std::string& target, TFileAccess access, std::string& temp, TErrorDetail& error) {
    const std::string folder = folderOf(target);
    const size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A hidden name in the target's own folder, e.g. ".Categories.ini.tmp-123456", so the
        // later rename stays on one file system.
        temp = folder + "/." + name + ".tmp-" + std::to_string(QRandomGenerator::global()->bounded(1u << 30));
        const mode_t mode = access == TFileAccess::OwnerOnly ? 0600 : 0666;
        // O_EXCL only ever opens a new file; a taken name (EEXIST) is retried with another random
        // number, up to 100 times.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            struct stat old;
            // Default copies the permission bits of an existing regular target, so the replacement
            // keeps them; OwnerOnly keeps 0600.
            if (access == TFileAccess::Default && ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
                ::fchmod(fd, old.st_mode & 07777);
            return fd;
        }
        // Any other error, such as no permission, stops at once.
        if (errno != EEXIST) {
            error = SystemErrorDetail(errno);
            return -1;
        }
    }
    // All 100 attempts hit an existing name.
    error = {TErrorKind::NoTempFile};
    return -1;
}

// "N MB" or "N KB", for the messages about size limits.
std::string limitText(int64_t bytes) {
    // Rounds down: 8388608 gives "8 MB", 1572864 gives "1 MB", 524288 gives "512 KB".
    return bytes >= 1024 * 1024 ? std::to_string(bytes / (1024 * 1024)) + " MB"
                                : std::to_string(bytes / 1024) + " KB";
}

bool writeAll(int fd, const char* data, size_t size, TErrorDetail& error) {
    while (size > 0) {
        // write may take fewer bytes than asked; the loop carries on from where it stopped and
        // retries on EINTR.
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = SystemErrorDetail(errno);
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}
bool syncFolder(const std::string& folder, TErrorDetail& error) {
    // Syncing the folder makes the rename itself last across a crash.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = SystemErrorDetail(errno);
        return false;
    }
    // Some file systems cannot sync a folder (EINVAL): the rename is then as safe as they allow.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    if (!synced)
        error = SystemErrorDetail(errno);
    ::close(fd);
    return synced;
}

// The last steps of an atomic write, each only after the one before succeeded (the rename is
// the point of no return): sync and close the temporary file, rename it over the target, sync
// the folder. `fd` is closed (-1) and `temp` cleared once renamed.
bool replaceTarget(int& fd, std::string& temp, const std::string& target, TErrorDetail& error) {
    // The data must reach the disk before the rename, or a crash could leave the target name on
    // incomplete contents.
    if (::fsync(fd) != 0) {
        error = SystemErrorDetail(errno);
        return false;
    }
    const int closed = ::close(fd);
    // Set to -1 even when close fails, so the caller never closes it a second time.
    fd = -1;
    if (closed != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
        error = SystemErrorDetail(errno);
        return false;
    }
    // An empty temp tells the caller nothing is left to unlink; a failed folder sync still returns
    // false, although the new file is already in place.
    temp.clear();
    return syncFolder(folderOf(target), error);
}
} // namespace

int OpenRegularFile(const std::string& path, std::string* error) {
    TErrorDetail detail;
    const int fd = OpenRegularFile(path, detail);
    WithErrorText(fd >= 0, detail, error);
    return fd;
}

int OpenRegularFile(const std::string& path, TErrorDetail& error) {
    // Non-blocking, so that opening a pipe never waits for a writer; the kind is checked next.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = SystemErrorDetail(errno);
        return -1;
    }
    struct stat st {};
    // When fstat fails, the zeroed st reads as neither folder nor file, giving NotRegularFile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = {S_ISDIR(st.st_mode) ? TErrorKind::IsFolder : TErrorKind::NotRegularFile};
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error, int64_t maxBytes) {
    TErrorDetail detail;
    return WithErrorText(ReadWholeFile(path, bytes, detail, maxBytes), detail, error);
}

bool ReadWholeFile(const std::string& path, std::string& bytes, TErrorDetail& error, int64_t maxBytes) {
    auto fail = [&](TErrorDetail why) {
        error = std::move(why);
        bytes.clear();
        return false;
    };
    const int fd = OpenRegularFile(path, error);
    if (fd < 0)
        return false;
    struct stat st;
    ::fstat(fd, &st);
    const int64_t size = st.st_size;
    // A maxBytes of zero or less means no limit.
    if (maxBytes > 0 && size > maxBytes) {
        ::close(fd);
        return fail({TErrorKind::FileTooLarge, limitText(maxBytes)});
    }
    // Room for the size the file has now, one byte more to see it grow while it is read.
    bytes.resize(static_cast<size_t>(size) + 1);
    size_t got = 0;
    // The loop ends after size + 1 bytes or at the end of the file, whichever comes first.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int cause = errno;
            ::close(fd);
            return fail(SystemErrorDetail(cause));
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // Getting size + 1 bytes means the file holds more than fstat reported.
    if (got > static_cast<size_t>(size))
        return fail({TErrorKind::GrewWhileRead});
    // A file that shrank returns what was actually read.
    bytes.resize(got);
    return true;
}

bool SyncFolder(const std::string& folder, std::string* error) {
    TErrorDetail detail;
    return WithErrorText(syncFolder(folder, detail), detail, error);
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string* error,
                     TFileAccess access) {
    TErrorDetail detail;
    return WithErrorText(WriteFileAtomic(path, bytes, detail, access), detail, error);
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes, TErrorDetail& error,
                     TFileAccess access) {
    // Writing goes through a link to what it points at.
    const std::string target = writeTarget(path);
    std::string temp;
    int fd = createTempBeside(target, access, temp, error);
    if (fd < 0)
        return false;
    // The && runs replaceTarget only once every byte has been written.
    const bool written =
        writeAll(fd, bytes.data(), bytes.size(), error) && replaceTarget(fd, temp, target, error);
    // What a failure left behind goes; the old file stays as it was.
    if (fd >= 0)
        ::close(fd);
    if (!temp.empty())
        ::unlink(temp.c_str());
    return written;
}

// QSettings only ever touches a copy in a private scratch folder; the checked result is then read
// and written atomically onto `path`.
bool EditIniFile(const std::string& path, const std::function<void(QSettings&)>& edit, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    const std::string folder = folderOf(path);
    if (!QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(folder))))
        return fail("its folder cannot be made");
    std::string scratchFolder = folder + "/.questrel-edit-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, which is why the string's own buffer is passed.
    if (!::mkdtemp(scratchFolder.data()))
        return fail(systemError(errno));
    const std::string scratch = scratchFolder + "/edit.ini";
    // The scratch folder goes in every case, with whatever the INI writer left in it.
    struct ScratchGuard {
        QString folder;
        ~ScratchGuard() { QDir(folder).removeRecursively(); }
    } guard{QFile::decodeName(QByteArray::fromStdString(scratchFolder))};

    std::string why;
    std::string old;
    // A missing file leaves the scratch file absent, so `edit` starts with no keys.
    if (FileExists(path) && (!ReadWholeFile(path, old, &why) || !WriteFileAtomic(scratch, old, &why)))
        return fail(why);
    const QString scratchName = QFile::decodeName(QByteArray::fromStdString(scratch));
    {
        QSettings settings(scratchName, QSettings::IniFormat);
        edit(settings);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return fail("the settings could not be written out");
        // The INI writer does not notice every failed write: read back what it wrote.
        const QSettings written(scratchName, QSettings::IniFormat);
        const QStringList keys = settings.allKeys();
        // Differing key counts mean keys were lost on the way out.
        if (written.allKeys().size() != keys.size())
            return fail("the settings could not be written out completely");
        // Read back, a number comes as text: the texts are compared.
        for (const QString& key : keys) {
            const QVariant wrote = written.value(key), meant = settings.value(key);
            // E.g. an int 5 reads back as the text "5", which is accepted.
            if (wrote != meant && wrote.toString() != meant.toString())
                return fail("the settings could not be written out completely");
        }
    }
    std::string image;
    // The checked scratch bytes replace `path` atomically, so a failure in any step leaves the
    // original file unchanged.
    if (!ReadWholeFile(scratch, image, &why) || !WriteFileAtomic(path, image, &why))
        return fail(why);
    return true;
}

bool FileExists(const std::string& path) {
    struct stat st;
    // stat follows links: a link to a regular file counts, a folder does not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ResolvePathNoCase(const std::string& base, const std::string& relative) {
    QString current = QString::fromStdString(base);
    if (current.isEmpty())
        current = QStringLiteral(".");
    const QStringList parts = QString::fromStdString(relative).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Each part is tried as written first; only when it is missing is the folder listed for a
    // case-insensitive match, the first one in listing order. With no match, the part stays as
    // written, so the result may name a missing path. E.g. base "/d", relative "lng/EN.ini" with
    // "/d/LNG/en.ini" on disk gives "/d/LNG/en.ini".
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QDir dir(current);
        QString next = dir.filePath(part);
        if (!QFileInfo::exists(next)) {
            const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString& name : names) {
                if (name.compare(part, Qt::CaseInsensitive) == 0) {
                    next = dir.filePath(name);
                    break;
                }
            }
        }
        current = next;
    }
    return current.toStdString();
}

AtomicFileWriter::AtomicFileWriter(const std::string& path, TFileAccess access)
    : m_target(writeTarget(path)),
      m_writer(m_buffer, 1 << 18, [this](std::string& chunk) { writeChunk(chunk); }) {
    m_buffer.reserve(1 << 18);
    TErrorDetail why;
    m_fd = createTempBeside(m_target, access, m_temp, why);
    // A temporary file that cannot be made marks the writer failed from the start, so every later
    // write is skipped.
    if (m_fd < 0)
        failWith(why.Text());
}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

void AtomicFileWriter::failWith(const std::string& why) {
    // Only the first error is kept; later ones only keep m_ok false.
    if (m_ok)
        m_error = why;
    m_ok = false;
}

void AtomicFileWriter::discard() {
    // After a successful commit, fd is -1 and temp is empty, so nothing is removed; otherwise the
    // partial temporary file goes, and an uncommitted writer leaves the target untouched.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
}

void AtomicFileWriter::writeChunk(std::string_view chunk) {
    TErrorDetail why;
    // Once the writer has failed, later chunks are dropped.
    if (m_ok && !writeAll(m_fd, chunk.data(), chunk.size(), why))
        failWith(why.Text());
}

void AtomicFileWriter::append(std::string_view bytes) {
    // Bytes still in the buffer are flushed first, so the appended bytes land after them in order.
    m_writer.finish();
    writeChunk(bytes);
}

bool AtomicFileWriter::commit(std::string* error) {
    // The remaining buffer is flushed before the sync and rename.
    m_writer.finish();
    TErrorDetail why;
    if (m_ok && !replaceTarget(m_fd, m_temp, m_target, why))
        failWith(why.Text());
    // Runs after either outcome, removing whatever is left of a failed write.
    discard();
    if (!m_ok && error)
        *error = m_error;
    return m_ok;
}
