// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/maintenance/FileContentScan.h"

#include <QChar>
#include <QList>
#include <QString>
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
    // Built once, on the first call; later calls return the same table. Keeping the UTF-8 length
    // lets FoldCaseUtf8 rewrite a character in place: U+0130, whose lower form is the one-byte
    // 'i', stays U+0130.
    static const auto table = [] {
        auto utf8Length = [](char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3; };
        std::array<char16_t, 0x10000> t{};
        for (char32_t cp = 0; cp < 0x10000; ++cp) {
            const char32_t lower = QChar::toLower(cp);
            // Surrogate code points map to themselves, since they are not characters in UTF-8
            // text.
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

// 0 for continuation bytes, for 0xC0 and 0xC1 (which can only start overlong forms) and for 0xF5
// and above. Callers step over such a byte on its own.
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

// Retries only when a signal interrupts the read. Returns 0 at the end of the file, -1 with errno
// on other errors, and may return fewer bytes than asked.
ssize_t ReadSome(int fd, char* into, size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, into, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// Unlike ReadSome, keeps reading until `size` bytes arrive or the file ends or fails. Returns the
// count gathered so far, so an error after a partial read still yields that part. The descriptor's
// own offset is not moved.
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
    // Byte values of the frequency list: space 100, 'e' 99, 't' 98, down to 'z' 74; a digit scores
    // 40.
    static const char* const byFrequency = " etaoinsrhldcumfpgwybvkxjqz";
    if (b >= 'A' && b <= 'Z')
        b = static_cast<unsigned char>(b - 'A' + 'a');
    // `b != 0` is needed because strchr finds the string's terminating NUL when asked for 0.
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

// For "the cat", 'c' scores lowest (88), so First is 4. Second starts at 0 ('t', 98), and 'h' (91)
// is rarer and differs from 'c', so Second ends at 1.
TPhrasePlan PlanPhrase(const std::string& phrase) {
    auto rarer = [&](size_t a, size_t b) {
        return Commonness(static_cast<unsigned char>(phrase[a])) <
               Commonness(static_cast<unsigned char>(phrase[b]));
    };
    TPhrasePlan plan;
    for (size_t i = 1; i < phrase.size(); ++i)
        if (rarer(i, plan.First))
            plan.First = i;
    // Second starts away from First. The second loop also replaces a Second whose byte equals
    // First's byte. So the two bytes differ whenever the phrase holds two distinct bytes.
    plan.Second = plan.First == 0 ? phrase.size() - 1 : 0;
    for (size_t i = 0; i < phrase.size(); ++i)
        if (i != plan.First && (rarer(i, plan.Second) || phrase[plan.Second] == phrase[plan.First]) &&
            phrase[i] != phrase[plan.First])
            plan.Second = i;
    return plan;
}

// The first occurrence of `phrase` in the bytes.
const char* FindPhrase(const char* bytes, size_t size, const std::string& phrase, const TPhrasePlan& plan) {
    // An empty phrase is never passed here; ScanAt skips it.
    const size_t m = phrase.size();
    if (size < m)
        return nullptr;
    if (m == 1)
        return static_cast<const char*>(std::memchr(bytes, phrase[0], size));
    // The number of offsets where the phrase fits: size 10, phrase length 3 gives 8 (offsets 0 to
    // 7).
    const size_t starts = size - m + 1;
    const char first = phrase[plan.First];
    const char second = phrase[plan.Second];
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen places at once: both bytes compared, the whole phrase only where both match.
    const __m128i wantFirst = _mm_set1_epi8(first);
    const __m128i wantSecond = _mm_set1_epi8(second);
    // i + 16 <= starts keeps both loads inside the buffer. The last byte read is at i + 15 +
    // First, at most size - m + First, and First is below m.
    for (; i + 16 <= starts; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + plan.First));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + plan.Second));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, wantFirst), _mm_cmpeq_epi8(b, wantSecond))));
        while (mask != 0) {
            // The lowest set bit is the earliest offset, so the first occurrence is returned.
            // Clearing it with mask & (mask - 1) moves on to the next candidate.
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (std::memcmp(bytes + i + bit, phrase.data(), m) == 0)
                return bytes + i + bit;
            mask &= mask - 1;
        }
    }
#endif
    // Compares the offsets left over after the 16-wide steps, and all offsets when SSE2 is absent.
    for (; i < starts; ++i)
        if (bytes[i + plan.First] == first && bytes[i + plan.Second] == second &&
            std::memcmp(bytes + i, phrase.data(), m) == 0)
            return bytes + i;
    return nullptr;
}

