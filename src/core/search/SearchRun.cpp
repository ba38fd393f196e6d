// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/SearchRun.h"

#include <QFileInfo>
#include <algorithm>
#include <map>
#include <set>

#include "core/engines/CategoryLibrary.h"
#include "core/search/BotCheck.h"
#include "core/search/EngineHealth.h"
#include "core/search/EngineRest.h"
#include "core/search/ResultMerge.h"
#include "core/search/RunChannel.h"
#include "core/shell/DateUtil.h"
#include "core/shell/LogUnit.h"
#include "core/shell/finder_utils.h"

namespace {
// Uses the steady clock, so changes to the wall clock do not bend an engine's measured time.
int64_t MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}
} // namespace

// These names go into the end-of-run log lines and into the health samples' Status. Every state
// not listed here, such as Error, Running or Pending, maps to "error".
const char* EngineStatusName(TEngineReport::TState state) {
    switch (state) {
    case TEngineReport::TState::Ok:
        return "ok";
    case TEngineReport::TState::Blocked:
        return "blocked";
    case TEngineReport::TState::Cancelled:
        return "cancelled";
    case TEngineReport::TState::NeedsBrowser:
        return "needs-browser";
    case TEngineReport::TState::NoResults:
        return "no-results";
    case TEngineReport::TState::Empty:
        return "empty";
    case TEngineReport::TState::LayoutChanged:
        return "layout-changed";
    case TEngineReport::TState::Resting:
        return "resting";
    default:
        return "error";
    }
}

// An engine that answered that it found nothing did its work; one that needs a browser did not.
bool EngineSucceeded(TEngineReport::TState state) {
    // LayoutChanged counts as success too. Such an engine clears its rest entry in updateRests and
    // is logged with 'I' rather than 'E'.
    return state == TEngineReport::TState::Ok || state == TEngineReport::TState::NoResults ||
           state == TEngineReport::TState::LayoutChanged;
}

// Prefers the engine file's base name, then the engine's main URL, then the file path.
std::string EngineShownName(const TEngineReport& report) {
    if (!report.Name.empty())
        return report.Name;
    return report.MainURL.empty() ? report.Path : report.MainURL;
}

// Example: "Foo : ok, 12 results, 840 ms, Completed. 12 results were found". The message comes
// from the hooks, and the cut-short and rest notes are added after it.
std::string EngineEndLine(const TEngineReport& report) {
    std::string line = EngineShownName(report) + " : " + EngineStatusName(report.State) + ", " +
                       std::to_string(report.Results) + " results, " + std::to_string(report.Ms) + " ms";
    if (!report.Message.empty())
        line += ", " + report.Message;
    if (report.CutShort)
        line += ", cut short by the result limit";
    if (!report.RestLine.empty())
        line += ", " + report.RestLine;
    return line;
}

// The else-chain puts each report in exactly one of Succeeded, Cancelled, Resting or Failed.
// CutShort is counted on its own, so an engine can be both succeeded and cut short.
TSearchOutcome SearchOutcome(const std::vector<TEngineReport>& reports, int results, int maxResults,
                             bool stopped) {
    TSearchOutcome o;
    o.Engines = static_cast<int>(reports.size());
    o.Results = results;
    o.MaxResults = maxResults;
    o.Stopped = stopped;
    for (const TEngineReport& r : reports) {
        if (EngineSucceeded(r.State))
            ++o.Succeeded;
        else if (r.State == TEngineReport::TState::Cancelled)
            ++o.Cancelled;
        else if (r.State == TEngineReport::TState::Resting)
            ++o.Resting;
        else
            ++o.Failed;
        if (r.CutShort)
            ++o.CutShort;
    }
    return o;
}

// Empty when no engine was cut short. Otherwise, for example: "Result limit 50 reached: 2 engines
// cut short".
std::string ResultLimitLine(const TSearchOutcome& outcome) {
    if (outcome.CutShort == 0)
        return {};
    return "Result limit " + std::to_string(outcome.MaxResults) +
           " reached: " + std::to_string(outcome.CutShort) +
           (outcome.CutShort == 1 ? " engine" : " engines") + " cut short";
}

