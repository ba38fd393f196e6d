// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The searches started from the windows: "New Web search", a click in the categories bar and
// "Refine search" open the search dialog; a confirmed dialog becomes a search run whose records
// appear in the records view while it goes on, with the progress window beside it.

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/search/EngineHealth.h"
#include "core/search/EngineRest.h"
#include "core/search/SearchRun.h"
#include "ui/search/SearchUnit.h"
#include "ui/search/fmShowProgress.h"
#include "ui/shell/OperationState.h"
#include "ui/shell/RecentList.h"

class QTreeWidgetItem;
class TCategoriesBar;
class TMainForm;
class TSearchRun;
class TSessionNode;

class TSearchCommands : public QObject {
    Q_OBJECT
public:
    explicit TSearchCommands(TMainForm* form);
    ~TSearchCommands() override;

    // The entry points.
    void NewWebSearch();
    // "New file search": the search dialog in its file-search mode.
    void NewFileSearch();
    void SearchFromBar();
    // A new run into `folder` (null: the session's first folder) with its keywords to refine.
    void RefineSearch(TSessionNode* folder);
    void CategoryProperties(QTreeWidgetItem* category);
    // Tools > Engine health.
    void ShowEngineHealth();

    // The engine rests and statistics the runs keep and the bar shows (the state folder's).
    void SetEngineStateFiles(const std::string& restFile, const std::string& statsFile);
    const std::string& RestFile() const { return m_restFile; }
    const std::string& StatsFile() const { return m_statsFile; }

    // The dialogs and message boxes of the searches; tests answer them.
    struct TPrompts {
        // Runs before a dialog is shown modally.
        std::function<void(TfmSearch*)> DialogShown;
        // Asks the no-results question; true for Yes. The default is a message box.
        std::function<bool(const QString& text)> AskRefine;
        // Tells that no engine of a run succeeded, each engine with its reason. The default is an error box.
        std::function<void(const QString& text)> ShowAllFailed;
    };
    TPrompts Prompts;
    // A file of certificate authorities trusted besides the system's (tests use their own CA).
    std::string CaFile;

    TSearchState& State() { return m_state; }
    TRecentList& KeywordHistory() { return m_keywords; }
    TCategoriesBar* Bar() const { return m_bar; }
    TfmProgress* ProgressWindow() const { return m_progress; }
    TSearchRun* Run() const { return m_run; }
    // A web or local run is filling LastFolder() (its follow-ups not counted).
    bool Running() const { return m_run != nullptr || m_localRunning; }
    TSessionNode* LastFolder() const { return m_lastFolder; }
    // How the last web run fared, engine by engine.
    const std::vector<TEngineReport>& LastReports() const { return m_lastReports; }

    void SaveKeywordHistory();

public slots:
    // The local run asked for by localSearchToRun is over.
    void LocalSearchEnded();
    // The validation that follows a run (linksToValidate) is over.
    void FollowUpValidationEnded();

signals:
    void RunStarted();
    void RunEnded(int results, bool stopped);
    // A search added or is about to add a folder: the session changed.
    void sessionChanged();
    // The folder a run fills or filled is to be focused with its records shown.
    void folderToShow(TSessionNode* folder);
    // The folder a web or local run fills from now on; null once the run no longer adds to it
    // (its follow-ups not counted).
    void folderFilling(TSessionNode* folder);
    // A run ended with results: the records are to be shown best first.
    void recordsToSortByScore();
    // The follow-ups of a run as the settings ask (see AfterSearchSteps): the folder's duplicates
    // to purge (done when the signal returns), then its links to validate (the run ends at
    // FollowUpValidationEnded).
    void duplicatesToPurge(TSessionNode* folder);
    void linksToValidate(TSessionNode* folder);
    // The local file search of a run for `keywords` over the drives of the queue; LocalSearchEnded
    // answers it.
    void localSearchToRun(TSessionNode* folder, const std::string& keywords,
                          const std::vector<std::string>& drives);

private:
    enum class TSource { Dialog, Bar };
    void newSearch(bool local);
    // Shows the dialog; true when confirmed.
    bool execDialog(TfmSearch& dialog, bool local);
    std::unique_ptr<TfmSearch> makeDialog();
    // Starts the run into a new folder or (refine) into `folder`; the busy flag is cleared at the end.
    void startRun(TSource source, TSessionNode* refineFolder);
    // Starts the queue into `folder`; webRunEnded follows.
    void startWebRun(const std::vector<std::string>& queue, TSessionNode* folder);
    void webRunEnded(TSessionNode* folder);
    // The questions and follow-ups of a run that filled `folder`; endRun follows.
    void finishRun(TSessionNode* folder, int results, bool stopped);
    void endRun();

    TMainForm* m_form;
    std::string m_restFile = TEngineRest::DefaultPath();
    std::string m_statsFile = TEngineHealth::DefaultPath();
    TCategoriesBar* m_bar;
    TSearchState m_state;
    TRecentList m_keywords{QStringLiteral("Keywords"), 50};
    TSearchRun* m_run = nullptr; // the web run going on, a child of this
    bool m_localRunning = false;
    // The end of the run under way, told once its follow-ups are done.
    struct TRunEnd {
        TSessionNode* folder = nullptr;
        int results = 0;
        bool stopped = false;
        bool askRefine = false;
        bool sortByScore = false;
        bool validating = false;
    } m_end;
    QPointer<TfmProgress> m_progress;
    TSessionNode* m_lastFolder = nullptr;
    std::vector<TEngineReport> m_lastReports;
    TSearchOutcome m_lastOutcome;
    bool m_multisearch = false;
    // Held from the dialog's opening to the end of the run.
    std::optional<TOperationState::TScope> m_busy;
};
