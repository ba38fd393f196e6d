// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QuestrelWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidgetItem>
#include <functional>

#include "core/shell/LogUnit.h"
#include "ui/authoring/AuthoringCommands.h"
#include "ui/authoring/EngineEditorCommands.h"
#include "ui/browser/BrowserTabs.h"
#include "ui/engines/CategoriesBar.h"
#include "ui/maintenance/ImportCommands.h"
#include "ui/maintenance/LocalSearchCommands.h"
#include "ui/maintenance/ValidationCommands.h"
#include "ui/options/OptionsCommands.h"
#include "ui/report/ExportCommands.h"
#include "ui/search/SearchCommands.h"
#include "ui/search/SearchLogText.h"
#include "ui/session/RecordCommands.h"
#include "ui/session/SessionCommands.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/LoadSplash.h"
#include "ui/shell/LogForm.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/views/SessionViews.h"

namespace {
// Connects a command of the table to its handler and sets whether it starts enabled.
void connectAction(TMainForm* form, const char* name, QObject* context, std::function<void()> handler,
                   bool enabled = true) {
    // Action looks commands up by name; when the form has no command of that name, nothing is
    // connected or enabled and no error is raised, so a misspelt name fails silently.
    QAction* a = form->Action(QLatin1String(name));
    if (!a)
        return;
    a->setEnabled(enabled);
    // The triggered signal's checked argument is dropped; with context as the receiver, Qt breaks
    // the connection when context is destroyed, so the handler never runs on a deleted controller.
    QObject::connect(a, &QAction::triggered, context, [handler = std::move(handler)] { handler(); });
}

// The view settings as they were last applied, so that a change refreshes only what it touches.
struct TAppliedViewOptions {
    int threads = -1;
    int folders = -1;
    int shown = -1;
    bool details = false;
};
} // namespace

// Controllers that take m_views are built after it, and the three connects below need m_search,
// m_authoring and m_options to exist; the connect calls further down rely on every controller
// pointer being set.
TQuestrelWindow::TQuestrelWindow(TLogFile* log, const std::string& userDataPath,
                                 const std::string& settingsPath)
    : m_form(std::make_unique<TMainForm>(log, userDataPath, settingsPath)) {
    TMainForm* form = m_form.get();
    // The web search's log lines are shown in the interface language.
    SetShownLogLine(SearchLogLine);
    m_search = new TSearchCommands(form);
    m_views = new TSessionViews(form);
    m_session = new TSessionCommands(form);
    m_export = new TExportCommands(form, m_views);
    m_tabs = new TBrowserTabs(form);
    m_validation = new TValidationCommands(form, m_views);
    m_records = new TRecordCommands(form, m_views);
    m_authoring = new TAuthoringCommands(form);
    m_options = new TOptionsCommands(form);
    // Category edits from either the authoring commands or the options refill the same categories
    // bar.
    connect(m_authoring, &TAuthoringCommands::categoriesChanged, m_search->Bar(), &TCategoriesBar::Fill);
    connect(m_options, &TOptionsCommands::categoriesChanged, m_search->Bar(), &TCategoriesBar::Fill);
    // Start and OpenGivenFiles emit packageGiven; this is the one route by which a package reaches
    // InstallPackage.
    connect(this, &TQuestrelWindow::packageGiven, m_authoring, &TAuthoringCommands::InstallPackage);
    m_localSearch = new TLocalSearchCommands(form);
    m_imports = new TImportCommands(form, m_views);
    m_engineEditor = new TEngineEditorCommands(form);
    // The editors first: their windows stand in front, and their work is the newest.
    form->AddCloseGuard(m_authoring);
    form->AddCloseGuard(m_engineEditor);
    form->AddCloseGuard(m_session);

    connectSession();
    connectViewOptions();
    connectSearches();
    connectViewerCommands();
    connectMaintenance();
    connectOptions();

    // Runs after every connection is made, so whatever it emits already has its receivers; the
    // window starts with an unmodified session.
    m_session->SetModified(false);
    m_views->UpdateCommands();
}

TQuestrelWindow::~TQuestrelWindow() {
    // The controllers are the form's children and go with it.
    m_form.reset();
}