// Splits the limit evenly, the first `rest` engines getting one more, and caps each share at
// resultsPerEngine. Example: 3 engines with limit 10 give 4,3,3; with limit 100 and 20 per engine
// they give 20,20,20. Zero engines return before the division.
std::vector<int> ResultShares(int engines, int maxResults, int resultsPerEngine) {
    std::vector<int> shares(static_cast<size_t>(std::max(0, engines)));
    if (shares.empty())
        return shares;
    const int limit = std::max(0, maxResults);
    const int base = limit / engines, rest = limit % engines;
    for (int i = 0; i < engines; ++i)
        shares[static_cast<size_t>(i)] = std::min(std::max(0, resultsPerEngine), base + (i < rest ? 1 : 0));
    return shares;
}

// Only a reference to the tree is kept, so the tree must outlive the run.
TSearchRun::TSearchRun(TSessionTree& tree, QObject* parent) : QObject(parent), m_tree(tree) {}

// Sets the stop flag and asks the threads to end. endThreadsNow then serves their pending calls on
// this thread until each has ended, so none is left blocked waiting for an answer.
TSearchRun::~TSearchRun() {
    if (!m_running)
        return;
    // Nobody is told anything more: the receivers may be going too.
    disconnect();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopFlag = true;
    }
    shutDown();
    endThreadsNow();
}

// Puts the engine files of the categories first, in key order, then the explicit engineFiles. A
// bad key or an unreadable category is skipped, with a message when `errors` is given. Duplicates
// are kept.
std::vector<std::string> TSearchRun::BuildQueue(const std::string& appPath,
                                                const std::vector<std::string>& categoryKeys,
                                                const std::vector<std::string>& engineFiles,
                                                std::vector<std::string>* errors) {
    std::vector<std::string> queue;
    for (const std::string& key : categoryKeys) {
        std::string package, category;
        if (!SplitCategoryKey(key, package, category)) {
            if (errors)
                errors->push_back("\"" + key + "\" is not a category key (PACKAGE\\CATEGORY)");
            continue;
        }
        std::vector<std::string> files;
        std::string error;
        if (!CategoryEngineFiles(appPath, key, files, &error)) {
            if (errors)
                errors->push_back(key + ": " + error);
            continue;
        }
        queue.insert(queue.end(), files.begin(), files.end());
    }
    queue.insert(queue.end(), engineFiles.begin(), engineFiles.end());
    return queue;
}

// Creates a top-level folder (null parent) dated today.
TSessionNode* TSearchRun::CreateFolder(TSessionTree& tree, const std::string& keywords,
                                       const std::string& package, const std::string& category,
                                       int schemeIndex) {
    TEntryPRec folder;
    folder.Keywords = keywords;
    folder.Package = package;
    folder.Category = category;
    folder.Date = TodayDayNumber();
    folder.SchemeIndex = schemeIndex;
    return tree.AddItem(nullptr, std::move(folder));
}

// Ignores a null node and a node that is not a folder.
void TSearchRun::RefineFolder(TSessionNode* folder, const std::string& keywords, const std::string& package,
                              const std::string& category) {
    TEntryPRec* f = folder ? folder->Folder() : nullptr;
    if (!f)
        return;
    f->Keywords = keywords;
    f->Package = package;
    f->Category = category;
    f->Date = TodayDayNumber();
}

bool TSearchRun::WasStopped() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stopFlag;
}

int TSearchRun::ResultCounter() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_resultCounter;
}

