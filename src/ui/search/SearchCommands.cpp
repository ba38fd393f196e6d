// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/search/SearchCommands.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTreeWidget>

#include "core/search/SearchRun.h"
#include "core/shell/FileUtil.h"
#include "core/shell/LogUnit.h"
#include "core/shell/TextCodec.h"
#include "core/shell/finder_utils.h"
#include "ui/engines/CategoriesBar.h"
#include "ui/engines/Properties.h"
#include "ui/search/EngineHealthWindow.h"
#include "ui/search/EngineTexts.h"
#include "ui/search/ProgressFrm.h"
#include "ui/search/fmShowProgress.h"
#include "ui/shell/Attention.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/shell/ProductInfo.h"

namespace {
// Runs searches from the main window: a new search, the category bar, refining an existing folder,
// and the engine health window. Each entry takes a busy scope into m_busy, shows the dialog made
// by makeDialog, and on acceptance emits sessionChanged and calls startRun. startRun builds the
// engine queue and creates or refines the result folder. It then either hands a local search out
// through localSearchToRun or starts a TSearchRun. Both paths reach finishRun, which records the
// end in m_end, reports failures or an empty result and may ask for link validation. endRun then
// releases m_busy, emits RunEnded and, if the user agreed, opens a refine.
const char* const kLocalPackage = "Local files";
const char* const kLocalCategory = "Local";
} // namespace

