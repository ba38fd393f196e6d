// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Facts about the program that windows show: its maker, where to get it, where to write.

#include <QString>

inline QString ProgramName() {
    return QStringLiteral("Questrel");
}
// The program's version, the project's in CMake: the same for both programs.
inline QString ProgramFileVersion() {
    return QStringLiteral(QUESTREL_VERSION);
}
inline QString MakerName() {
    return QStringLiteral("Tarnwell");
}
inline QString DownloadPage() {
    return QStringLiteral("https://questrel.tarnwell.example/download/");
}
inline QString SupportMail() {
    return QStringLiteral("support@questrel.tarnwell.example");
}