// Refuses while a run is going, or when the queue is empty or no folder is given. The reports are
// built before skipRestingEngines so that it can mark them. The resting engines count as completed
// from the start.
bool TSearchRun::Start(const TFinderOpts& settings, const std::string& keywords,
                       std::vector<std::string> queue, TSessionNode* folder) {
    if (m_running || queue.empty() || !folder)
        return false;
    m_running = true;
    m_shuttingDown = false;
    m_completing = false;
    m_settings = settings;
    m_keywords = keywords;
    m_folder = folder;
    m_queue = std::move(queue);
    m_nextJob = 0;
    m_reports.assign(m_queue.size(), TEngineReport{});
    for (size_t i = 0; i < m_queue.size(); ++i) {
        m_reports[i].Path = m_queue[i];
        // Engine files are named after the category entry's engine name.
        m_reports[i].Name = QFileInfo(QString::fromStdString(m_queue[i])).completeBaseName().toStdString();
    }
    // One report and one deferred list per queued path: the index into m_queue is the job number
    // throughout the run.
    m_deferred.assign(m_queue.size(), {});
    // Shares are computed over every queued engine, resting ones included.
    m_shares =
        ResultShares(static_cast<int>(m_queue.size()), m_settings.MaxResults, m_settings.ResultsPerEngine);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopFlag = false;
        m_resultCounter = 0;
    }

    const int toQuery = skipRestingEngines();
    // There are never more threads than engines to query, and at least one connection is assumed.
    // When every engine rests, threads is 0: no thread starts, and the checkEnd below queues
    // complete() at once.
    const int threads = std::min(toQuery, std::max(1, m_settings.MaxConnects));
    m_settings.MaxThreads = threads;
    m_settings.MaxProgressCount = threads;
    TProgressPanelState panel;
    panel.BarMax = m_settings.ResultsPerEngine;
    m_panels.assign(static_cast<size_t>(threads), panel);
    m_toldEmpty.assign(static_cast<size_t>(threads), false);
    m_completed = static_cast<int>(m_queue.size()) - toQuery; // the resting engines are done
    m_ended = 0;
    m_channel = std::make_unique<TRunChannel>();
    emit RunStarted(threads, static_cast<int>(m_queue.size()));

    // Each thread is handed its first engine here. nextQueryJob skips the resting ones, and since
    // threads ≤ toQuery each thread finds one. Job and EnginePath are read before m_nextJob is
    // advanced.
    for (int i = 0; i < threads; ++i) {
        TSearchRunLink& link = *this;
        auto thread = std::make_unique<TMyThread>(link, m_settings);
        thread->ThreadIndex = i;
        thread->Keywords = m_keywords;
        thread->CaFile = CaFile;
        thread->Job = static_cast<int>(nextQueryJob());
        thread->EnginePath = m_queue[m_nextJob];
        startJob(static_cast<int>(m_nextJob++));
        bindHooks(thread.get());
        m_threads.push_back(std::move(thread));
    }
    // Every thread is built and bound before any starts, so m_threads.size() already holds the
    // full count that checkEnd compares m_ended against.
    for (auto& thread : m_threads)
        thread->start(ThreadPriorityFromSetting(m_settings.Priority));
    checkEnd(); // every engine rests: no thread to wait for
    return true;
}

// Runs on the owner thread. DrainUntil answers the threads' queued calls, including the Call()
// waits, without the event loop until every thread has posted its loop end. The Drain after wait()
// runs anything posted before that point, and only then is the channel freed.
void TSearchRun::endThreadsNow() {
    const int threads = static_cast<int>(m_threads.size());
    m_channel->DrainUntil([&] { return m_ended == threads; });
    for (auto& thread : m_threads)
        thread->wait();
    m_channel->Drain();
    m_threads.clear();
    m_channel.reset();
}

void TSearchRun::complete() {
    endThreadsNow();
    finish();
    emit Finished();
}

// Only the flag is set here: AddRecord then answers Stopped and no further engine is handed out.
// checkEnd asks the threads to terminate, and completion follows once each thread has posted its
// loop end.
void TSearchRun::Stop() {
    if (!m_running)
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopFlag = true;
    }
    checkEnd();
}

