// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TLocalSearchRun: the local file search of a run. It searches the chosen drives one after the
// other with a threaded find-file object configured from the settings, turns each hit into a
// record of the run's folder, applies the per-drive and total limits and writes the log lines.
// It waits for each drive in a local event loop that the drive's end (or a stop) quits.

#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "core/maintenance/FindFileUnit.h"
#include "core/session/SessionTree.h"
#include "core/shell/finderOptsUnit.h"

class QEventLoop;
class TLogFile;

class TLocalSearchRun : public QObject {
    Q_OBJECT
public:
    explicit TLocalSearchRun(TSessionTree& tree, QObject* parent = nullptr);
    ~TLocalSearchRun() override;

    // Searches `drives` (root folders) in order and adds the hits under `folder`. Returns when the
    // run is over; false when the keywords were refused (Error tells why; no drive was searched).
    bool Run(const TFinderOpts& settings, const std::string& keywords, const std::vector<std::string>& drives,
             TSessionNode* folder);
    // The stop request: the wait ends, the worker is stopped, the records added so far stay.
    void Stop();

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

private:
    void found(const std::string& folder, const TFoundFile& entry);
    void driveDone();
    void writeLog(const std::string& text);

    TSessionTree& m_tree;
    TFinderOpts m_settings;
    TSessionNode* m_folder = nullptr;
    std::string m_drive;
    int m_driveCount = 0;
    int m_total = 0;
    bool m_driveDone = false;
    bool m_stopRequest = false;
    QEventLoop* m_wait = nullptr;
};
