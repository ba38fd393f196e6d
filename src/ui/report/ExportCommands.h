#pragma once
// Exporting selected or all folders as linked HTML pages.

#include <QMessageBox>
#include <QObject>
#include <functional>

class TMainForm;
class TSessionViews;

class TExportCommands : public QObject {
    Q_OBJECT
public:
    TExportCommands(TMainForm* form, TSessionViews* views);

    // The selected folders (`all` first selects every folder). True when pages were written.
    bool ExportHTML(bool all);

    // The save dialog (proposed full path; empty on Cancel) and message boxes; tests replace them.
    std::function<QString(const QString& title, const QString& proposedPath, const QString& filter)>
        ChooseFile;
    std::function<void(QMessageBox::Icon, const QString&)> Message;

private:
    TMainForm* m_form;
    TSessionViews* m_views;
};
