// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/maintenance/FileContentScan.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/shell/TextCodec.h"

namespace {
// Lower-case forms of the Basic Multilingual Plane, kept only where the UTF-8 length stays.
const std::array<char16_t, 0x10000>& LowerTable() {
    static const auto table = [] {
        auto utf8Length = [](char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3; };
        std::array<char16_t, 0x10000> t{};
        for (char32_t cp = 0; cp < 0x10000; ++cp) {
            const char32_t lower = QChar::toLower(cp);
            const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
            t[cp] = static_cast<char16_t>(
                !surrogate && lower < 0x10000 && utf8Length(lower) == utf8Length(cp) ? lower : cp);
        }
        return t;
    }();
    return table;
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

int SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

ssize_t ReadSome(int fd, char* into, size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, into, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

ssize_t ReadAt(int fd, char* into, size_t size, off_t offset) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, into + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// How often a byte turns up in text, roughly: blanks and common letters high, rare letters,
// digits and punctuation low. The search looks for the phrase's rarest byte first.
int Commonness(unsigned char b) {
    static const char* const byFrequency = " etaoinsrhldcumfpgwybvkxjqz";
    if (b >= 'A' && b <= 'Z')
        b = static_cast<unsigned char>(b - 'A' + 'a');
    if (const char* at = std::strchr(byFrequency, b); at && b != 0)
        return 100 - static_cast<int>(at - byFrequency);
    if (b == '\n' || b == '\r' || b == '\t')
        return 90;
    if (b >= 0x80)
        return b == 0xD0 || b == 0xD1 ? 95 : 60; // UTF-8: Cyrillic lead bytes are everywhere in Russian
    return 40;
}

// The two rarest bytes of a phrase (their offsets): a place in the text where both stand as in
// the phrase is rare, and only there is the whole phrase compared.
struct TPhrasePlan {
    size_t First = 0;
    size_t Second = 0;
};

TPhrasePlan PlanPhrase(const std::string& phrase) {
    auto rarer = [&](size_t a, size_t b) {
        return Commonness(static_cast<unsigned char>(phrase[a])) <
               Commonness(static_cast<unsigned char>(phrase[b]));
    };
    TPhrasePlan plan;
    for (size_t i = 1; i < phrase.size(); ++i)
        if (rarer(i, plan.First))
            plan.First = i;
    plan.Second = plan.First == 0 ? phrase.size() - 1 : 0;
    for (size_t i = 0; i < phrase.size(); ++i)
        if (i != plan.First && (rarer(i, plan.Second) || phrase[plan.Second] == phrase[plan.First]) &&
            phrase[i] != phrase[plan.First])
            plan.Second = i;
    return plan;
}

// The first occurrence of `phrase` in the bytes.
const char* FindPhrase(const char* bytes, size_t size, const std::string& phrase, const TPhrasePlan& plan) {
    const size_t m = phrase.size();
    if (size < m)
        return nullptr;
    if (m == 1)
        return static_cast<const char*>(std::memchr(bytes, phrase[0], size));
    const size_t starts = size - m + 1;
    const char first = phrase[plan.First];
    const char second = phrase[plan.Second];
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen places at once: both bytes compared, the whole phrase only where both match.
    const __m128i wantFirst = _mm_set1_epi8(first);
    const __m128i wantSecond = _mm_set1_epi8(second);
    for (; i + 16 <= starts; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + plan.First));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + plan.Second));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, wantFirst), _mm_cmpeq_epi8(b, wantSecond))));
        while (mask != 0) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (std::memcmp(bytes + i + bit, phrase.data(), m) == 0)
                return bytes + i + bit;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < starts; ++i)
        if (bytes[i + plan.First] == first && bytes[i + plan.Second] == second &&
            std::memcmp(bytes + i, phrase.data(), m) == 0)
            return bytes + i;
    return nullptr;
}

class TFileHandle {
public:
    TFileHandle(int folderFd, const std::string& path)
        : m_fd(::openat(folderFd, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) {}
    ~TFileHandle() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};
} // namespace

size_t FoldCaseUtf8(char* data, size_t size) {
    const auto& lower = LowerTable();
    auto* d = reinterpret_cast<unsigned char*>(data);
    size_t i = 0;
    while (i < size) {
        const unsigned char c = d[i];
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z')
                d[i] = static_cast<unsigned char>(c + ('a' - 'A'));
            ++i;
            continue;
        }
        const int length = SequenceLength(c);
        if (length != 2 && length != 3) {
            ++i;
            continue;
        }
        if (i + static_cast<size_t>(length) > size) {
            // The character goes on past the end: left for the caller to fold with its rest.
            bool continues = true;
            for (size_t k = i + 1; k < size; ++k)
                continues = continues && IsContinuation(d[k]);
            if (continues)
                return size - i;
            ++i;
            continue;
        }
        if (!IsContinuation(d[i + 1]) || (length == 3 && !IsContinuation(d[i + 2]))) {
            ++i;
            continue;
        }
        if (length == 2) {
            const char32_t cp = (char32_t(c & 0x1F) << 6) | (d[i + 1] & 0x3F);
            const char32_t l = lower[cp];
            if (l != cp) {
                d[i] = static_cast<unsigned char>(0xC0 | (l >> 6));
                d[i + 1] = static_cast<unsigned char>(0x80 | (l & 0x3F));
            }
        } else {
            const char32_t cp =
                (char32_t(c & 0x0F) << 12) | (char32_t(d[i + 1] & 0x3F) << 6) | (d[i + 2] & 0x3F);
            const char32_t l = cp >= 0x800 ? char32_t(lower[cp]) : cp;
            if (l != cp) {
                d[i] = static_cast<unsigned char>(0xE0 | (l >> 12));
                d[i + 1] = static_cast<unsigned char>(0x80 | ((l >> 6) & 0x3F));
                d[i + 2] = static_cast<unsigned char>(0x80 | (l & 0x3F));
            }
        }
        i += static_cast<size_t>(length);
    }
    return 0;
}

