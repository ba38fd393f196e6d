// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/maintenance/ValidationRun.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unordered_map>

#include "core/search/RunChannel.h"

namespace {
// Only a failed stat gives a verdict other than the default Bad. Anything stat can see, a folder
// included, is Good, and only a regular file reports its size; other kinds report 0.
TLinkCheck CheckLocalFile(const std::string& path) {
    // The path's bytes as they are: a name that is not UTF-8 must find its file too.
    TLinkCheck check;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        check.Verdict = TLinkVerdict::Good;
        check.DocSize = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
    } else {
        // ENOENT and ENOTDIR share one message, since both mean a part of the path is missing. Any
        // other error keeps the system's own text.
        check.Error = errno == ENOENT || errno == ENOTDIR ? "No such file" : std::strerror(errno);
    }
    return check;
}
} // namespace

TValidationRun::TValidationRun(QObject* parent) : QObject(parent) {}

// Only a run still going has workers and a channel to end. After complete() there is nothing left
// to do.
TValidationRun::~TValidationRun() {
    if (!m_running)
        return;
    disconnect(); // the receivers may be going too
    // Cancel comes before the wait so the aborts end the checks under way. endWorkersNow then
    // waits only for the workers to notice and post their end, not for whole checks.
    Cancel();
    endWorkersNow();
}

bool TValidationRun::Start(std::vector<TLinkJob> jobs) {
    if (m_running)
        return false;
    m_running = true;
    m_cancel.store(false, std::memory_order_release);
    m_jobs = std::move(jobs);
    // There is one empty slot per job, and deliver fills slot `job`, so results arriving in any
    // order keep their place.
    m_results.clear();
    m_results.resize(m_jobs.size());
    m_nextReport = 0;

    // One queue per host, in order of first appearance; local files and links that make no
    // traffic share one queue without a limit.
    m_hosts.clear();
    // Example: jobs [a.org/x, a local file, a.org/y, b.org/z] give the queues a.org {0,2}, "" {1}
    // (unlimited) and b.org {3}.
    std::unordered_map<std::string, size_t> hostIndex;
    for (size_t i = 0; i < m_jobs.size(); ++i) {
        const TLinkJob& job = m_jobs[i];
        const std::string host = job.LocalFile ? std::string() : LinkHost(job.Link);
        auto [it, added] = hostIndex.emplace(host, m_hosts.size());
        if (added) {
            m_hosts.emplace_back();
            m_hosts.back().limited = !host.empty();
        }
        m_hosts[it->second].jobs.push_back(static_cast<int>(i));
    }
    m_left = m_jobs.size();

    // Example: 3 jobs with MaxConnects 4 start 3 workers, and a MaxConnects of 0 or less still
    // counts as 1. No jobs give 0 workers.
    m_workers =
        static_cast<int>(std::min<size_t>(m_jobs.size(), static_cast<size_t>(std::max(1, MaxConnects))));
    m_ended = 0;
    m_channel = std::make_unique<TRunChannel>();
    m_gate = std::make_unique<THostGate>(kPerHost);
    m_threads.reserve(static_cast<size_t>(m_workers));
    for (int i = 0; i < m_workers; ++i)
        m_threads.emplace_back([this] { work(); });
    // With no workers, no workerEnded ever arrives, so complete is queued here instead. Because it
    // is queued, Finished reaches the caller after Start has returned, never inside it.
    if (m_workers == 0)
        QMetaObject::invokeMethod(this, &TValidationRun::complete, Qt::QueuedConnection);
    return true;
}

void TValidationRun::endWorkersNow() {
    // Each worker's last act is posting workerEnded. Once m_ended equals m_workers, no worker has
    // a check left, so join does not wait on one.
    m_channel->DrainUntil([this] { return m_ended == m_workers; });
    for (std::thread& t : m_threads)
        t.join();
    m_threads.clear();
    m_channel->Drain();
    m_channel.reset();
}