// Returns m_queue.size() when no engine that is not resting is left.
size_t TSearchRun::nextQueryJob() {
    while (m_nextJob < m_queue.size() && m_reports[m_nextJob].State == TEngineReport::TState::Resting)
        ++m_nextJob;
    return m_nextJob;
}

// Without a RestFile every engine is queried. A failed load is only logged. A resting engine is
// marked Finished with its rest line as its message, and it is not counted among the engines to
// query.
int TSearchRun::skipRestingEngines() {
    int toQuery = static_cast<int>(m_reports.size());
    if (RestFile.empty())
        return toQuery;
    TEngineRest rest(RestFile);
    std::string note;
    if (!rest.Load(&note) && Log)
        Log->Write('I', note);
    const QDateTime now = Now();
    for (TEngineReport& report : m_reports)
        if (const TEngineRestEntry* entry = rest.Resting(report.Name, now)) {
            report.State = TEngineReport::TState::Resting;
            report.Message = RestingLine(*entry, now);
            report.Finished = true;
            --toQuery;
        }
    return toQuery;
}

void TSearchRun::updateRests() {
    if (RestFile.empty())
        return;
    // Read again: another run (the desktop's or questrel-cli's) may have changed it meanwhile.
    TEngineRest rest(RestFile);
    std::string note;
    if (!rest.Load(&note) && Log)
        Log->Write('I', note);
    const QDateTime now = Now();
    bool changed = false;
    // An engine blocks on its first report in this run, or again whenever it has no current entry.
    // A second queue entry with the same name reuses the entry the first one made.
    std::set<std::string> blocked; // an engine queued twice is one block
    for (TEngineReport& report : m_reports) {
        const std::string reason =
            RestReason(report.State == TEngineReport::TState::Blocked, report.HttpStatus);
        // The reason is computed first but goes unused for stopped and resting engines, which say
        // nothing about a block.
        if (report.State == TEngineReport::TState::Cancelled ||
            report.State == TEngineReport::TState::Resting)
            continue;
        if (!reason.empty()) {
            const TEngineRestEntry* entry = rest.Resting(report.Name, now);
            if (blocked.insert(report.Name).second || !entry)
                entry = &rest.Blocked(report.Name, reason, now);
            report.RestLine = RestingLine(*entry, now);
            changed = true;
        } else if (EngineSucceeded(report.State) && rest.Entries().count(report.Name)) {
            rest.Succeeded(report.Name);
            changed = true;
        }
    }
    std::string error;
    if (changed && !rest.Save(&error) && Log)
        Log->Write('E', rest.Path() + ": the engine rests could not be saved: " + error);
}

// Adds one sample per report, so an engine queued twice gives two samples. Only the Error state
// gets an error kind. Old samples are pruned before saving.
void TSearchRun::recordHealth() {
    if (StatsFile.empty())
        return;
    TEngineHealth health(StatsFile);
    std::string note;
    if (!health.Load(&note) && Log)
        Log->Write('I', note);
    const QDateTime now = Now();
    for (const TEngineReport& report : m_reports) {
        // A stopped engine and a resting one say nothing of how the engine is.
        if (report.State == TEngineReport::TState::Cancelled ||
            report.State == TEngineReport::TState::Resting)
            continue;
        TEngineRunSample sample;
        sample.When = now;
        sample.Status = EngineStatusName(report.State);
        if (report.State == TEngineReport::TState::Error)
            sample.Kind = ErrorKind(report.Message, report.HttpStatus);
        sample.Ms = report.Ms;
        sample.Results = report.Results;
        health.Add(report.Name, sample, report.Message);
    }
    health.Prune(now);
    std::string error;
    if (!health.Save(&error) && Log)
        Log->Write('E', health.Path() + ": the engine statistics could not be saved: " + error);
}

void TSearchRun::startJob(int job) {
    TEngineReport& report = m_reports[static_cast<size_t>(job)];
    report.State = TEngineReport::TState::Running;
    report.Started = std::chrono::steady_clock::now();
}