void TQuestrelWindow::connectSession() {
    TMainForm* form = m_form.get();
    TSessionCommands* session = m_session;
    TSessionViews* views = m_views;
    connect(session, &TSessionCommands::captionChanged, form, &QWidget::setWindowTitle);
    connect(session, &TSessionCommands::fileNameChanged, m_export, &TExportCommands::SetSessionFileName);
    connect(session, &TSessionCommands::sessionClearing, views, &TSessionViews::ClearViews);
    connect(session, &TSessionCommands::sessionLoaded, views, &TSessionViews::ShowLoadedSession);
    connect(session, &TSessionCommands::commandsChanged, views, &TSessionViews::UpdateCommands);
    // One lambda serves every sender that reports a session change; with session as context, each
    // connection ends when the session commands go.
    const auto modified = [session] { session->SetModified(true); };
    connect(views, &TSessionViews::sessionChanged, session, modified);
    connect(m_records, &TRecordCommands::sessionChanged, session, modified);
    connect(m_imports, &TImportCommands::sessionChanged, session, modified);
    // A form request to refresh the commands reaches the same UpdateCommands slot as the session's
    // commandsChanged.
    connect(form, &TMainForm::commandsNeedUpdate, views, &TSessionViews::UpdateCommands);

    // The commands that replace or clear the session wait while an operation holds its records:
    // the operation state disables them (CommandsWaitingForOperations).
    connectAction(form, "actNew", session, [session] { session->NewSession(); });
    connectAction(form, "actOpen", session, [session] { session->OpenCommand(); });
    connectAction(
        form, "actSave", session, [session] { session->Save(); }, false);
    connectAction(form, "actSaveAs", session, [session] { session->SaveAs(); });
    connectAction(form, "actClose", session, [session] { session->CloseSession(); });
    connectAction(form, "actImportSession", session, [session] { session->ImportCommand(); });
    // Both import commands run the same handler.
    connectAction(form, "actImportSesFromV1", session, [session] { session->ImportCommand(); });
    connectAction(form, "actSetSesProp", session, [session] { session->EditProperties(); });
    // The recent sessions are no commands of the table: they wait here.
    connect(form, &TMainForm::recentSessionChosen, session, [form, session](const QString& path) {
        if (form->Operations().Busy()) {
            QApplication::beep();
            return;
        }
        session->OpenRecent(path);
    });
}

void TQuestrelWindow::connectViewOptions() {
    TMainForm* form = m_form.get();
    TSessionViews* views = m_views;
    // Shared so that the state lives as long as the connected lambda, which holds its own copy of
    // the pointer; it starts from the options as they stand now, so the first change is compared
    // against them.
    auto applied = std::make_shared<TAppliedViewOptions>();
    applied->threads = form->Opts.ViewThreadsBy;
    applied->folders = form->Opts.ViewFThreadsBy;
    applied->shown = form->Opts.ShownItems;
    applied->details = form->Opts.ViewRecordsDetails;
    connect(form, &TMainForm::viewOptionsChanged, views, [form, views, applied] {
        const TFinderOpts& o = form->Opts;
        // A change to either grouping runs ApplyGrouping once and records both values; for
        // example, ViewThreadsBy going from 0 to 1 with ShownItems unchanged runs only
        // ApplyGrouping.
        if (o.ViewFThreadsBy != applied->folders || o.ViewThreadsBy != applied->threads) {
            applied->folders = o.ViewFThreadsBy;
            applied->threads = o.ViewThreadsBy;
            views->ApplyGrouping();
        }
        if (o.ShownItems != applied->shown) {
            applied->shown = o.ShownItems;
            views->ApplyShownItems();
        }
        if (o.ViewRecordsDetails != applied->details) {
            applied->details = o.ViewRecordsDetails;
            // ToggleDetails flips rather than sets, so it may run only when the value really
            // changed; the stored flag keeps the views in step with the option.
            views->ToggleDetails();
        }
        // The record report refreshes on every options change, whatever else changed.
        views->ShowRecordReport(false);
    });
}

