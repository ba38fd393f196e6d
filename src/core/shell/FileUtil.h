// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole-file reads and atomic writes of the user's files. Every writer of a user file goes
// through WriteFileAtomic or AtomicFileWriter: the bytes go to a temporary file in the same
// folder, every write is checked, the file is synced and only then renamed over the target
// (and the folder synced), so a full disk or a crash leaves the old file as it was.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/shell/ByteStream.h"

class QSettings;

// Opens `path` for reading when it is a regular file (a link to one counts); a pipe, a device
// or a folder is refused with a message in `error`, and opening never waits on a pipe.
// Returns the descriptor (close it), or -1.
int OpenRegularFile(const std::string& path, std::string* error = nullptr);

// Reads the whole file by its size; false with `error` set when it cannot be opened or read,
// when it is not a regular file, or when it is larger than `maxBytes` (0: no limit) - files
// from strangers are never read whole unchecked.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error = nullptr,
                   int64_t maxBytes = 0);

// Size limits of the library's files: far above any real one, far below a memory hazard.
inline constexpr int64_t kMaxEngineFileBytes = 1024 * 1024;
inline constexpr int64_t kMaxCategoryFileBytes = 8 * 1024 * 1024;
inline constexpr int64_t kMaxCategoryIndexBytes = 8 * 1024 * 1024;

// Who may read a newly written file: as the umask allows, or its owner alone (keys).
enum class TFileAccess { Default, OwnerOnly };

// Writes through a temporary file in the same folder renamed over the target; on any failure
// the old file stays and `error` holds the system's reason ("No space left on device").
bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string* error = nullptr,
                     TFileAccess access = TFileAccess::Default);

// Changes an INI file through QSettings and writes it back as WriteFileAtomic does: `edit`
// works on a scratch copy, which is read back and checked before it replaces the file.
bool EditIniFile(const std::string& path, const std::function<void(QSettings&)>& edit,
                 std::string* error = nullptr);

bool FileExists(const std::string& path);
bool DirExists(const std::string& path);
// Syncs a folder's entries (a rename in it) to the disk.
bool SyncFolder(const std::string& folder, std::string* error = nullptr);

// Finds `relative` ("/"-separated) below `base`, matching each component case-insensitively
// when the exact name does not exist. Returns the path as found, or base + relative when
// some component is missing.
std::string ResolvePathNoCase(const std::string& base, const std::string& relative);

// Streams a file through a temporary file that replaces the target only on commit().
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path, TFileAccess access = TFileAccess::Default);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ByteWriter& sink() { return m_writer; }
    // Writes `bytes` straight through, after what the sink holds.
    void append(std::string_view bytes);
    bool commit(std::string* error = nullptr);

private:
    void writeChunk(std::string_view chunk);
    void failWith(const std::string& why);
    void discard();

    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
    std::string m_buffer;
    ByteWriter m_writer;
    bool m_ok = true;
    std::string m_error;
};
