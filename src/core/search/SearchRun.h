// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TSearchRun: one web search run. It queries a queue of engine files with a small pool of search
// threads (TMyThread), adds their results under the run's folder of the session tree, keeps one
// progress panel state per thread, writes the log lines, and signals its end. It starts and returns;
// the search threads' calls are served by the owner thread's event loop (the user-interface thread
// of the desktop, the main thread of questrel-cli, which waits for Finished with its own loop).

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/search/SearchProgress.h"
#include "core/search/ThreadUnit.h"
#include "core/session/SessionTree.h"
#include "core/shell/finderOptsUnit.h"

class TLogFile;
class TRunChannel;

// How one engine of the queue fared.
struct TEngineReport {
    // Cancelled: the run was stopped before the engine finished (or before it was queried).
    // Blocked, NeedsBrowser and NoResults: the engine's page gave nothing, and why.
    // Empty: the page held nothing. LayoutChanged: the engine's rules found nothing on a page of
    // results, which were read by the page's structure instead. Resting: skipped, the engine rests
    // after a block of an earlier run.
    enum class TState {
        Pending,
        Running,
        Ok,
        Error,
        Blocked,
        Cancelled,
        NeedsBrowser,
        NoResults,
        Empty,
        LayoutChanged,
        Resting
    };
    std::string Path;
    std::string Name; // the category entry's engine name (the file's name); empty: none
    std::string MainURL;
    TState State = TState::Pending;
    std::string Message; // the panel's last text for this engine, or its error
    int Results = 0;     // records added for it
    int64_t Ms = 0;      // from being handed to a thread until it was reported finished
    bool Finished = false;
    bool CutShort = false; // the run's result limit refused one of its results
    int HttpStatus = 0;    // of the engine's answer; 0: none came
    std::string RestLine;  // "resting until 14:05 (bot check)" when this run's answer made it rest
    std::chrono::steady_clock::time_point Started;
};

// "ok", "error", "blocked", "cancelled": the status word of the end-of-run lines and the CLI.
const char* EngineStatusName(TEngineReport::TState state);
// Whether the engine did its job (answered with a page the parser read).
bool EngineSucceeded(TEngineReport::TState state);
// The name an engine goes by in the end-of-run lines: its name, else its address, else its file.
std::string EngineShownName(const TEngineReport& report);
// "DuckDuckGo Lite : error, 0 results, 412 ms, Failed : 404 Not Found"
std::string EngineEndLine(const TEngineReport& report);

// How a whole run fared.
struct TSearchOutcome {
    int Engines = 0;
    int Succeeded = 0;
    int Failed = 0; // error or blocked
    int Cancelled = 0;
    int Resting = 0;  // engines skipped while they rest
    int CutShort = 0; // engines the result limit cut short
    int Results = 0;
    int MaxResults = 0;
    bool Stopped = false;
    // Engines were queried and none of them did its job (a stopped run counts too).
    bool NoneSucceeded() const { return Engines > 0 && Succeeded == 0; }
};
TSearchOutcome SearchOutcome(const std::vector<TEngineReport>& reports, int results, int maxResults,
                             bool stopped);
// What follows a run as the settings ask, once it added results to its folder: the duplicate
// purge of the folder, then the validation of its links.
struct TAfterSearch {
    bool PurgeDuplicates = false;
    bool ValidateLinks = false;
};
TAfterSearch AfterSearchSteps(const TFinderOpts& settings, int results, const TSessionNode* folder);

// "Result limit 50 reached: 3 engines cut short"; empty when the limit cut nobody short.
std::string ResultLimitLine(const TSearchOutcome& outcome);

// The share of a run's result limit each engine is sure of, in queue order: the limit split
// evenly (the first engines take the remainder), never above the per-engine limit.
std::vector<int> ResultShares(int engines, int maxResults, int resultsPerEngine);

// A result a run placed: the record that holds it (one per page, several engines may share it),
// the queue position of the engine that found it, and the score that engine gave it.
struct TRunRecord {
    TSessionNode* node;
    int engine;
    int32_t score;
};

class TSearchRun : public QObject, private TSearchRunLink {
    Q_OBJECT
public:
    TSearchRun(TSessionTree& tree, QObject* parent = nullptr);
    // A run still going on is stopped and its threads are served until each has ended; the
    // session tree is not touched then (it may be gone already) and no Finished comes.
    ~TSearchRun() override;

    // The engine files of the used engines of each category key (P\C), in order, then the single
    // engine files. Keys whose parts are not both non-empty are skipped; a category that cannot be
    // read is skipped and its error added to `errors`.
    static std::vector<std::string> BuildQueue(const std::string& appPath,
                                               const std::vector<std::string>& categoryKeys,
                                               const std::vector<std::string>& engineFiles,
                                               std::vector<std::string>* errors = nullptr);

    // A new keywords folder at the session tree's root: today's date, the scheme of the settings.
    static TSessionNode* CreateFolder(TSessionTree& tree, const std::string& keywords,
                                      const std::string& package, const std::string& category,
                                      int schemeIndex);

    // "Refine search": the folder takes the new keywords, package, category and today's date;
    // its scheme and records stay.
    static void RefineFolder(TSessionNode* folder, const std::string& keywords, const std::string& package,
                             const std::string& category);