void TQuestrelWindow::connectSearches() {
    TSessionViews* views = m_views;
    TSessionCommands* session = m_session;
    TSearchCommands* search = m_search;
    // Focus first, then show: ShowFocusedFolder is called only after FocusFolder has set the
    // folder.
    connect(search, &TSearchCommands::folderToShow, views, [views](TSessionNode* folder) {
        views->FocusFolder(folder);
        views->ShowFocusedFolder(false);
    });
    connect(search, &TSearchCommands::recordsToSortByScore, views, &TSessionViews::SortRecordsByScore);
    TRecordCommands* records = m_records;
    connect(search, &TSearchCommands::folderFilling, records, &TRecordCommands::SetFilledFolder);
    // Duplicates are purged with the flag false, for the folder the search names.
    connect(search, &TSearchCommands::duplicatesToPurge, records,
            [records](TSessionNode* folder) { records->PurgeFolderDuplicates(false, folder); });
    TValidationCommands* validation = m_validation;
    // Validation after a search is a round trip: the search asks for it, and ValidationEnded hands
    // control back to FollowUpValidationEnded.
    connect(search, &TSearchCommands::linksToValidate, validation, &TValidationCommands::ValidateAfterSearch);
    connect(validation, &TValidationCommands::ValidationEnded, search,
            &TSearchCommands::FollowUpValidationEnded);
    TLocalSearchCommands* local = m_localSearch;
    // The local search follows the same round trip, ending in LocalSearchEnded.
    connect(search, &TSearchCommands::localSearchToRun, local, &TLocalSearchCommands::Run);
    connect(local, &TLocalSearchCommands::RunEnded, search, &TSearchCommands::LocalSearchEnded);
    TCategoriesBar* bar = search->Bar();
    connect(bar, &TCategoriesBar::searchRequested, search, &TSearchCommands::SearchFromBar);
    connect(bar, &TCategoriesBar::categoryPropertiesRequested, search, &TSearchCommands::CategoryProperties);
    connectAction(m_form.get(), "actLocSearch", search, [search] { search->NewFileSearch(); });
    // The focused folder is read each time the command runs, not when it is connected.
    connectAction(m_form.get(), "actRefreshSearch", search,
                  [search, views] { search->RefineSearch(views->FocusedFolder()); });
    connect(m_search, &TSearchCommands::sessionChanged, session, [session] { session->SetModified(true); });
}

void TQuestrelWindow::connectViewerCommands() {
    TMainForm* form = m_form.get();
    TSessionViews* views = m_views;
    TBrowserTabs* tabs = m_tabs;
    TExportCommands* exporter = m_export;
    connect(views, &TSessionViews::linkToOpenInTab, tabs,
            [tabs](const QString& address) { tabs->OpenInNewTab(address); });
    connect(form, &TMainForm::helpTopicRequested, tabs, &TBrowserTabs::ShowHelpTopic);

    // The two export commands differ only in the flag passed to ExportHTML.
    connectAction(form, "actExportHTML", exporter, [exporter] { exporter->ExportHTML(false); });
    connectAction(form, "actExportAllHTML", exporter, [exporter] { exporter->ExportHTML(true); });
    // Properties and open-main-link start disabled.
    connectAction(
        form, "actShowProps", views, [views] { views->ShowProperties(); }, false);
    connectAction(
        form, "actOpenMainLink", views, [views] { views->OpenMainLink(); }, false);
    connectAction(form, "actViewLegends", views, [views] { views->ShowLegend(); });
    // Copies only when the viewer has focus, otherwise nothing happens; QTextCursor::selectedText
    // marks line breaks with U+2029, so they are turned into newlines, and a selection of the
    // lines a and b is copied as a, newline, b.
    connectAction(form, "actViewerCopy", views, [form] {
        if (form->Viewer()->hasFocus())
            QApplication::clipboard()->setText(form->Viewer()->textCursor().selectedText().replace(
                QChar::ParagraphSeparator, QLatin1Char('\n')));
    });
    // Copies whatever text the status bar shows at that moment.
    connectAction(form, "actViewerCopyLink", views,
                  [form] { QApplication::clipboard()->setText(form->StatusBar()->SimpleText()); });
    connectAction(form, "actCloseBrowser", tabs, [tabs] { tabs->CloseShownTab(); });
    connectAction(form, "actZoomView", tabs, [tabs] { tabs->ToggleZoom(); });
}