// Each hook runs on the search thread, where it reads CurrentJob at the moment of the call. That
// job is captured by value before the work is posted, so the posted call still applies to the
// engine that caused it even after the thread has moved on. The panel index i is fixed per thread.
void TSearchRun::bindHooks(TMyThread* thread) {
    const int i = thread->ThreadIndex;
    TRunChannel* channel = m_channel.get();
    auto report = [this](int job) -> TEngineReport& { return m_reports[static_cast<size_t>(job)]; };

    thread->OnEngineInfo = [=, this](const std::string& url, const std::string& description) {
        const int job = thread->CurrentJob();
        channel->Post([=, this] {
            report(job).MainURL = url;
            notify(i, job, [&](TProgressPanelState& p) { return PanelEngineInfo(p, url, description); });
        });
    };
    thread->OnStatus = [=, this](const std::string& text) {
        const int job = thread->CurrentJob();
        channel->Post([=, this] {
            notify(i, job, [&](TProgressPanelState& p) { return PanelStatus(p, text); });
            // Only a Running engine takes status texts as its message. The no-results and
            // layout-changed texts also set its state, and the thread's closing notice is never
            // kept as a message.
            if (text != kMsgThreadClosed && report(job).State == TEngineReport::TState::Running) {
                report(job).Message = text;
                if (text == kNoResultsMessage)
                    report(job).State = TEngineReport::TState::NoResults;
                else if (text == kLayoutChangedMessage)
                    report(job).State = TEngineReport::TState::LayoutChanged;
            }
        });
    };
    thread->OnError = [=, this](const std::string& text) {
        const int job = thread->CurrentJob();
        channel->Post([=, this] {
            notify(i, job, [&](TProgressPanelState& p) { return PanelError(p, text); });
            // The error text decides the state: bot check gives Blocked, needs browser gives
            // NeedsBrowser, empty page gives Empty, and any other text gives Error.
            report(job).State = text == kBotCheckMessage       ? TEngineReport::TState::Blocked
                                : text == kNeedsBrowserMessage ? TEngineReport::TState::NeedsBrowser
                                : text == kEmptyPageMessage    ? TEngineReport::TState::Empty
                                                               : TEngineReport::TState::Error;
            report(job).Message = text;
        });
    };
    thread->OnStartDownload = [=, this](int64_t length) {
        const int job = thread->CurrentJob();
        channel->Post([=, this] {
            notify(i, job, [&](TProgressPanelState& p) { return PanelStartDownload(p, length); });
        });
    };
    thread->OnProgress = [=, this](int64_t bytes) {
        const int job = thread->CurrentJob();
        channel->Post(
            [=, this] { notify(i, job, [&](TProgressPanelState& p) { return PanelProgress(p, bytes); }); });
    };
    thread->OnResults = [=, this](int count) {
        const int job = thread->CurrentJob();
        channel->Post([=, this] {
            notify(i, job, [&](TProgressPanelState& p) { return PanelResults(p, count); });
            // The message becomes the panel's text, e.g. "3 results were found". OnCompleted later
            // replaces it with "Completed. 3 results were found".
            report(job).Message = m_panels[static_cast<size_t>(i)].StatusText;
        });
    };
    thread->OnCompleted = [=, this] {
        const int job = thread->CurrentJob();
        channel->Post([=, this] {
            notify(i, job, [&](TProgressPanelState& p) { return PanelCompleted(p); });
            report(job).Message = m_panels[static_cast<size_t>(i)].StatusText;
        });
    };
    thread->OnCancelled = [=, this] {
        const int job = thread->CurrentJob();
        channel->Post([=, this] {
            notify(i, job, [&](TProgressPanelState& p) { return PanelCancelled(p); });
            report(job).State = TEngineReport::TState::Cancelled;
            report(job).Message = kMsgCancelled;
        });
    };
    thread->OnAnswerStatus = [=](int code) {
        const int job = thread->CurrentJob();
        // The HTTP status is kept for RestReason in updateRests and for ErrorKind in recordHealth.
        channel->Post([=] { report(job).HttpStatus = code; });
    };
    // Each thread's loop end is counted by threadEnded; checkEnd completes the run when the count
    // reaches the number of threads.
    thread->OnLoopEnded = [=, this] { channel->Post([=, this] { threadEnded(i); }); };
}