    // Starts the queue into `folder` with the settings as they are now and returns. Finished comes
    // when the run is over: every engine queried (or the run stopped), every thread ended and
    // freed, the run's own follow-ups (rests, statistics, log lines, scores) done. False when the
    // run could not start (empty queue, or a run already going on); no Finished comes then.
    bool Start(const TFinderOpts& settings, const std::string& keywords, std::vector<std::string> queue,
               TSessionNode* folder);
    // Sets the run stop flag: threads add nothing more, requests are aborted, Finished follows.
    // Records already added stay.
    void Stop();

    bool IsRunning() const { return m_running; }
    bool WasStopped() const;
    int ResultCounter() const;
    int MaxThreads() const { return static_cast<int>(m_panels.size()); }
    const std::vector<TEngineReport>& EngineReports() const { return m_reports; }
    TSearchOutcome Outcome() const;
    const TProgressPanelState& Panel(int threadIndex) const {
        return m_panels.at(static_cast<size_t>(threadIndex));
    }
    TSessionNode* Folder() const { return m_folder; }

    // The log the notifications write to (none: no log lines).
    TLogFile* Log = nullptr;
    // The engine rest file (TEngineRest): resting engines are skipped, blocked ones put to rest.
    // Empty: no engine rests.
    std::string RestFile;
    // The engine statistics file (TEngineHealth) every run adds to. Empty: none kept.
    std::string StatsFile;
    // The clock the rests and the statistics are measured with (tests move it).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTimeUtc(); };
    // A file of certificate authorities to trust besides the system's (tests use their own CA).
    std::string CaFile;

signals:
    // All on the run's thread, in the order the search threads issued them.
    void RunStarted(int threads, int engines);
    void PanelChanged(int threadIndex);
    void EngineFinished(int job); // the engine of queue position `job` is done
    // A record was added under the run's folder: add its row to the records view.
    void RecordAdded(TSessionNode* folder, TSessionNode* record);
    // Another engine's result of the same page was merged into the record: show its row again.
    void RecordChanged(TSessionNode* folder, TSessionNode* record);
    // The run is over (see Start); IsRunning() is false from here on.
    void Finished();

private:
    // TSearchRunLink, called on the search threads.
    bool NextEngine(int threadIndex, std::string& path, int& job) override;
    TAddResult AddRecord(int threadIndex, int job, TEntryRec record) override;
    int RunResultCount() override;

    // Their answers, on the run's thread.
    bool nextEngineHere(int threadIndex, std::string& path, int& job);
    TAddResult addRecordHere(int job, TEntryRec record);

    void bindHooks(TMyThread* thread);
    void notify(int threadIndex, int job, const std::function<TProgressLogLine(TProgressPanelState&)>& apply);
    void startJob(int job);
    // The queue position of the next engine to query (past resting ones); the queue's size when none.
    size_t nextQueryJob();
    // Marks the engines that rest as skipped; returns how many there are to query.
    int skipRestingEngines();
    // Puts the engines this run found blocked to rest and ends the rest of those that answered.
    void updateRests();
    // Adds how each engine fared to the engine statistics.
    void recordHealth();
    void threadEnded(int threadIndex);
    // Ends the run once every thread has left its loop; starts the shut-down when it is due.
    void checkEnd();
    void shutDown();
    // Frees the ended threads, does the run's follow-ups and signals Finished.
    void complete();
    // Serves the threads without an event loop until each has ended, and frees them.
    void endThreadsNow();
    void writeLog(const TProgressLogLine& line);
    void finish();
    void writeEndOfRunLines();
    // Whether engine `job` may add one more record without taking a share another engine may
    // still need.
    bool withinLimit(int job) const;
    // Adds the record under the run's folder and counts it, or merges it into the record of the
    // same page another result of the run made.
    void placeRecord(int job, TEntryRec record);
    // Merges into the run's record of the same page; false when the page has none yet. Under m_lock.
    bool mergeLocked(int job, const TEntryRec& record, TSessionNode*& node);
    // Places the results kept back for the room the limit left at the end of the run.
    void placeDeferred(bool stopped);

    TSessionTree& m_tree;
    TFinderOpts m_settings;
    std::string m_keywords;
    TSessionNode* m_folder = nullptr;
    std::vector<std::string> m_queue; // paths not handed out yet are m_queue[m_nextJob..]
    size_t m_nextJob = 0;
    std::vector<TEngineReport> m_reports;
    std::vector<int> m_shares;                     // ResultShares of the queue
    std::vector<std::deque<TEntryRec>> m_deferred; // by job: results beyond the engine's share
    std::vector<TProgressPanelState> m_panels;
    std::vector<std::unique_ptr<TMyThread>> m_threads;
    std::vector<bool> m_toldEmpty;
    int m_completed = 0;                                    // engine-finished reports
    std::vector<TRunRecord> m_runRecords;                   // the results this run placed
    std::unordered_map<std::string, TSessionNode*> m_pages; // PageKey -> the run's record of it
    int m_ended = 0;                                        // threads that left their loop
    bool m_running = false;
    bool m_shuttingDown = false;
    bool m_completing = false; // complete() is queued

    mutable std::mutex m_lock; // the search lock
    int m_resultCounter = 0;   // guarded by m_lock
    bool m_stopFlag = false;   // guarded by m_lock

    std::unique_ptr<TRunChannel> m_channel;
};

// Gives every record the sum of the scores the run's engines gave its page, each engine counted
// once with its best score.
void MergeScores(const std::vector<TRunRecord>& records);
