// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Character references of page text ("&eacute;", "&#233;", "&#x2014;"): what each one stands for.

#include <string>
#include <string_view>

// The code of a named reference written as "&name;" (exact letter case): every name of HTML
// (the first character of the few that stand for two). -1 for any other name.
int NamedReferenceCode(std::string_view ref);
// The text a named reference stands for, in UTF-8 as CharacterFor gives each character; empty
// for an unknown name.
std::string NamedReferenceText(std::string_view ref);

// The code of a numeric reference's digits (after "&#", without the terminator): decimal, or
// "x" and hexadecimal; leading zeros are allowed. -1 unless it names a Unicode scalar value.
int NumericReferenceCode(std::string_view digits);

// The character a reference inserts, in UTF-8: control codes and no-break space as a space,
// 128 to 159 as Windows-1252 gives them, the rest as the Unicode character.
std::string CharacterFor(int code);