TSearchCommands::TSearchCommands(TMainForm* form) : QObject(form), m_form(form) {
    setObjectName(QStringLiteral("SearchCommands"));
    m_bar = new TCategoriesBar(form);

    // The keyword history is read once here; SaveKeywordHistory writes it back.
    QSettings settings(form->SettingsPath(), QSettings::IniFormat);
    m_keywords.Load(settings);

    // Each bound action is enabled as it is connected.
    auto bind = [this](const char* name, void (TSearchCommands::*handler)()) {
        QAction* a = m_form->Action(QLatin1String(name));
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, handler);
    };
    bind("actNewSearch", &TSearchCommands::NewWebSearch);
    bind("actEngineHealth", &TSearchCommands::ShowEngineHealth);
    // These copy the paths as they stand now; SetEngineStateFiles replaces them and marks the
    // engine states again.
    m_bar->RestFile = m_restFile;
    m_bar->StatsFile = m_statsFile;

    Prompts.AskRefine = [this](const QString& text) {
        return QMessageBox::information(m_form, ProgramName(), text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    Prompts.ShowAllFailed = [this](const QString& text) {
        QMessageBox::critical(m_form, ProgramName(), text);
    };
}

void TSearchCommands::SetEngineStateFiles(const std::string& restFile, const std::string& statsFile) {
    m_restFile = m_bar->RestFile = restFile;
    m_statsFile = m_bar->StatsFile = statsFile;
    m_bar->MarkEngineStates();
}

void TSearchCommands::ShowEngineHealth() {
    TfrmEngineHealth window(m_statsFile, m_restFile, m_form);
    // After a wake the bar marks its engine states again, so the woken engine no longer shows as
    // resting.
    connect(&window, &TfrmEngineHealth::engineWoken, m_bar, [this] { m_bar->MarkEngineStates(); });
    window.exec();
}

TSearchCommands::~TSearchCommands() {
    // m_progress is owned here: it is deleted here and replaced whenever a run starts.
    delete m_progress;
}

void TSearchCommands::SaveKeywordHistory() {
    std::string why;
    // A failed save is only logged; the user is not told.
    if (!EditIniFile(
            QStringToBytes(m_form->SettingsPath()), [this](QSettings& s) { m_keywords.Save(s); }, &why))
        PostLogNotice('T', "The keyword history was not saved: " + why);
}

std::unique_ptr<TfmSearch> TSearchCommands::makeDialog() {
    auto dialog =
        std::make_unique<TfmSearch>(m_form->Opts, m_form->UserDataPath(), m_keywords, m_state, m_form);
    dialog->RestFile = m_restFile;
    dialog->StatsFile = m_statsFile;
    // The dialog's save writes both the options and the keyword history to the settings file.
    dialog->SaveSettings = [this] {
        m_form->Opts.Save(QStringToBytes(m_form->SettingsPath()));
        SaveKeywordHistory();
    };
    // The dialog pointer is captured so the properties window opens over the search dialog; the
    // callback is stored in that same dialog.
    dialog->CustomizeCategory = [this, d = dialog.get()](const std::string& package,
                                                         const std::string& category) {
        TfmProperties::Execute(m_form->UserDataPath(), package, category, m_form->Opts, d);
    };
    return dialog;
}

bool TSearchCommands::execDialog(TfmSearch& dialog, bool local) {
    dialog.Prepare(local);
    // A hook that receives the dialog after Prepare and before it is shown.
    if (Prompts.DialogShown)
        Prompts.DialogShown(&dialog);
    return dialog.exec() == QDialog::Accepted;
}

void TSearchCommands::NewWebSearch() {
    newSearch(false);
}

void TSearchCommands::NewFileSearch() {
    // Only the file search checks whether the views are busy.
    if (!m_form->Operations().ViewsBusy())
        newSearch(true);
}

void TSearchCommands::newSearch(bool local) {
    if (m_busy)
        return; // a search of ours is set up or running
    // Every path out of setup either resets m_busy or leads to endRun, which resets it; while it
    // is set, newSearch and RefineSearch return at once.
    m_busy.emplace(m_form->Operations().BeginBusy());
    // Clears what an earlier run left in the queue before the dialog gets m_state.
    m_state.Queue.clear();
    bool ok;
    {
        // Scoped so the dialog is destroyed before the run starts.
        auto dialog = makeDialog();
        dialog->NewSearch = !local; // the web search starts on the category page
        ok = execDialog(*dialog, local);
    }
    if (!ok) {
        m_busy.reset();
        return;
    }
    // Only a search that starts changes the session; a cancelled dialog leaves it as it was.
    emit sessionChanged();
    m_multisearch = false;
    startRun(TSource::Dialog, nullptr);
}

void TSearchCommands::SearchFromBar() {
    QTreeWidget* tree = m_form->treeCats();
    QTreeWidgetItem* item = tree->currentItem();
    const std::vector<QTreeWidgetItem*> selection = SelectedBarItems(tree);
    // Nothing happens while busy, without a current item or with an empty selection.
    if (m_form->Operations().Busy() || !item || selection.empty())
        return;
    m_busy.emplace(m_form->Operations().BeginBusy());
    m_state.Queue.clear();
    // A single category item is not a multisearch; several items, or one item that is not a
    // category, are. With two items both Category and Package become "Multisearch".
    m_multisearch = selection.size() != 1 || !IsCategoryItem(selection.front());
    if (selection.size() > 1) {
        m_state.Category = m_state.Package = "Multisearch";
    } else {
        m_state.Category = QStringToBytes(item->text(kCatText));
        const QString first = item->text(kCatFirstColumn);
        // A single item with an empty first column is treated as the multisearch package.
        m_state.Package = first.isEmpty() ? std::string("Multisearch") : QStringToBytes(first);
    }
    // The item is shown pressed while the dialog is open and released whether it was accepted or
    // not.
    SetCategoryItemPressed(item, true);
    tree->viewport()->update();
    bool ok;
    {
        auto dialog = makeDialog();
        dialog->Multisearch = m_multisearch;
        ok = execDialog(*dialog, false);
    }
    SetCategoryItemPressed(item, false);
    tree->viewport()->update();
    if (!ok) {
        m_busy.reset();
        return;
    }
    emit sessionChanged();
    // Only a bar multisearch builds its queue from the bar selection; a single category is queued
    // from m_state.
    startRun(m_multisearch ? TSource::Bar : TSource::Dialog, nullptr);
}

void TSearchCommands::RefineSearch(TSessionNode* folder) {
    if (m_busy)
        return;
    if (!folder || !folder->Folder())
        folder = m_form->SessionTree.FolderCount() > 0 ? m_form->SessionTree.Root()->Child(0) : nullptr;
    if (!folder || !folder->Folder())
        return;
    m_busy.emplace(m_form->Operations().BeginBusy());
    m_state.Queue.clear();
    const TEntryPRec& f = *folder->Folder();
    m_state.Category = f.Category;
    m_state.Package = f.Package;
    bool ok;
    {
        auto dialog = makeDialog();
        dialog->edSearchString()->setEditText(BytesToQString(f.Keywords));
        // These are execDialog's steps written out, with the refine title set between Prepare and
        // the hook; the search kind comes from the options.
        dialog->Prepare(m_form->Opts.DoLocalSearch);
        dialog->setWindowTitle(LangText(294) + BytesToQString(f.Category) + QStringLiteral(" (") +
                               BytesToQString(f.Package) + QStringLiteral(")"));
        if (Prompts.DialogShown)
            Prompts.DialogShown(dialog.get());
        ok = dialog->exec() == QDialog::Accepted;
    }
    if (!ok) {
        m_busy.reset();
        return;
    }
    emit sessionChanged();
    m_multisearch = false;
    startRun(TSource::Dialog, folder);
}

void TSearchCommands::CategoryProperties(QTreeWidgetItem* category) {
    // Only category items get properties, and only while nothing is busy; the bar is refilled only
    // when Execute returns true.
    if (!IsCategoryItem(category) || m_form->Operations().Busy())
        return;
    m_state.Package = QStringToBytes(category->text(kCatFirstColumn));
    m_state.Category = QStringToBytes(category->text(kCatText));
    if (TfmProperties::Execute(m_form->UserDataPath(), m_state.Package, m_state.Category, m_form->Opts,
                               m_form))
        m_bar->Fill();
}

void TSearchCommands::startRun(TSource source, TSessionNode* refineFolder) {
    // The kind of search is read from the options as they stand after the dialog.
    const bool local = m_form->Opts.DoLocalSearch;
    const std::string& appPath = m_form->UserDataPath();
    std::vector<std::string> queue;
    if (!local) {
        if (source == TSource::Bar) {
            const TBarSelection sel = BarSelectionSources(m_form->treeCats(), appPath);
            queue = TSearchRun::BuildQueue(appPath, sel.CategoryKeys, sel.EngineFiles);
        } else {
            // A single category is queued by the key "Package\Category".
            queue = TSearchRun::BuildQueue(appPath, {m_state.Package + "\\" + m_state.Category}, {});
        }
        if (queue.empty()) {
            // Nothing to query (every engine unchecked, or the category file is gone): say so.
            QMessageBox::critical(m_form, ProgramName(), LangText(273));
            m_busy.reset();
            return;
        }
    }
    const std::string package = local ? std::string(kLocalPackage) : m_state.Package;
    const std::string category = local ? std::string(kLocalCategory) : m_state.Category;
    TSessionNode* folder = refineFolder;
    if (folder) {
        TSearchRun::RefineFolder(folder, m_state.Keywords, package, category);
        m_form->SessionModel().NodeChanged(folder);
    } else {
        folder = TSearchRun::CreateFolder(m_form->SessionTree, m_state.Keywords, package, category,
                                          local ? 3 : m_form->Opts.SearchScheme);
    }
    m_lastFolder = folder;
    emit folderToShow(folder);
    // An earlier stop request is cleared so it does not end this run at once.
    m_form->Operations().ClearStop();

    // Reset because a local run fills neither, so finishRun sees empty reports and a default
    // outcome for it.
    m_lastOutcome = TSearchOutcome{};
    m_lastReports.clear();
    emit folderFilling(folder);
    if (local) {
        // This flag makes LocalSearchEnded act only once, and only after a local run started here.
        m_localRunning = true;
        emit localSearchToRun(folder, m_state.Keywords, m_state.Queue);
    } else {
        startWebRun(queue, folder);
    }
}

void TSearchCommands::LocalSearchEnded() {
    if (!m_localRunning)
        return;
    m_localRunning = false;
    emit folderFilling(nullptr);
    // A local search counts its results as the folder's children.
    finishRun(m_lastFolder, m_lastFolder->ChildCount(), m_form->Operations().StopRequested());
}

void TSearchCommands::startWebRun(const std::vector<std::string>& queue, TSessionNode* folder) {
    // Parented to this; webRunEnded frees it with deleteLater.
    m_run = new TSearchRun(m_form->SessionTree, this);
    TSearchRun& run = *m_run;
    run.Log = m_form->Log();
    run.RestFile = m_restFile;
    run.StatsFile = m_statsFile;
    run.CaFile = CaFile;
    // The window's stop request (Esc, the end of the desktop session) ends the run too.
    connect(&m_form->Operations(), &TOperationState::stopRequested, &run, &TSearchRun::Stop);
    const QString keywords = BytesToQString(m_state.Keywords);

    connect(&run, &TSearchRun::RunStarted, this, [this, &run, keywords](int threads, int engines) {
        // Each run gets a new progress window; the one from the previous run is deleted here.
        delete m_progress;
        m_progress = new TfmProgress(m_form->Opts, threads);
        m_progress->SetCaption(FormatText(LangText(561) + LangText(2000), {keywords, engines}));
        m_progress->FollowRun(&run);
        connect(m_progress, &TfmProgress::stopRequested, &run, &TSearchRun::Stop);
        connect(m_progress, &TfmProgress::logLine, m_form, &TMainForm::WriteLog);
        for (int i = 0; i < threads; ++i)
            m_progress->Panel(i)->ShowState(run.Panel(i));
        m_progress->ShowAtCorner();
        emit RunStarted();
    });
    connect(&run, &TSearchRun::PanelChanged, this, [this, &run](int i) {
        // Indexes beyond the current window's panels are ignored.
        if (m_progress && i < m_progress->PanelCount())
            m_progress->Panel(i)->ShowState(run.Panel(i));
    });
    // Records added are signalled by the session model; a merged record's fields are told here.
    connect(&run, &TSearchRun::RecordChanged, this,
            [this](TSessionNode*, TSessionNode* record) { m_form->SessionModel().NodeChanged(record); });
    connect(&run, &TSearchRun::Finished, this, [this, folder] { webRunEnded(folder); });
    // A run that fails to start ends at once, through the same path as Finished.
    if (!run.Start(m_form->Opts, m_state.Keywords, queue, folder))
        webRunEnded(folder);
}

void TSearchCommands::webRunEnded(TSessionNode* folder) {
    TSearchRun& run = *m_run;
    // Read before the run is scheduled for deletion and m_run is cleared.
    const int results = run.ResultCounter();
    const bool stopped = run.WasStopped();
    m_lastReports = run.EngineReports();
    m_lastOutcome = run.Outcome();
    // Not freed inside its own signal.
    m_run->deleteLater();
    m_run = nullptr;
    emit folderFilling(nullptr);
    m_bar->MarkEngineStates();
    const QString finishLine = RunFinishLine(m_lastOutcome);
    m_form->StatusBar()->SetSimpleText(finishLine);

    emit folderToShow(folder);
    if (m_progress) {
        // The limit line appears only when results were cut short; otherwise it is empty.
        const QString limitLine = m_lastOutcome.CutShort > 0
                                      ? LangFormat(2007, {m_lastOutcome.MaxResults, m_lastOutcome.CutShort})
                                      : QString();
        m_progress->ShowEndOfRun(m_lastReports, limitLine);
        m_progress->RunEnded(results, finishLine);
    }
    finishRun(folder, results, stopped);
}

void TSearchCommands::finishRun(TSessionNode* folder, int results, bool stopped) {
    m_end = TRunEnd{folder, results, stopped};
    CallAttention(m_form, LangPlural(m_form->Opts.DoLocalSearch ? 2801 : 2800, results,
                                     {BytesToQString(m_state.Keywords), results}));
    // Engines that all failed are no empty answer: say which failed and why, not "nothing found".
    const bool allFailed = !stopped && m_lastOutcome.NoneSucceeded();
    if (allFailed) {
        QApplication::beep();
        if (Prompts.ShowAllFailed)
            Prompts.ShowAllFailed(AllEnginesFailedText(m_lastReports));
    }
    // With an empty folder, the nothing-found question is asked only when the run was neither
    // stopped nor all-failed; the run then ends without sorting.
    if (folder->ChildCount() == 0) {
        if (!stopped && !allFailed) {
            QApplication::beep();
            const QString text = FormatText(LangText(562) + QStringLiteral("\n") + LangText(563) +
                                                QStringLiteral("\n") + LangText(1155),
                                            {BytesToQString(m_state.Keywords)});
            // Without an AskRefine prompt the answer counts as no.
            m_end.askRefine = Prompts.AskRefine && Prompts.AskRefine(text);
        }
        return endRun();
    }
    emit folderToShow(folder);
    m_end.sortByScore = true;
    const TAfterSearch after = AfterSearchSteps(m_form->Opts, results, folder);
    // Duplicates are purged before any link validation is requested.
    if (after.PurgeDuplicates)
        emit duplicatesToPurge(folder);
    if (after.ValidateLinks) {
        emit folderToShow(folder);
        // Set so FollowUpValidationEnded acts only when this run asked for validation.
        m_end.validating = true;
        emit linksToValidate(folder);
        return; // FollowUpValidationEnded goes on
    }
    endRun();
}

void TSearchCommands::FollowUpValidationEnded() {
    if (!m_end.validating)
        return;
    m_end.validating = false;
    endRun();
}

void TSearchCommands::endRun() {
    // Copied and cleared first, so a new run started from the handlers or the refine below finds
    // m_end empty.
    const TRunEnd end = m_end;
    m_end = TRunEnd{};
    if (end.sortByScore) {
        emit recordsToSortByScore();
        QApplication::beep();
    }
    // Released before RefineSearch, which returns at once while m_busy is set.
    m_busy.reset();
    m_form->UpdateCommands();
    emit RunEnded(end.results, end.stopped);
    if (end.askRefine)
        RefineSearch(end.folder);
}