// The characters of bytes 128 to 255; 0 where the charset has none.
constexpr std::array<char16_t, 128> kWindows1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};
// Same layout as the table above: entry k is the character of byte 128 + k.
constexpr std::array<char16_t, 128> kWindows1252 = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x0000, 0x017D, 0x0000, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// Writes one to three bytes only. Callers pass char16_t values, so no four-byte form is needed.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Owns one descriptor and closes it on destruction. Copying is deleted, so it is closed once.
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

// Example: 'Д' is D0 94 (U+0414). Its lower form U+0434 also takes two bytes and is written back
// as D0 B4.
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
        // Four-byte characters and bad leads are stepped over one byte at a time. Their
        // continuation bytes also have SequenceLength 0 and are stepped over the same way.
        if (length != 2 && length != 3) {
            ++i;
            continue;
        }
        // A buffer ending in a lone D0 returns 1. find keeps that byte and folds it again once its
        // continuation has been read.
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
        // A lead not followed by continuation bytes is skipped alone, so the bytes after it are
        // looked at on their own.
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
            // A three-byte form below 0x800 is overlong; it is not looked up, so it keeps its
            // bytes.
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

// Copy form, for folding phrases before a search.
std::string FoldCaseUtf8(std::string text) {
    FoldCaseUtf8(text.data(), text.size());
    return text;
}

std::string TrimToWholeCharacters(const std::string& bytes) {
    if (IsValidUtf8(bytes))
        return bytes;
    size_t begin = 0;
    // At most three continuation bytes can belong to a character cut off at the front.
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
    // If trimming still leaves invalid UTF-8, the untrimmed bytes are returned.
    return IsValidUtf8(trimmed) ? trimmed : bytes;
}

bool TLegacyCharset::Select(const std::string& name) {
    const QString lower = QString::fromStdString(name).trimmed().toLower();
    const std::array<char16_t, 128>* codes = lower == QLatin1String("windows-1251")   ? &kWindows1251
                                             : lower == QLatin1String("windows-1252") ? &kWindows1252
                                                                                      : nullptr;
    // On an unknown name, m_set turns false and the tables are left as they were.
    m_set = codes != nullptr;
    if (!m_set)
        return false;
    m_upper = *codes;
    // Builds m_lower for all 256 bytes. Byte 65 ('A') folds to 'a' through the ASCII branch. Bytes
    // with no character (0) and caseless characters map to themselves.
    for (int b = 0; b < 256; ++b) {
        m_lower[b] = static_cast<unsigned char>(b);
        const char16_t c = b < 128 ? char16_t(b) : m_upper[b - 128];
        const char16_t l = c == 0 ? c : static_cast<char16_t>(QChar::toLower(c));
        if (l == c)
            continue;
        if (l < 128)
            m_lower[b] = static_cast<unsigned char>(l);
        // A non-ASCII lower form is looked for among the charset's characters; if several bytes
        // carry it, the last one wins. A lower form with no byte leaves the byte unchanged.
        for (int k = 0; k < 128; ++k)
            if (m_upper[k] == l)
                m_lower[b] = static_cast<unsigned char>(128 + k);
    }
    return true;
}

// ASCII passes through as is. Any character outside the charset, including any beyond U+FFFF,
// makes the whole result empty.
std::string TLegacyCharset::Encode(const std::string& utf8) const {
    std::string out;
    for (const char32_t cp : QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4()) {
        if (cp < 128) {
            out += static_cast<char>(cp);
            continue;
        }
        const auto at = std::find(m_upper.begin(), m_upper.end(), cp);
        if (cp > 0xFFFF || at == m_upper.end())
            return {};
        out += static_cast<char>(128 + (at - m_upper.begin()));
    }
    return out;
}

std::string TLegacyCharset::Decode(const std::string& bytes) const {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        const char16_t c = b < 128 ? char16_t(b) : m_upper[b - 128];
        // Bytes with no character in the charset become U+FFFD.
        AppendUtf8(out, c == 0 ? char32_t(0xFFFD) : char32_t(c));
    }
    return out;
}

// Needs a successful Select first, since that fills m_lower.
void TLegacyCharset::FoldCase(char* data, size_t size) const {
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>(m_lower[static_cast<unsigned char>(data[i])]);
}

// Block sizes below 16 are raised to 16; 0 gives 16.
TContentScanner::TContentScanner(size_t blockSize) : m_blockSize(std::max<size_t>(blockSize, 16)) {}

