// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/PageResults.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "cli/CliSettings.h"
#include "core/shell/FileUtil.h"

namespace {
int64_t MaxPageBytes() {
    return static_cast<int64_t>(std::max(1, CliSettings().MaxPageSizeMB)) * 1024 * 1024;
}
} // namespace

bool ReadPageFile(const std::string& path, std::string& page, std::string& error) {
    return ReadWholeFile(path, page, &error, MaxPageBytes());
}

TPageFile::~TPageFile() {
    if (m_mapped)
        ::munmap(const_cast<char*>(m_mapped), m_size);
}

bool TPageFile::Open(const std::string& path, std::string& error) {
    const int fd = OpenRegularFile(path, &error);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool mappable = ::fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= MaxPageBytes();
    void* mapped = mappable ? ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ,
                                     MAP_PRIVATE | MAP_POPULATE, fd, 0)
                            : MAP_FAILED;
    ::close(fd);
    if (mapped != MAP_FAILED) {
        m_mapped = static_cast<const char*>(mapped);
        m_size = static_cast<size_t>(st.st_size);
        return true;
    }
    // Empty, too large or not to be mapped: read as ReadPageFile reads, which names the fault.
    return ReadPageFile(path, m_read, error);
}
