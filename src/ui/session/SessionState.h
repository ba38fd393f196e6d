// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session's state beside its tree: file name, modified mark and untitled flag, and
// the caption they give the main window. Free of widgets.

#include <QString>

struct TSessionState {
    QString FileName; // full path; "Untitled.vns" for a session never saved
    bool Modified = false;
    bool Untitled = true;

    static QString UntitledName() { return QStringLiteral("Untitled.vns"); }
    // "Questrel - name" with "*" while modified.
    QString Caption() const;
    // The name Save as proposes, and the name it saves under (".vns" added when the
    // chosen name has no extension).
    QString ProposedSaveName() const;
    static QString SaveNameFor(const QString& chosen);
    // The folder remembered as LastDir for a saved file.
    static QString FolderOf(const QString& path);
    // The file-size text of the session properties' statistics.
    static QString SizeText(qint64 bytes);
};