void TSearchRun::notify(int threadIndex, int job,
                        const std::function<TProgressLogLine(TProgressPanelState&)>& apply) {
    TProgressPanelState& panel = m_panels[static_cast<size_t>(threadIndex)];
    // Until the engine's information is known its lines are named after its file, so that an
    // engine whose file cannot be read is not logged under the panel's previous engine.
    const std::string& path = m_reports[static_cast<size_t>(job)].Path;
    if (m_reports[static_cast<size_t>(job)].MainURL.empty() && panel.Name != path)
        panel.Name = path;
    writeLog(apply(panel));
    emit PanelChanged(threadIndex);
}

void TSearchRun::writeLog(const TProgressLogLine& line) {
    if (Log && line.Kind)
        Log->Write(line.Kind, line.Text);
}

// Called on a search thread. It waits while nextEngineHere runs on the owner thread. `job` goes in
// as the finished job and comes out as the next one. A true answer means no more work, and then
// path and job stay unchanged.
bool TSearchRun::NextEngine(int threadIndex, std::string& path, int& job) {
    struct TAnswer {
        bool last = true;
        std::string path;
        int job = 0;
    };
    const int finishedJob = job;
    const TAnswer answer = m_channel->Call<TAnswer>([&, this] {
        TAnswer a;
        a.job = finishedJob;
        a.last = nextEngineHere(threadIndex, a.path, a.job);
        return a;
    });
    if (!answer.last) {
        path = answer.path;
        job = answer.job;
    }
    return answer.last;
}

// Closes the finished job's report with its time. Once the run is stopped or the queue is spent,
// this thread is marked as told that no work is left, which checkEnd needs from every thread
// before shutting down.
bool TSearchRun::nextEngineHere(int threadIndex, std::string& path, int& job) {
    ++m_completed;
    TEngineReport& finished = m_reports[static_cast<size_t>(job)];
    finished.Ms = MsSince(finished.Started);
    finished.Finished = true;
    emit EngineFinished(job);
    bool stopped;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        stopped = m_stopFlag;
    }
    // A stopped run hands out nothing more: the thread would not query it anyway.
    if (!stopped && nextQueryJob() < m_queue.size()) {
        job = static_cast<int>(m_nextJob);
        path = m_queue[m_nextJob];
        startJob(static_cast<int>(m_nextJob++));
        return false;
    }
    m_toldEmpty[static_cast<size_t>(threadIndex)] = true;
    checkEnd();
    return true;
}

// Runs on a search thread; the record is moved into the call and handled on the owner thread.
TSearchRunLink::TAddResult TSearchRun::AddRecord(int, int job, TEntryRec record) {
    return m_channel->Call<TAddResult>(
        [this, job, record = std::move(record)]() mutable { return addRecordHere(job, std::move(record)); });
}

// The checks run in order: stop, merge, overall limit, share. A merge adds an engine to a page the
// run already holds. It counts in that engine's Results but not in m_resultCounter, so it passes
// even at the limit.
TSearchRunLink::TAddResult TSearchRun::addRecordHere(int job, TEntryRec record) {
    TSessionNode* merged = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stopFlag)
            return TAddResult::Stopped;
        // A page the run holds already takes no room: it only gains an engine.
        const bool newPage = !mergeLocked(job, record, merged);
        // Adding and counting are one step here: two threads just below the limit must not both add.
        if (newPage && m_resultCounter + 1 > m_settings.MaxResults) {
            m_reports[static_cast<size_t>(job)].CutShort = true;
            return TAddResult::LimitReached;
        }
        if (newPage && !withinLimit(job)) {
            // Beyond its share while other engines may still need theirs: kept for the room
            // that is left when the run ends.
            m_deferred[static_cast<size_t>(job)].push_back(std::move(record));
            return TAddResult::Added;
        }
    }
    if (merged) {
        ++m_reports[static_cast<size_t>(job)].Results;
        emit RecordChanged(m_folder, merged);
        return TAddResult::Added;
    }
    placeRecord(job, std::move(record));
    return TAddResult::Added;
}

