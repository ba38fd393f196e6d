// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/authoring/AuthoringPrompts.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QUrl>

#include "ui/shell/ProductInfo.h"

TAuthoringPrompts TAuthoringPrompts::Standard() {
    TAuthoringPrompts p;
    // Both branches give a list, so callers test isEmpty() whichever mode they asked for.
    p.OpenFiles = [](QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                     bool many) {
        if (many)
            return QFileDialog::getOpenFileNames(parent, title, folder, filter);
        const QString file = QFileDialog::getOpenFileName(parent, title, folder, filter);
        // A cancelled single-file dialog gives an empty string, turned into an empty list here.
        return file.isEmpty() ? QStringList() : QStringList{file};
    };
    p.SaveFile = [](QWidget* parent, const QString& title, const QString& suggested, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, suggested, filter);
    };
    p.Message = [](QWidget* parent, QMessageBox::Icon icon, const QString& text,
                   QMessageBox::StandardButtons buttons) {
        // Every box carries the program name as its title; the caller chooses only the icon, text
        // and buttons.
        QMessageBox box(icon, ProgramName(), text, buttons, parent);
        // With standard buttons, exec() returns the button that was clicked, so the cast reports
        // it directly.
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };
    // Routed through here so window tests can answer dialogs without showing them modally.
    p.Exec = [](QDialog* dialog) { return dialog->exec(); };
    p.OpenUrl = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
    return p;
}
