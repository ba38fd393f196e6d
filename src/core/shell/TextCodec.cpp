// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shell/TextCodec.h"

namespace {
// Windows-1252 0x80..0x9F; 0 marks the five unassigned codes, which keep their C1 value.
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes 0x80..0x9F with a nonzero table entry take that entry. Every other byte, the five zero
// entries included, becomes the code point of the same value.
char16_t Cp1252ToUnicode(unsigned char c) {
    if (c >= 0x80 && c <= 0x9F && kCp1252High[c - 0x80])
        return kCp1252High[c - 0x80];
    return c;
}
} // namespace

// A strict check: stray continuation bytes, lead bytes F8 and above, overlong forms, surrogates
// and values above 0x10FFFF all fail. For example, C0 80 decodes to 0 with length 2 and is
// rejected as overlong.
bool IsValidUtf8(const std::string& s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off at the end of the string fails.
        if (i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

QString BytesToQString(const std::string& bytes) {
    // The choice is made for the whole string: one invalid byte sends every byte, valid multibyte
    // sequences included, through the Windows-1252 path.
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (unsigned char c : bytes)
        out.append(QChar(Cp1252ToUnicode(c)));
    return out;
}

std::string QStringToBytes(const QString& text) {
    // Output is always UTF-8, so text that was read as Windows-1252 is written back as UTF-8.
    return text.toStdString();
}

std::string Cp1252CodeToUtf8(unsigned code) {
    // Only the low 8 bits count, so code 0x141 gives the same result as 0x41.
    return QString(QChar(Cp1252ToUnicode(static_cast<unsigned char>(code & 0xFF)))).toStdString();
}
