/*
 * Builds the session side of a main form and wires it up. It creates the views, the session
 * commands, the export commands and the browser tabs, installs the record commands, and fills the
 * form's function hooks with lambdas that forward to the session or the views. A shared record of
 * the last applied view settings lets the options hook run only the refreshes whose setting
 * changed, then redraw the report. Menu actions are found by name and connected with their owner
 * as context, and commands that replace or clear the session go through a guard that beeps and
 * does nothing while the form is busy.
 */
#include "ui/views/SessionWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTextBrowser>
#include <QTreeWidget>

#include "ui/browser/BrowserTabs.h"
#include "ui/report/ExportCommands.h"
#include "ui/session/RecordCommands.h"
#include "ui/session/SessionCommands.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/views/SessionViews.h"

namespace {
// The view settings as they were last applied, so that a change refreshes only what it touches.
struct TAppliedViewOptions {
    int threads = -1;
    int folders = -1;
    int shown = -1;
    bool details = false;
};

// An action the form does not have is skipped without a word. `enabled` only sets the starting
// state. Because `context` is the receiver, Qt drops the connection when that object is destroyed.
void connectAction(TMainForm* form, const char* name, QObject* context, std::function<void()> handler,
                   bool enabled = true) {
    QAction* a = form->Action(QLatin1String(name));
    if (!a)
        return;
    a->setEnabled(enabled);
    QObject::connect(a, &QAction::triggered, context, [handler = std::move(handler)] { handler(); });
}
} // namespace

void InstallSessionWindow(TMainForm* form) {
    auto* views = new TSessionViews(form);
    auto* session = new TSessionCommands(form, views);
    auto* exporter = new TExportCommands(form, views);
    auto* tabs = new TBrowserTabs(form);
    InstallRecordCommands(form, views);

    views->OpenInBrowserTab = [tabs](const QString& address) { tabs->OpenInNewTab(address); };

    form->AskSaveChanges = [session] { return session->AskSaveChanges(); };
    form->SaveSessionCommand = [session] { session->Save(); };
    form->NewSessionCommand = [session] { session->NewSession(); };
    form->OpenSessionFile = [session](const QString& path) { return session->LoadSession(path, false); };
    form->ModifiedChanged = [session](bool modified) { session->SetModified(modified); };
    form->UpdateSessionCommands = [views] { views->UpdateCommands(); };

    // Held through a shared pointer so that every copy of the hook sees and updates the same
    // record between calls. It is seeded from the current options, so the first call refreshes
    // nothing unless a setting has changed since installation.
    auto applied = std::make_shared<TAppliedViewOptions>();
    applied->threads = form->Opts.ViewThreadsBy;
    applied->folders = form->Opts.ViewFThreadsBy;
    applied->shown = form->Opts.ShownItems;
    applied->details = form->Opts.ViewRecordsDetails;
    // Example: if only ShownItems went from 0 to 1, the record takes 1 and only ApplyShownItems
    // runs, while the other three branches are skipped.
    form->ViewOptionsChanged = [form, views, applied] {
        const TFinderOpts& o = form->Opts;
        if (o.ViewFThreadsBy != applied->folders) {
            applied->folders = o.ViewFThreadsBy;
            views->RebuildFolderView();
        }
        if (o.ViewThreadsBy != applied->threads) {
            applied->threads = o.ViewThreadsBy;
            views->CopyCurrentResults(true);
        }
        if (o.ShownItems != applied->shown) {
            applied->shown = o.ShownItems;
            views->ApplyShownItems();
        }
        if (o.ViewRecordsDetails != applied->details) {
            applied->details = o.ViewRecordsDetails;
            views->ToggleDetails();
        }
        // Every call ends by redrawing the report without forcing it, whether or not any branch
        // above ran.
        views->ShowRecordReport(false);
    };

    // While a search is set up or running its threads add records to the open session's
    // tree: commands that replace or clear the session wait until the run has ended.
    const auto unlessBusy = [form](std::function<void()> command) {
        // The command is captured by value, so the wrapped call lives as long as the connection
        // that holds it.
        return [form, command] {
            if (form->Busy) {
                QApplication::beep();
                return;
            }
            command();
        };
    };
    connectAction(form, "actNew", session, unlessBusy([session] { session->NewSession(); }));
    connectAction(form, "actOpen", session, unlessBusy([session] { session->OpenCommand(); }));
    // Save starts enabled only while the form holds unsaved changes, whereas Save As is always
    // available.
    connectAction(
        form, "actSave", session, [session] { session->Save(); }, form->Modified);
    connectAction(form, "actSaveAs", session, [session] { session->SaveAs(); });
    connectAction(form, "actClose", session, unlessBusy([session] { session->CloseSession(); }));
    connectAction(form, "actImportSession", session, unlessBusy([session] { session->ImportCommand(); }));
    // Both import actions run the same command.
    connectAction(form, "actImportSesFromV1", session, unlessBusy([session] { session->ImportCommand(); }));
    connectAction(form, "actSetSesProp", session, [session] { session->EditProperties(); });
    // Carries the same busy guard written inline, because this handler takes the chosen path as an
    // argument.
    QObject::connect(form, &TMainForm::recentSessionChosen, session, [session, form](const QString& path) {
        if (form->Busy) {
            QApplication::beep();
            return;
        }
        session->OpenRecent(path);
    });

    connectAction(form, "actExportHTML", exporter, [exporter] { exporter->ExportHTML(false); });
    connectAction(form, "actExportAllHTML", exporter, [exporter] { exporter->ExportHTML(true); });

    // Properties and the main link start disabled, and their availability is left to the views'
    // command update run at the end.
    connectAction(
        form, "actShowProps", views, [views] { views->ShowProperties(); }, false);
    connectAction(
        form, "actOpenMainLink", views, [views] { views->OpenMainLink(); }, false);
    connectAction(form, "actViewLegends", views, [views] { views->ShowLegend(); });
    // Copies only while the viewer has focus. QTextCursor::selectedText marks line breaks with
    // U+2029, which is turned into '\n' so that the pasted text keeps its lines.
    connectAction(form, "actViewerCopy", views, [form] {
        if (form->Viewer()->hasFocus())
            QApplication::clipboard()->setText(form->Viewer()->textCursor().selectedText().replace(
                QChar::ParagraphSeparator, QLatin1Char('\n')));
    });
    connectAction(form, "actViewerCopyLink", views,
                  [form] { QApplication::clipboard()->setText(form->StatusBar()->SimpleText()); });
    connectAction(form, "actCloseBrowser", tabs, [tabs] { tabs->CloseShownTab(); });
    connectAction(form, "actZoomView", tabs, [tabs] { tabs->ToggleZoom(); });

    // The session starts without a file name. Its modified flag is taken from the form so the two
    // agree, and command availability is computed only once every action is connected.
    session->State.FileName.clear();
    session->SetModified(form->Modified);
    views->UpdateCommands();
}