void TValidationRun::complete() {
    endWorkersNow();
    // With skipGaps true, jobs that never got a result (aborted, or never taken after a cancel) no
    // longer hold back the results after them.
    reportInOrder(true);
    // This is cleared before the signal, so a receiver of Finished sees IsRunning() false and may
    // call Start again.
    m_running = false;
    emit Finished();
}

void TValidationRun::Cancel() {
    // work() registers and tests the flag under this same mutex. So a worker starting now is
    // either aborted here or sees the flag itself.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancel.store(true, std::memory_order_release);
    for (TURLValidator* validator : m_validators)
        validator->Abort();
    // Wakes the workers waiting for a free host so they see the flag and leave.
    m_wake.notify_all();
}

// Takes the lowest job index among queues that have work and, for a limited host, fewer than
// kPerHost checks in flight. Example: jobs a(0), a(1), a(2), b(3) with host a at 2 in flight
// returns 3. `queue` is set only when a job is found.
int TValidationRun::takeJob(THostQueue*& queue) {
    int best = -1;
    for (THostQueue& host : m_hosts) {
        if (host.jobs.empty() || (host.limited && host.inFlight >= kPerHost))
            continue;
        if (best < 0 || host.jobs.front() < best) {
            best = host.jobs.front();
            queue = &host;
        }
    }
    if (best >= 0) {
        queue->jobs.pop_front();
        ++queue->inFlight;
        --m_left;
    }
    return best;
}

void TValidationRun::work() {
    // The validator lives on this worker's stack; m_validators only points to it. That is why the
    // pointer is erased before work() returns.
    TURLValidator validator(Options);
    validator.SetHostGate(m_gate.get());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_validators.push_back(&validator);
        if (WasCancelled())
            validator.Abort();
    }
    for (;;) {
        THostQueue* queue = nullptr;
        int job = -1;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Waits while every job left belongs to a host that is busy with two checks.
            m_wake.wait(lock, [&] {
                // A cancel, or no job left to take, ends the wait with job still -1, and that
                // breaks the loop. Jobs still in flight on other workers do not keep this one.
                if (WasCancelled() || m_left == 0)
                    return true;
                job = takeJob(queue);
                return job >= 0;
            });
            if (job < 0)
                break;
        }
        const TLinkJob& link = m_jobs[static_cast<size_t>(job)];
        // The check runs without m_mutex, so other workers keep taking jobs and Cancel can abort
        // this check meanwhile.
        TLinkCheck check = link.LocalFile ? CheckLocalFile(link.Link) : validator.Check(link.Link);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // `queue` still points into m_hosts, which is not resized during a run. Freeing the
            // place lets waiters blocked on this host try again.
            --queue->inFlight;
            m_wake.notify_all();
        }
        // A check cut short by a cancel tells nothing about the link.
        if (!check.Aborted)
            m_channel->Post(
                [this, job, check = std::move(check)]() mutable { deliver(job, std::move(check)); });
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_validators.erase(std::find(m_validators.begin(), m_validators.end(), &validator));
    }
    m_channel->Post([this] { workerEnded(); });
}

void TValidationRun::deliver(int job, TLinkCheck check) {
    // deliver runs on the run's thread through the channel, so m_results and m_nextReport need no
    // lock.
    m_results[static_cast<size_t>(job)] = std::make_unique<TLinkCheck>(std::move(check));
    reportInOrder(false);
}

// Example: results for 0 and 2 are in and 1 is missing. A delivery reports 0 and stops; complete()
// later reports 2, stepping over 1.
void TValidationRun::reportInOrder(bool skipGaps) {
    while (m_nextReport < m_results.size()) {
        std::unique_ptr<TLinkCheck>& result = m_results[m_nextReport];
        if (!result && !skipGaps)
            return;
        if (result) {
            // The result is moved out and its slot emptied before the signal, so each job is
            // reported at most once.
            const TLinkCheck check = std::move(*result);
            result.reset();
            emit LinkChecked(static_cast<int>(m_nextReport), check);
        }
        ++m_nextReport;
    }
}

