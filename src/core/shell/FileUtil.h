#pragma once
// Whole-file reads and atomic writes of the user's files.

#include <cstdint>
#include <memory>
#include <string>

#include "core/shell/ByteStream.h"

class QSaveFile;

// Reads the whole file; false with `error` set when it cannot be opened or read, or when it
// is larger than `maxBytes` (0: no limit) - files from strangers are never read whole unchecked.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error = nullptr,
                   int64_t maxBytes = 0);

// Size limits of the library's files: far above any real one, far below a memory hazard.
inline constexpr int64_t kMaxEngineFileBytes = 1024 * 1024;
inline constexpr int64_t kMaxCategoryFileBytes = 8 * 1024 * 1024;
inline constexpr int64_t kMaxCategoryIndexBytes = 8 * 1024 * 1024;

// Writes through a temporary file in the same folder renamed over the target,
// so an interrupted write leaves the old file intact.
bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string* error = nullptr);

bool FileExists(const std::string& path);
bool DirExists(const std::string& path);

// Finds `relative` ("/"-separated) below `base`, matching each component case-insensitively
// when the exact name does not exist. Returns the path as found, or base + relative when
// some component is missing.
std::string ResolvePathNoCase(const std::string& base, const std::string& relative);

// Streams a file through a temporary file that replaces the target only on commit().
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter();
    ByteWriter& sink() { return m_writer; }
    bool commit(std::string* error = nullptr);

private:
    std::unique_ptr<QSaveFile> m_file;
    std::string m_buffer;
    ByteWriter m_writer;
    bool m_ok = true;
    std::string m_error;
};