std::string FoldCaseUtf8(std::string text) {
    FoldCaseUtf8(text.data(), text.size());
    return text;
}

std::string TrimToWholeCharacters(const std::string& bytes) {
    if (IsValidUtf8(bytes))
        return bytes;
    size_t begin = 0;
    while (begin < bytes.size() && begin < 3 && IsContinuation(static_cast<unsigned char>(bytes[begin])))
        ++begin;
    size_t end = bytes.size();
    // Look back over at most three bytes for a lead byte whose character is cut short.
    for (size_t k = 1; k <= 3 && k <= end - begin; ++k) {
        const auto c = static_cast<unsigned char>(bytes[end - k]);
        if (IsContinuation(c))
            continue;
        if (SequenceLength(c) > static_cast<int>(k))
            end -= k;
        break;
    }
    std::string trimmed = bytes.substr(begin, end - begin);
    return IsValidUtf8(trimmed) ? trimmed : bytes;
}

TContentScanner::TContentScanner(size_t blockSize) : m_blockSize(std::max<size_t>(blockSize, 16)) {}

bool TContentScanner::Scan(const std::string& path, const std::vector<std::string>& phrases,
                           bool caseInsensitive, std::string* context) {
    return ScanAt(AT_FDCWD, path, phrases, caseInsensitive, context);
}

bool TContentScanner::ScanAt(int folderFd, const std::string& name, const std::vector<std::string>& phrases,
                             bool caseInsensitive, std::string* context) {
    TFileHandle file(folderFd, name);
    struct stat info {};
    // Only regular files: a pipe or a device could block the reader or never end.
    if (file.fd() < 0 || ::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const auto fileSize = static_cast<long long>(info.st_size);
    // Read-ahead advice pays only for files longer than one read.
    if (fileSize > static_cast<long long>(m_blockSize))
        ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    bool atStart = true; // a fresh descriptor reads from the start
    for (const std::string& phrase : phrases) {
        if (phrase.empty())
            continue;
        if (!atStart && ::lseek(file.fd(), 0, SEEK_SET) != 0)
            return false;
        atStart = false;
        const long long position = find(file.fd(), phrase, caseInsensitive, fileSize);
        if (position >= 0) {
            if (context)
                *context = readContext(file.fd(), position, static_cast<long long>(info.st_size));
            return true;
        }
    }
    return false;
}

long long TContentScanner::find(int fd, const std::string& phrase, bool caseInsensitive, long long fileSize) {
    const size_t overlap = phrase.size() - 1;
    // The same phrases come for every file of a search: planned once.
    if (phrase != m_plannedPhrase) {
        const TPhrasePlan plan = PlanPhrase(phrase);
        m_plannedPhrase = phrase;
        m_planFirst = plan.First;
        m_planSecond = plan.Second;
    }
    const TPhrasePlan plan{m_planFirst, m_planSecond};
    m_buffer.resize(m_blockSize + overlap + 4);
    char* buffer = m_buffer.data();
    long long base = 0;  // file offset of buffer[0]
    size_t filled = 0;   // bytes held
    size_t unfolded = 0; // bytes at the end of a character that is not complete yet
    for (;;) {
        const ssize_t n = ReadSome(fd, buffer + filled, m_blockSize);
        if (n <= 0)
            return -1; // the end, or a read error: no match
        const size_t foldFrom = filled - unfolded;
        filled += static_cast<size_t>(n);
        if (caseInsensitive)
            unfolded = FoldCaseUtf8(buffer + foldFrom, filled - foldFrom);
        if (const char* hit = FindPhrase(buffer, filled, phrase, plan))
            return base + (hit - buffer);
        // The size the file had when it was opened is read: no further read to see its end.
        if (base + static_cast<long long>(filled) >= fileSize)
            return -1;
        // Keep the tail that may begin a match (and a character still to be folded).
        const size_t keep = std::min(filled, std::max(overlap, unfolded));
        std::memmove(buffer, buffer + filled - keep, keep);
        base += static_cast<long long>(filled - keep);
        filled = keep;
    }
}

std::string TContentScanner::readContext(int fd, long long position, long long fileSize) {
    const long long before = position > 100 ? 100 : 0;
    const long long after = fileSize > position + 100 ? 100 : fileSize - position;
    const long long length = before + after - 1;
    if (length <= 0)
        return {};
    std::string bytes(static_cast<size_t>(length), '\0');
    const ssize_t got = ReadAt(fd, bytes.data(), bytes.size(), static_cast<off_t>(position - before));
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);
    return TrimToWholeCharacters(bytes);
}