void TQuestrelWindow::connectMaintenance() {
    TMainForm* form = m_form.get();
    TValidationCommands* validation = m_validation;
    connectAction(form, "actValidateLinks", validation, [validation] { validation->ValidateLinks(); });
    connectAction(form, "actValidateAllLinks", validation, [validation] { validation->ValidateAllLinks(); });
    connectAction(form, "actDelUnreach", validation, [validation] { validation->DeleteUnreachable(true); });
    // The session pointer is captured by value, since this lambda does not capture this.
    connect(validation, &TValidationCommands::sessionChanged, m_session,
            [session = m_session] { session->SetModified(true); });
}

void TQuestrelWindow::connectOptions() {
    TMainForm* form = m_form.get();
    TOptionsCommands* options = m_options;
    TSessionViews* views = m_views;
    connectAction(form, "actViewGenOptions", options,
                  [options] { options->ShowOptions(TfmOptions::General); });
    connectAction(form, "actViewColorOptions", options,
                  [options] { options->ShowOptions(TfmOptions::Colors); });
    connectAction(form, "actViewConectOptions", options,
                  [options] { options->ShowOptions(TfmOptions::Connection); });
    connectAction(form, "actViewSpellOptions", options,
                  [options] { options->ShowOptions(TfmOptions::Spellchecker); });
    connectAction(form, "actCustomizeCats", options, [options] { options->CustomizeCategories(); });
    // The results tree is customized first and the views then take its columns, so
    // TakeRecordColumns sees the new choice.
    connectAction(form, "actCustomizeKeywordsTree", options,
                  [options, views] { options->CustomizeColumns(views->FoldersView()); });
    connectAction(form, "actCustomizeResultsTree", options, [options, views] {
        options->CustomizeColumns(views->RecordsTree());
        views->TakeRecordColumns();
    });
    connect(form, &TMainForm::firstStartWizardDue, this, &TQuestrelWindow::RunFirstStartWizard);
    TImportCommands* imports = m_imports;
    // An import the wizard offered reads the profile it found without asking.
    connect(options, &TOptionsCommands::importChosen, imports, [form, imports](QAction* chosen) {
        for (const TWizardImport& i : imports->WizardImports())
            if (chosen == form->Action(QLatin1String(i.Command))) {
                imports->RunWizardImport(i);
                return;
            }
        chosen->trigger();
    });
}

void TQuestrelWindow::RunFirstStartWizard() {
    // Every import is offered, ticked where its browser's profile is found; those found are
    // read without asking once the window is up.
    QList<TWizardImportOffer> offers;
    // One offer per wizard import, ticked when its Found string is non-empty.
    for (const TWizardImport& i : m_imports->WizardImports())
        offers.append({m_form->Action(QLatin1String(i.Command)), !i.Found.empty()});
    m_options->RunFirstStartWizard(offers);
}

// Returns whether the file loaded; on failure a new session is started in its place.
bool TQuestrelWindow::openAtStartup(const QString& path) {
    if (m_session->LoadSession(path, false))
        return true;
    m_session->NewSession();
    return false;
}

void TQuestrelWindow::OpenGivenFiles(const QStringList& files) {
    TMainForm* form = m_form.get();
    // The window is raised before any file is read, so an empty list, a later start with no file,
    // only brings it to the front.
    form->showNormal();
    form->raise();
    form->activateWindow();
    for (const QString& path : files) {
        const QFileInfo file(path);
        // Missing paths and folders are skipped without a log line.
        if (!file.isFile())
            continue;
        form->WriteLog('T', LangFormat(2068, {QDir::toNativeSeparators(file.absoluteFilePath())}));
        // The suffix is compared in lower case, so B.VNS counts as a session; files with other
        // suffixes are logged and then ignored.
        const QString ext = file.suffix().toLower();
        if (ext == QLatin1String("vnp")) {
            // Packages are handed on without the busy check that sessions get below.
            emit packageGiven(file.absoluteFilePath());
        } else if (ext == QLatin1String("vns")) {
            // As a recent session is opened: not while a run fills the session.
            if (form->Operations().Busy()) {
                QApplication::beep();
                continue;
            }
            m_session->OpenRecent(file.absoluteFilePath());
        }
    }
}