void TValidationRun::workerEnded() {
    ++m_ended;
    // Not from inside the channel's own hand-over, which complete() frees.
    if (m_ended == m_workers)
        QMetaObject::invokeMethod(this, &TValidationRun::complete, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- applying results

std::string TValidationCounts::LogLine() const {
    // Example: Good 5, Bad 2, Changed 1 gives "5 good, 2 bad links, 1 links locations changed",
    // and the two tails are added only when they apply.
    std::string line = std::to_string(Good) + " good, " + std::to_string(Bad) + " bad links, " +
                       std::to_string(Changed) + " links locations changed";
    if (NotChecked > 0)
        line += ", " + std::to_string(NotChecked) + " links not checked";
    if (Cancelled)
        line += "; cancelled, " + std::to_string(Left) + " links left";
    return line;
}

void ApplyLinkCheck(TEntryRec& record, const TLinkCheck& check, TValidationCounts& counts) {
    switch (check.Verdict) {
    case TLinkVerdict::Good:
        record.Status = lsReachable;
        // The size is clamped to the record's int32 range: -1 (no size announced) stays -1, and
        // 5000000000 becomes INT32_MAX.
        record.DocSize = static_cast<int32_t>(std::clamp<int64_t>(check.DocSize, -1, INT32_MAX));
        // A redirection with an empty address keeps the old link and is not counted as changed.
        if (check.LocationChanged && !check.NewLocation.empty()) {
            record.Link = check.NewLocation;
            ++counts.Changed;
        }
        ++counts.Good;
        break;
    case TLinkVerdict::Bad:
        record.Status = lsUnreachable;
        ++counts.Bad;
        break;
    // The record's status and size stay as they were.
    case TLinkVerdict::NotChecked:
        ++counts.NotChecked;
        break;
    }
}

// Only each folder's direct children that carry a record become jobs, in folder order and then
// child order. Job i belongs to m_records[i], and subfolders are not entered.
TSessionVerdicts::TSessionVerdicts(const std::vector<TSessionNode*>& folders) {
    for (TSessionNode* folder : folders) {
        for (int i = 0; i < folder->ChildCount(); ++i) {
            TSessionNode* node = folder->Child(i);
            if (const TEntryRec* r = node->Record()) {
                m_jobs.push_back({r->Link, r->LocalFile});
                m_records.push_back(node);
            }
        }
    }
}

void TSessionVerdicts::RunCancelled(size_t reported) {
    m_counts.Cancelled = true;
    // min() keeps Left from going below 0. Example: 10 jobs with 4 reported leave 6.
    m_counts.Left = static_cast<int>(m_jobs.size() - std::min(reported, m_jobs.size()));
}

TSessionNode* TSessionVerdicts::Apply(int job, const TLinkCheck& check) {
    // at() throws std::out_of_range for a job outside the list.
    TSessionNode* node = m_records.at(static_cast<size_t>(job));
    ApplyLinkCheck(*node->Record(), check, m_counts);
    return node;
}

// ---------------------------------------------------------------- purge

namespace {
// Walks the children by index. An unreachable record is deleted and i stays put; any other child
// is searched in turn and i moves on.
void DeleteUnreachableBelow(TSessionTree& tree, TSessionNode* node) {
    for (int i = 0; i < node->ChildCount();) {
        TSessionNode* child = node->Child(i);
        const TEntryRec* r = child->Record();
        if (r && r->Status == lsUnreachable) {
            tree.DeleteItem(child); // the next node moves up into index i
            continue;
        }
        DeleteUnreachableBelow(tree, child);
        ++i;
    }
}
} // namespace

int DeleteUnreachableRecords(TSessionTree& tree) {
    if (tree.Count() <= 2)
        return 0;
    const int before = tree.Count();
    for (int f = 0; f < tree.FolderCount(); ++f)
        DeleteUnreachableBelow(tree, tree.Root()->Child(f));
    // The difference of the counts includes every node DeleteItem took away.
    return before - tree.Count();
}

std::string PurgeLogLine(int deleted) {
    return std::to_string(deleted) + " records with unreachable links were purged";
}
