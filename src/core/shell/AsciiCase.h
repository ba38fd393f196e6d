// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ASCII letter case: markup names, schemes and links are compared with their letter case
// ignored; other bytes (UTF-8 included) stay as they are.

#include <string>

constexpr char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Lower-cases the ASCII letters of `s`, sixteen bytes at a time where the processor allows:
// every link of a result page goes through it.
void LowerAsciiInPlace(std::string& s);
