// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The content test of the local file search: does a file hold a phrase, and what text stands
// around the first match. Files are read in large blocks that overlap by the phrase's length,
// so a phrase across two blocks is found as well.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

// Folds letter case in place without changing the byte length: ASCII letters and the letters of
// two- and three-byte UTF-8 characters whose lower-case form has the same length (Cyrillic, Greek,
// accented Latin). Other bytes stay. Returns how many bytes at the end form an incomplete
// character that was left as it is.
size_t FoldCaseUtf8(char* data, size_t size);
std::string FoldCaseUtf8(std::string text);

// Cuts a character that lost its first or last bytes from either end of a piece of UTF-8 text.
// Text that is not UTF-8 even then is returned unchanged.
std::string TrimToWholeCharacters(const std::string& bytes);

// A single-byte charset older text files were written in ("windows-1251" for Russian ones):
// phrases are looked for in it in files that are not UTF-8, and text found there is read in it.
class TLegacyCharset {
public:
    // Known: windows-1251 and windows-1252 (letter case of the name ignored). False for others,
    // which leave the charset unset.
    bool Select(const std::string& name);
    bool IsSet() const { return m_set; }
    // `utf8` in the charset; empty when a character of it has no byte there.
    std::string Encode(const std::string& utf8) const;
    // `bytes` as UTF-8.
    std::string Decode(const std::string& bytes) const;
    // Lower case in place, byte for byte.
    void FoldCase(char* data, size_t size) const;

private:
    bool m_set = false;
    std::array<char16_t, 128> m_upper{}; // the character of each byte from 128 on; 0: none
    std::array<unsigned char, 256> m_lower{};
};

// Phrases in a legacy charset, tried after the UTF-8 ones in files that hold them.
struct TLegacyPhrases {
    const TLegacyCharset* Charset = nullptr;
    std::vector<std::string> Phrases; // folded in the charset when case is ignored
};

class TContentScanner {
public:
    explicit TContentScanner(size_t blockSize = 256 * 1024);

    // The phrases are tried in order, each from the file's start; the first one found wins.
    // With `caseInsensitive` the phrases must already be folded (FoldCaseUtf8). A file that
    // cannot be opened or read, or that is not a regular file, holds nothing. On a match
    // `context` receives up to 100 bytes before the match and the bytes from it on.
    bool Scan(const std::string& path, const std::vector<std::string>& phrases, bool caseInsensitive,
              std::string* context);
    // The same for the file `name` in the open folder `folderFd`: no walk along the whole path.
    // `legacy` phrases are tried after the others; a match of one gives its context in UTF-8.
    bool ScanAt(int folderFd, const std::string& name, const std::vector<std::string>& phrases,
                bool caseInsensitive, std::string* context, const TLegacyPhrases* legacy = nullptr);

private:
    // The offset of the first match of `phrase` in the first `fileSize` bytes of the open file
    // (fewer if it ends sooner), or -1. Case is folded as UTF-8, or in `charset` when given.
    long long find(int fd, const std::string& phrase, bool caseInsensitive, long long fileSize,
                   const TLegacyCharset* charset = nullptr);
    static std::string readContext(int fd, long long position, long long fileSize);

    size_t m_blockSize;
    std::vector<char> m_buffer;
    // The last phrase looked for and the offsets of its two rarest bytes.
    std::string m_plannedPhrase;
    size_t m_planFirst = 0;
    size_t m_planSecond = 0;
};