// Merging is tried again because a deferred record may match a page placed after it was held back.
// A new page gets its key mapped to the node, a run record for MergeScores, and one step of the
// counter.
void TSearchRun::placeRecord(int job, TEntryRec record) {
    TSessionNode* node = nullptr;
    bool merged = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        merged = mergeLocked(job, record, node);
        if (!merged) {
            std::string key = PageKey(record.Link);
            const int32_t score = record.Score;
            node = m_tree.AddItem(m_folder, std::move(record));
            m_pages.emplace(std::move(key), node);
            m_runRecords.push_back({node, job, score});
            ++m_resultCounter;
        }
    }
    ++m_reports[static_cast<size_t>(job)].Results;
    if (merged)
        emit RecordChanged(m_folder, node);
    else
        emit RecordAdded(m_folder, node);
}

// The caller holds m_lock. A page whose node has no record is not merged into, and the record then
// counts as new.
bool TSearchRun::mergeLocked(int job, const TEntryRec& record, TSessionNode*& node) {
    const auto page = m_pages.find(PageKey(record.Link));
    if (page == m_pages.end() || !page->second->Record())
        return false;
    node = page->second;
    MergeResultInto(*node->Record(), record);
    m_runRecords.push_back({node, job, record.Score});
    return true;
}

// Example: job 0 holds 3 deferred records, job 1 holds 1, and 3 places are left. Round one places
// one from each job, round two places job 0's second, and job 0 is left with one and is cut short.
// A stopped run places nothing and marks no engine.
void TSearchRun::placeDeferred(bool stopped) {
    // The room the limit leaves goes round the engines in queue order, one result at a time,
    // each engine's in page order; what does not fit was cut short by the limit.
    bool placed = !stopped;
    while (placed && ResultCounter() < m_settings.MaxResults) {
        placed = false;
        for (size_t job = 0; job < m_deferred.size() && ResultCounter() < m_settings.MaxResults; ++job) {
            if (m_deferred[job].empty())
                continue;
            placeRecord(static_cast<int>(job), std::move(m_deferred[job].front()));
            m_deferred[job].pop_front();
            placed = true;
        }
    }
    for (size_t job = 0; job < m_deferred.size(); ++job)
        if (!m_deferred[job].empty() && !stopped)
            m_reports[job].CutShort = true;
    m_deferred.clear();
}

// Called with m_lock held. Example: limit 10 with shares 5,5. Engine A's sixth result finds
// committed = 5 + max(0, 5) = 10, and since 10 + 1 > 10 it is deferred. Once B finishes with 2,
// committed is 5 + 2 = 7, so A may take up to 10.
bool TSearchRun::withinLimit(int job) const {
    if (m_resultCounter + 1 > m_settings.MaxResults)
        return false;
    // Every engine is sure of its share, whenever it answers; beyond it an engine takes at once
    // only what no other engine may still need, so that a limit below engines x ResultsPerEngine
    // does not go to whichever engines answer first.
    if (m_reports[static_cast<size_t>(job)].Results < m_shares[static_cast<size_t>(job)])
        return true;
    int64_t committed = 0;
    for (size_t k = 0; k < m_reports.size(); ++k) {
        const TEngineReport& r = m_reports[k];
        committed += r.Finished ? r.Results : std::max(r.Results, m_shares[k]);
    }
    return committed + 1 <= m_settings.MaxResults;
}

int TSearchRun::RunResultCount() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_resultCounter;
}

void TSearchRun::threadEnded(int) {
    ++m_ended;
    checkEnd();
}

