// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/SessionState.h"

#include <QDir>
#include <QFileInfo>

#include "ui/shell/LangUnit.h"

QString TSessionState::Caption() const {
    if (FileName.isEmpty())
        return QStringLiteral("Questrel");
    // Only the file part shows: "/x/a.vns" with changes gives "Questrel - a.vns*".
    QString caption = QStringLiteral("Questrel - ") + QFileInfo(FileName).fileName();
    if (Modified)
        caption += QLatin1Char('*');
    return caption;
}

QString TSessionState::ProposedSaveName() const {
    return QFileInfo(FileName).fileName();
}

QString TSessionState::SaveNameFor(const QString& chosen) {
    // "notes" becomes "notes.vns", while "notes." and "a.txt" stay as chosen.
    if (QFileInfo(chosen).suffix().isEmpty() && !chosen.endsWith(QLatin1Char('.')))
        return chosen + QStringLiteral(".vns");
    return chosen;
}

QString TSessionState::FolderOf(const QString& path) {
    QString folder = QFileInfo(path).absolutePath();
    // The root "/" has size 1 and keeps its slash.
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString TSessionState::SizeText(qint64 bytes) {
    if (bytes <= 0)
        return LangText(2064);
    // 1023 gives "1023b" and 1536 gives "1KB" (whole kilobytes, rounded down). Zero or less gives
    // interface text 2064.
    if (bytes <= 1023)
        return QString::number(bytes) + QStringLiteral("b");
    return QString::number(bytes / 1024) + QStringLiteral("KB");
}
