// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TValidationRun: checks a list of links with a small pool of worker threads, each with its own
// validator: at most MaxConnects checks at once and at most two per host, taken in list order as
// far as those limits allow. The results are handed to the run's own thread and reported there in
// list order by its event loop; Finished ends the run. Cancel() aborts the checks under way at
// once; the results already in are still reported.
//
// Beside it: applying a run's results to the session, the counters and log line of a run, and the
// purge of unreachable records.

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/maintenance/URLValidator.h"
#include "core/session/SessionTree.h"

class TRunChannel;

struct TLinkJob {
    std::string Link;       // a URL, or the full path of a local file
    bool LocalFile = false; // checked on disk, without traffic
};

class TValidationRun : public QObject {
    Q_OBJECT
public:
    explicit TValidationRun(QObject* parent = nullptr);
    // A run still going on is cancelled and its workers are waited for; nothing more is reported.
    ~TValidationRun() override;

    TValidatorOptions Options;
    int MaxConnects = 4;
    static constexpr int kPerHost = 2;

    // Starts checking the jobs and returns. Finished comes when every one is reported, or after
    // Cancel() once every worker has ended. False when the run is already going on.
    bool Start(std::vector<TLinkJob> jobs);
    // Any thread: checks under way end at once, no new ones start.
    void Cancel();
    bool WasCancelled() const { return m_cancel.load(std::memory_order_acquire); }
    bool IsRunning() const { return m_running; }

signals:
    // On the run's thread, in job order; after a cancel, only the jobs that were checked.
    void LinkChecked(int job, const TLinkCheck& check);
    // The run is over; IsRunning() is false from here on.
    void Finished();

private:
    struct THostQueue {
        std::deque<int> jobs;
        int inFlight = 0;
        bool limited = true; // local files and links without traffic have no host to spare
    };
    void work();
    // Under m_mutex: the next job a worker may take (-1: none now) and its host queue.
    int takeJob(THostQueue*& queue);
    void deliver(int job, TLinkCheck check);
    void reportInOrder(bool skipGaps);
    void workerEnded();
    // Joins the ended workers, reports what is left and signals Finished.
    void complete();
    // Takes the workers' hand-overs without an event loop until each has ended, and joins them.
    void endWorkersNow();

    std::vector<TLinkJob> m_jobs;
    std::vector<std::unique_ptr<TLinkCheck>> m_results; // arrived, not yet reported
    size_t m_nextReport = 0;
    bool m_running = false;

    std::mutex m_mutex; // guards the queues, m_left and m_validators
    std::condition_variable m_wake;
    std::vector<THostQueue> m_hosts;
    size_t m_left = 0; // jobs not taken yet
    std::vector<TURLValidator*> m_validators;
    std::atomic<bool> m_cancel{false};

    int m_workers = 0;
    int m_ended = 0;
    std::unique_ptr<TRunChannel> m_channel;
    std::unique_ptr<THostGate> m_gate; // connections per host, redirections included
    std::vector<std::thread> m_threads;
};

// How a run went: the counters of its log line.
struct TValidationCounts {
    int Good = 0;
    int Bad = 0;
    int Changed = 0;    // good links that moved to a new address
    int NotChecked = 0; // servers that asked to be left alone
    int Left = 0;       // links a cancelled run never reached
    bool Cancelled = false;
    std::string LogLine() const;
};

// Applies a check to the record it was made for and counts it: a good link is reachable, takes the
// size learned and, when it moved, its new address; a bad one is unreachable; a link not checked
// keeps its state.
void ApplyLinkCheck(TEntryRec& record, const TLinkCheck& check, TValidationCounts& counts);

// The validation of some folders of a session: the links to check (the folders' direct records,
// in order) and what each check does to its record. The windows and the command line both apply
// a run's verdicts through it.
class TSessionVerdicts {
public:
    explicit TSessionVerdicts(const std::vector<TSessionNode*>& folders);
    const std::vector<TLinkJob>& Jobs() const { return m_jobs; }
    // Applies the check of job `job` (ApplyLinkCheck) and returns the record's node.
    TSessionNode* Apply(int job, const TLinkCheck& check);
    const TValidationCounts& Counts() const { return m_counts; }
    // The run was cancelled: the links it never reported are counted as left.
    void RunCancelled(size_t reported);
    // A link was found good or bad: statuses, sizes or addresses of the session changed.
    bool SessionChanged() const { return m_counts.Good + m_counts.Bad > 0; }

private:
    std::vector<TLinkJob> m_jobs;
    std::vector<TSessionNode*> m_records; // the node of each job
    TValidationCounts m_counts;
};

// Deletes every record below a folder whose link is unreachable, parked or not, with the tree's own
// DeleteItem. Nothing happens on a tree of two nodes or fewer. Returns how many nodes went.
int DeleteUnreachableRecords(TSessionTree& tree);
// The log line of a purge.
std::string PurgeLogLine(int deleted);
