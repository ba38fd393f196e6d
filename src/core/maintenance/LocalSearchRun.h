// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TLocalSearchRun: the local file search of a run. It searches the chosen drives one after the
// other with a threaded find-file object configured from the settings, turns each hit into a
// record of the run's folder, applies the per-drive and total limits and writes the log lines.
// It starts and returns; each drive's end starts the next from the event loop, and Finished ends
// the run.

#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/maintenance/FindFileUnit.h"
#include "core/session/SessionTree.h"
#include "core/shell/finderOptsUnit.h"

class TLogFile;

class TLocalSearchRun : public QObject {
    Q_OBJECT
public:
    explicit TLocalSearchRun(TSessionTree& tree, QObject* parent = nullptr);
    // A run still going on ends its worker; nothing more is added or told.
    ~TLocalSearchRun() override;

    // Starts searching `drives` (root folders) in order, adding the hits under `folder`, and
    // returns; Finished comes when the run is over. False when the keywords were refused (Error
    // tells why; no drive was searched, no Finished comes) or a run is going on. A drive refused
    // later ends the run with Error set.
    bool Start(const TFinderOpts& settings, const std::string& keywords,
               const std::vector<std::string>& drives, TSessionNode* folder);
    // The stop request: the worker is stopped, the records added so far stay, Finished follows.
    void Stop();

    bool IsRunning() const { return m_running; }
    bool WasStopped() const { return m_stopRequest; }
    int Total() const { return m_total; }
    std::optional<EFindFileError> Error;

    // The record a hit becomes; `count` is the drive's number of records before it.
    static TEntryRec MakeRecord(const std::string& folder, const TFoundFile& entry, const std::string& drive,
                                bool nameMode, int count, int maxPerDrive);

    TLogFile* Log = nullptr;
    // Drives are mounted volumes: their search stays on the volume. The command line searches
    // folders and lets the search follow the folders mounted below them.
    bool OneFileSystem = true;
    // The charset of older text files in the interface language ("windows-1251"): a file that
    // is not UTF-8 is read in it. Empty: UTF-8 only.
    std::string LegacyCharset;

signals:
    void FolderChanged(const std::string& folder); // "Search in: " the folder
    void ProgressStep();
    void RecordAdded(TSessionNode* folder, TSessionNode* record);
    // The run is over; IsRunning() is false from here on.
    void Finished();

private:
    void found(const std::string& folder, const TFoundFile& entry);
    void driveDone();
    // Queues step() once.
    void scheduleStep();
    // Closes the drive that ended (its log line, the total limit) and starts the next, or ends the run.
    void step();
    void startDrive(const std::string& drive);
    void end();
    void writeLog(const std::string& text);

    TSessionTree& m_tree;
    TFinderOpts m_settings;
    TSessionNode* m_folder = nullptr;
    std::unique_ptr<TFindFile> m_find;
    std::vector<std::string> m_drives;
    size_t m_nextDrive = 0;
    std::string m_drive;
    int m_driveCount = 0;
    int m_total = 0;
    bool m_driveDone = false;
    bool m_stopRequest = false;
    bool m_running = false;
    bool m_driveStarted = false; // a drive is searched and its end not yet handled
    bool m_stepQueued = false;
};