void TQuestrelWindow::Start(const QString& argument, bool showSplash) {
    TMainForm* form = m_form.get();
    // The splash belongs to this call and is destroyed when Start returns, which also ends its
    // connection to startupStepShown.
    std::unique_ptr<TfrmLoadSplash> splash;
    if (showSplash) {
        splash = std::make_unique<TfrmLoadSplash>();
        splash->show();
        connect(form, &TMainForm::startupStepShown, splash.get(), [s = splash.get()](const QString& text) {
            s->ShowStatus(text);
            s->StepProgress();
        });
    }
    auto step = [form](const char* text) { form->StartupStep(QString::fromLatin1(text)); };

    // The first-start wizard stands alone: the start-up window steps aside while it asks.
    const bool wizardDue =
        splash && !QSettings(form->SettingsPath(), QSettings::IniFormat).contains(QStringLiteral("Proxy"));
    if (wizardDue)
        splash->hide();
    // The wizard comes before the start holds the commands: it offers those that work.
    form->LoadSettings();
    if (wizardDue)
        splash->show();
    // The form stays busy through loading; busy.release below comes before packageGiven, so the
    // package is installed outside the busy state.
    TOperationState::TScope busy = form->Operations().BeginBusy();
    {
        // Column layouts that an older version stored are fitted to their content.
        const QSettings stored(form->SettingsPath(), QSettings::IniFormat);
        // Fitting runs only when columns were stored and the ColumnsFitted marker is absent.
        if (stored.contains(QStringLiteral("Placement/ResultsTree.Columns")) &&
            !stored.contains(QStringLiteral("Placement/ColumnsFitted")))
            m_views->fitColumns(TColumnFit::Restored);
    }
    step("Loading categories...");
    m_search->Bar()->Fill();

    step("Checking sessions..");
    bool sessionGiven = false;
    QString pendingPackage;
    const QFileInfo arg(argument);
    // A path that does not exist, or has another suffix, is ignored here, and the last session may
    // open instead.
    if (!argument.isEmpty() && arg.exists()) {
        const QString ext = arg.suffix().toLower();
        if (ext == QLatin1String("vns")) {
            step("Loading session...");
            sessionGiven = true;
            // A failed load has already made a new session in openAtStartup; the step only reports
            // it, and sessionGiven stays true, so the last session is not opened over it.
            if (!openAtStartup(arg.absoluteFilePath()))
                step("Creating new session...");
        } else if (ext == QLatin1String("vnp")) {
            pendingPackage = arg.absoluteFilePath();
        }
    }
    TFinderOpts& opts = form->Opts;
    // The last session opens when no session was named (one that failed gave a new session).
    if (!sessionGiven && form->SessionTree.FolderCount() == 0 && opts.OpenLast) {
        // The name is completed in two steps: an empty name becomes UserDataPath() joined to
        // default.vns with no separator added, and a name with no suffix gets .vns, so notes
        // becomes notes.vns while a.vns is kept.
        if (opts.LastFile.empty())
            opts.LastFile = form->UserDataPath() + "default.vns";
        if (QFileInfo(QString::fromStdString(opts.LastFile)).suffix().isEmpty())
            opts.LastFile += ".vns";
        const QString last = QString::fromStdString(opts.LastFile);
        // A last file that no longer exists is skipped without a step.
        if (QFileInfo::exists(last)) {
            step("Loading last session...");
            openAtStartup(last);
        }
    }

    form->FinishStartup();
    if (splash) {
        splash->FinishProgress();
        splash->close();
    }
    busy.release();
    if (!pendingPackage.isEmpty())
        emit packageGiven(pendingPackage);
    // The imports chosen in the wizard ask for their files over the main window, once it shows.
    RunOnceShown(form, [options = m_options] { options->RunChosenImports(); });
}

namespace {
// Runs its work once, from the event loop, after its window was first shown.
class TAfterShow : public QObject {
public:
    // Parented to the window, so it is deleted with the window even if the window never shows.
    TAfterShow(QWidget* window, std::function<void()> work) : QObject(window), m_work(std::move(work)) {
        window->installEventFilter(this);
    }

protected:
    // On the first Show the filter removes itself, queues the work with the window as context so
    // the work is dropped if the window goes first, and schedules its own deletion; returning
    // false lets every event, Show included, reach the window.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, parent(), m_work);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_work;
};
} // namespace

// Either way the work runs later from the event loop, never inside this call.
void RunOnceShown(QWidget* window, std::function<void()> work) {
    if (window->isVisible())
        QTimer::singleShot(0, window, std::move(work));
    else
        new TAfterShow(window, std::move(work));
}