bool TContentScanner::Scan(const std::string& path, const std::vector<std::string>& phrases,
                           bool caseInsensitive, std::string* context) {
    // AT_FDCWD resolves a relative path from the current directory, as a plain open would.
    return ScanAt(AT_FDCWD, path, phrases, caseInsensitive, context);
}

bool TContentScanner::ScanAt(int folderFd, const std::string& name, const std::vector<std::string>& phrases,
                             bool caseInsensitive, std::string* context, const TLegacyPhrases* legacy) {
    TFileHandle file(folderFd, name);
    struct stat info {};
    // Only regular files: a pipe or a device could block the reader or never end.
    if (file.fd() < 0 || ::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Taken once at open: find reads no further than this even if the file grows meanwhile.
    const auto fileSize = static_cast<long long>(info.st_size);
    // Read-ahead advice pays only for files longer than one read.
    if (fileSize > static_cast<long long>(m_blockSize))
        ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // Saves a seek before the first phrase. Each later phrase rewinds, because find has moved the
    // descriptor's offset, and a failed rewind counts as no match.
    bool atStart = true; // a fresh descriptor reads from the start
    auto tryPhrases = [&](const std::vector<std::string>& tried, const TLegacyCharset* charset) {
        for (const std::string& phrase : tried) {
            if (phrase.empty())
                continue;
            if (!atStart && ::lseek(file.fd(), 0, SEEK_SET) != 0)
                return false;
            atStart = false;
            const long long position = find(file.fd(), phrase, caseInsensitive, fileSize, charset);
            if (position >= 0) {
                if (context) {
                    *context = readContext(file.fd(), position, static_cast<long long>(info.st_size));
                    if (charset)
                        *context = charset->Decode(*context);
                }
                return true;
            }
        }
        return false;
    };
    if (tryPhrases(phrases, nullptr))
        return true;
    // The legacy phrases are tried only after all UTF-8 ones fail, and only with a selected
    // charset. Their matches are decoded so the context is UTF-8 like the rest.
    return legacy && legacy->Charset && legacy->Charset->IsSet() &&
           tryPhrases(legacy->Phrases, legacy->Charset);
}

long long TContentScanner::find(int fd, const std::string& phrase, bool caseInsensitive, long long fileSize,
                                const TLegacyCharset* charset) {
    // The phrase must not be empty, or this wraps around; ScanAt skips empty phrases.
    const size_t overlap = phrase.size() - 1;
    // The same phrases come for every file of a search: planned once.
    if (phrase != m_plannedPhrase) {
        const TPhrasePlan plan = PlanPhrase(phrase);
        m_plannedPhrase = phrase;
        m_planFirst = plan.First;
        m_planSecond = plan.Second;
    }
    const TPhrasePlan plan{m_planFirst, m_planSecond};
    // Room for a full block read after the kept tail. The tail is at most the overlap, or the few
    // bytes of an unfinished character.
    m_buffer.resize(m_blockSize + overlap + 4);
    char* buffer = m_buffer.data();
    long long base = 0;  // file offset of buffer[0]
    size_t filled = 0;   // bytes held
    size_t unfolded = 0; // bytes at the end of a character that is not complete yet
    for (;;) {
        const ssize_t n = ReadSome(fd, buffer + filled, m_blockSize);
        if (n <= 0)
            return -1; // the end, or a read error: no match
        // Only new bytes, plus an unfinished character kept from the last round, are folded; the
        // kept tail was folded before.
        const size_t foldFrom = filled - unfolded;
        filled += static_cast<size_t>(n);
        // Folding in a charset works byte by byte and never leaves bytes over, so `unfolded` stays
        // 0 there.
        if (caseInsensitive && charset)
            charset->FoldCase(buffer + foldFrom, filled - foldFrom);
        else if (caseInsensitive)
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

// Example: position 500 in a 10000-byte file gives before 100, after 100, length 199, read from
// offset 400. A match in the first 100 bytes gets nothing before it.
std::string TContentScanner::readContext(int fd, long long position, long long fileSize) {
    const long long before = position > 100 ? 100 : 0;
    const long long after = fileSize > position + 100 ? 100 : fileSize - position;
    const long long length = before + after - 1;
    if (length <= 0)
        return {};
    std::string bytes(static_cast<size_t>(length), '\0');
    const ssize_t got = ReadAt(fd, bytes.data(), bytes.size(), static_cast<off_t>(position - before));
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    // Text is cut at the first NUL, so a binary file yields only the bytes before it.
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);
    // The 100-byte edges can split a multibyte character; trimming removes the cut pieces.
    return TrimToWholeCharacters(bytes);
}
