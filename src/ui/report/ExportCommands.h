// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Exporting selected or all folders as linked HTML pages.

#include <QMessageBox>
#include <QObject>
#include <functional>
#include <memory>

class TMainForm;
class TSessionViews;

class TExportCommands : public QObject {
    Q_OBJECT
public:
    TExportCommands(TMainForm* form, TSessionViews* views);
    ~TExportCommands() override;

    // The selected folders (`all` first selects every folder). True when the export started: its
    // pages are then written one at a time between events, and `exportFinished` tells the end.
    bool ExportHTML(bool all);
    bool Exporting() const { return m_run != nullptr; }
    // The name of the open session, from which the export's file name is proposed.
    void SetSessionFileName(const QString& path) { m_sessionFileName = path; }

    // The save dialog (proposed full path; empty on Cancel) and message boxes; tests answer them.
    struct TPrompts {
        std::function<QString(const QString& title, const QString& proposedPath, const QString& filter)>
            ChooseFile;
        std::function<void(QMessageBox::Icon, const QString&)> Message;
    };
    TPrompts Prompts;

signals:
    void exportFinished(bool ok);

private:
    struct TRun;
    void writeNextPage();
    void finish(bool ok, const QString& error);

    TMainForm* m_form;
    TSessionViews* m_views;
    QString m_sessionFileName;
    std::unique_ptr<TRun> m_run;
};