// Shuts down once the run is stopped, or once every thread has been told no work is left and every
// engine has completed. Completion is queued only when every thread's loop has ended, and
// m_completing keeps it from being queued twice.
void TSearchRun::checkEnd() {
    if (!m_running || m_completing)
        return;
    bool stopped;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        stopped = m_stopFlag;
    }
    const bool allTold = std::all_of(m_toldEmpty.begin(), m_toldEmpty.end(), [](bool b) { return b; });
    if (!m_shuttingDown && (stopped || (allTold && m_completed >= static_cast<int>(m_queue.size()))))
        shutDown();
    if (m_ended == static_cast<int>(m_threads.size())) {
        // Not from inside the channel's own hand-over, which complete() frees.
        m_completing = true;
        QMetaObject::invokeMethod(this, &TSearchRun::complete, Qt::QueuedConnection);
    }
}

void TSearchRun::shutDown() {
    m_shuttingDown = true;
    for (auto& thread : m_threads)
        thread->RequestTermination();
}

// The order matters. Engines still Running or Pending become Cancelled, and a finished Running
// engine becomes Ok; states set by the hooks, such as NoResults, stay. The deferred results are
// placed before the rests, the health and the log read the counts. m_running is cleared last.
void TSearchRun::finish() {
    const bool stopped = WasStopped();
    for (TEngineReport& report : m_reports) {
        const bool unfinished = !report.Finished && (report.State == TEngineReport::TState::Running ||
                                                     report.State == TEngineReport::TState::Pending);
        if (unfinished) {
            report.State = TEngineReport::TState::Cancelled;
            report.Message = "Stopped before the engine finished";
        } else if (report.State == TEngineReport::TState::Running) {
            report.State = TEngineReport::TState::Ok;
        }
    }
    placeDeferred(stopped);
    updateRests();
    recordHealth();
    writeEndOfRunLines();
    MergeScores(m_runRecords);
    m_runRecords.clear();
    m_pages.clear();
    m_running = false;
}

// Both steps are asked only when the run found results and the folder actually holds children.
TAfterSearch AfterSearchSteps(const TFinderOpts& settings, int results, const TSessionNode* folder) {
    const bool added = results > 0 && folder && folder->ChildCount() > 0;
    return {added && settings.AutoDeleteDup, added && settings.AutoValidate};
}

TSearchOutcome TSearchRun::Outcome() const {
    return SearchOutcome(m_reports, ResultCounter(), m_settings.MaxResults, WasStopped());
}

// Every report that neither succeeded nor was cancelled is written with 'E', a resting engine
// included.
void TSearchRun::writeEndOfRunLines() {
    if (!Log)
        return;
    for (const TEngineReport& report : m_reports) {
        const bool failed =
            !EngineSucceeded(report.State) && report.State != TEngineReport::TState::Cancelled;
        Log->Write(failed ? 'E' : 'I', EngineEndLine(report));
    }
    const std::string limit = ResultLimitLine(Outcome());
    if (!limit.empty())
        Log->Write('I', limit);
}

// Example: a page scored 30 and 50 by queue position 0 and 40 by position 2 gives {0:50, 2:40}, so
// each of its records gets 90. The key is the queue position, so an engine file queued twice
// counts twice.
void MergeScores(const std::vector<TRunRecord>& records) {
    // Engines that agree on a page rank it above any one engine's position: each engine counts
    // once, with its best score for the page.
    std::map<std::string, std::map<int, int32_t>> byPage; // page key -> engine's queue position -> score
    for (const TRunRecord& r : records)
        if (const TEntryRec* rec = r.node->Record()) {
            int32_t& best = byPage[PageKey(rec->Link)][r.engine];
            best = std::max(best, r.score);
        }
    for (const TRunRecord& r : records)
        if (TEntryRec* rec = r.node->Record()) {
            int32_t sum = 0;
            for (const auto& [engine, score] : byPage[PageKey(rec->Link)])
                sum += score;
            rec->Score = sum;
        }
}
