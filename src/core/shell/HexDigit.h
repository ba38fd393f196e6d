// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One hexadecimal digit of a "%XX" escape, as links and form bodies carry them.

// The digit's value (either letter case), or -1 for any other character.
constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
