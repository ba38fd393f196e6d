// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Byte strings of records meet QString only here. Files store bytes as they are;
// text that is not valid UTF-8 (written on other systems) is read as Windows-1252.

#include <QString>
#include <string>

QString BytesToQString(const std::string& bytes);
std::string QStringToBytes(const QString& text);
bool IsValidUtf8(const std::string& bytes);
// The UTF-8 form of one Windows-1252 code (0..255).
std::string Cp1252CodeToUtf8(unsigned code);
