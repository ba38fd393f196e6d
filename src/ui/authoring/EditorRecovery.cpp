// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/authoring/EditorRecovery.h"

#include <QDateTime>
#include <QDir>

#include "core/shell/AppPaths.h"
#include "core/shell/TextCodec.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainForm.h"

// An unmodified editor never blocks the close and is never asked about.
bool ConfirmEditorClose(TMainForm* form, const TEditorWork& work, bool mustClose) {
    if (!work.Modified)
        return true;
    // When nobody can answer, the work is written for recovery and the close goes on even if that
    // write fails.
    if (mustClose) {
        KeepEditorWork(form, work);
        return true;
    }
    // Both Yes and No let the close go on; only Cancel stops it.
    return work.AskSaveChanges() != QMessageBox::Cancel;
}

QString KeepEditorWork(TMainForm* form, const TEditorWork& work) {
    const QString folder = QString::fromStdString(RecoveryFolder(form->UserDataPath()));
    // The file name is stem, dash, a timestamp down to milliseconds and the extension, for example
    // category-yyyyMMdd-HHmmss-zzz.vnc, so copies made in the same second get different names.
    const QString path = folder + work.Stem + QLatin1Char('-') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
                         work.Extension;
    std::string error;
    // If the folder cannot be made, nothing is written and the logged error text stays empty.
    if (!QDir().mkpath(folder) || !work.WriteCopy(path, &error)) {
        form->WriteLog('E', LangFormat(2067, {QDir::toNativeSeparators(path), BytesToQString(error)}));
        // An empty path tells the caller that nothing was kept; the path that was tried is logged.
        return {};
    }
    form->WriteLog('T', LangFormat(2066, {QDir::toNativeSeparators(path)}));
    return path;
}
