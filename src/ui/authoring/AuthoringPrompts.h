// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file dialogs and message boxes the authoring windows ask through. The standard ones
// are Qt's; window tests put answers of their own in their place.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

struct TAuthoringPrompts {
    // Files to open (one unless `many`); empty when cancelled.
    std::function<QStringList(QWidget* parent, const QString& title, const QString& folder,
                              const QString& filter, bool many)>
        OpenFiles;
    // A file to save to, asking before it replaces one; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& suggested,
                          const QString& filter)>
        SaveFile;
    std::function<QMessageBox::StandardButton(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                              QMessageBox::StandardButtons buttons)>
        Message;
    // Shows a dialog modally; the dialog's result.
    std::function<int(QDialog* dialog)> Exec;
    // Opens a link in the desktop's programs (the mail program for mailto:).
    std::function<bool(const QString& url)> OpenUrl;

    static TAuthoringPrompts Standard();
};
