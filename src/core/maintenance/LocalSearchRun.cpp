// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/maintenance/LocalSearchRun.h"

#include <QLocale>
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/search/ThreadUnit.h"
#include "core/shell/DateUtil.h"
#include "core/shell/LogUnit.h"
#include "core/shell/SafeText.h"
#include "core/shell/TextCodec.h"
#include "core/shell/finder_utils.h"

namespace {
// An empty folder becomes "/", so "" and "/home" give the roots "/" and "/home/".
std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// Compares the ending case-insensitively in ASCII: "Index.HTML" and "a.htm" count, "a.xhtml" does
// not.
bool IsHtmlFile(const std::string& name) {
    const std::string lower = ToLowerAscii(name);
    auto endsWith = [&](const char* ext) {
        const std::string e(ext);
        return lower.size() >= e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0;
    };
    return endsWith(".htm") || endsWith(".html");
}
} // namespace

TLocalSearchRun::TLocalSearchRun(TSessionTree& tree, QObject* parent) : QObject(parent), m_tree(tree) {}

TLocalSearchRun::~TLocalSearchRun() {
    disconnect(); // the receivers may be going too
    m_find.reset();
}

TEntryRec TLocalSearchRun::MakeRecord(const std::string& folder, const TFoundFile& entry,
                                      const std::string& drive, bool nameMode, int count, int maxPerDrive) {
    TEntryRec r;
    // The link names the file exactly; the texts shown lose any control characters.
    r.Title = StripControlChars(entry.Name);
    // Joining with "/" would double the slash at the root, so folder "/" and name "a.txt" give
    // "/a.txt".
    r.Link = folder == "/" ? "/" + entry.Name : folder + "/" + entry.Name;
    r.Source = WithSlash(drive);
    r.Date = DayNumberFromDateTime(entry.LastWrite);
    // The score falls with the hit's place on the drive. With maxPerDrive 10, count 0 gives
    // ceil(10 × 11) = 110, capped to 99; count 5 gives 60 and count 9 gives 20. A limit below 1 is
    // taken as 1.
    const int perDrive = std::max(maxPerDrive, 1);
    r.Score = std::min(
        99, static_cast<int>(std::ceil(100.0 / perDrive * (static_cast<double>(perDrive) - count + 1))));
    // A size above INT32_MAX is stored as INT32_MAX, and a negative size as 0.
    r.DocSize = static_cast<int32_t>(std::clamp<int64_t>(entry.Size, 0, INT32_MAX));
    r.Status = lsNew;
    r.LocalFile = true;
    // A file name search describes the hit by name, size and last write time in the locale's short
    // format, joined by CRLF. A content search shows the matched context, stripped of tags for
    // HTML files.
    if (nameMode) {
        r.Description = r.Title + "\r\n" + FormatSize(r.DocSize) + "\r\n" +
                        QStringToBytes(QLocale().toString(entry.LastWrite, QLocale::ShortFormat));
    } else {
        r.Description = StripControlChars(IsHtmlFile(entry.Name) ? StripTags(entry.Context) : entry.Context);
    }
    return r;
}

bool TLocalSearchRun::Start(const TFinderOpts& settings, const std::string& keywords,
                            const std::vector<std::string>& drives, TSessionNode* folder) {
    if (m_running)
        return false;
    m_settings = settings;
    m_folder = folder;
    m_total = 0;
    m_stopRequest = false;
    Error.reset();

    // Each run gets a new find object with fresh connections; the one from an earlier run was
    // destroyed by end().
    m_find = std::make_unique<TFindFile>();
    TFindFile& find = *m_find;
    connect(&find, &TFindFile::Found, this, &TLocalSearchRun::found);
    connect(&find, &TFindFile::FolderChange, this, &TLocalSearchRun::FolderChanged);
    connect(&find, &TFindFile::SearchFinish, this, &TLocalSearchRun::driveDone);
    find.Threaded = true;
    find.SetPriority(ThreadPriorityFromSetting(settings.Priority));
    find.SubFolders = settings.LocSearch_IncSubDirs;
    // The options all start on and only add to the default, which holds all four already.
    find.Attributes = kAllFileAttributes;
    find.AnyWord = settings.OrEnabled;
    find.CaseInsensitive = settings.CaseInsensetive;
    find.OneFileSystem = OneFileSystem;
    // Hidden files are the ones whose names begin with ".": the option lets the search see them.
    find.ListHidden = settings.LocSearch_Hidden;
    find.LegacyCharset = LegacyCharset;
    try {
        // A keyword without a dot becomes a mask on any extension: "report" searches "report.*",
        // while "a.txt" stays as it is. A refusal here ends Start before any step is queued.
        if (settings.LocSearch_SearchFilename)
            find.SetFilename(keywords.find('.') == std::string::npos ? keywords + ".*" : keywords);
        else
            find.ContainingText = keywords;
    } catch (const EFindFileError& e) {
        Error = e;
        m_find.reset();
        m_folder = nullptr;
        return false;
    }
    m_drives = drives;
    m_nextDrive = 0;
    m_driveStarted = false;
    m_running = true;
    scheduleStep();
    return true;
}

void TLocalSearchRun::Stop() {
    // Repeated Stop calls queue at most one step, which stops the worker and ends the run.
    m_stopRequest = true;
    if (m_running)
        scheduleStep();
}

// step may destroy the find object in end(). Queuing it lets it run from the event loop after the
// handler that asked for it has returned, and m_stepQueued folds several requests into one call.
void TLocalSearchRun::scheduleStep() {
    if (m_stepQueued)
        return;
    m_stepQueued = true;
    QMetaObject::invokeMethod(this, &TLocalSearchRun::step, Qt::QueuedConnection);
}

void TLocalSearchRun::step() {
    m_stepQueued = false;
    if (!m_running)
        return;
    if (m_driveStarted) {
        m_driveStarted = false; // the worker's end told by Stop() is no new end
        m_find->Stop();
        if (m_stopRequest)
            return end();
        // The total limit is checked only between drives, so a run can pass MaxLResults by up to
        // one drive's records: with 100 in total and 80 per drive, two drives give 160.
        writeLog(std::to_string(m_driveCount) + " files found on disk");
        m_total += m_driveCount;
        if (m_total >= m_settings.MaxLResults) {
            m_stopRequest = true;
            writeLog("Local search completed with " + std::to_string(m_total) + " files found");
            return end();
        }
    }
    if (m_stopRequest || m_nextDrive >= m_drives.size())
        return end();
    try {
        // A drive the find object refuses ends the run with Error set; the records of earlier
        // drives stay.
        startDrive(m_drives[m_nextDrive++]);
    } catch (const EFindFileError& e) {
        Error = e;
        end();
    }
}

void TLocalSearchRun::startDrive(const std::string& drive) {
    TFindFile& find = *m_find;
    const std::string root = WithSlash(drive);
    find.SearchDirs.clear();
    if (m_settings.LocSearch_SearchFilename) {
        find.SetLocation(root);
    } else {
        std::vector<std::string> masks = SplitSearchWords(m_settings.LocSearchMasks);
        if (masks.empty())
            masks.push_back("*");
        for (const std::string& mask : masks)
            find.SearchDirs.push_back(root + mask);
    }
    m_drive = root;
    m_driveCount = 0;
    m_driveDone = false;
    m_driveStarted = true;
    find.Start();
}

void TLocalSearchRun::end() {
    m_find.reset();
    m_folder = nullptr;
    m_running = false;
    emit Finished();
}

void TLocalSearchRun::found(const std::string& folder, const TFoundFile& entry) {
    const int maxPerDrive = m_settings.MaxLResPerDisk;
    // Hits the worker reports after the drive's cap, a stop or the drive's end are dropped, so the
    // cap holds while the worker runs on.
    if (m_driveDone || m_stopRequest || m_driveCount >= maxPerDrive)
        return;
    emit ProgressStep();
    if (!m_folder)
        return;
    TEntryRec record =
        MakeRecord(folder, entry, m_drive, m_settings.LocSearch_SearchFilename, m_driveCount, maxPerDrive);
    TSessionNode* node = m_tree.AddItem(m_folder, std::move(record));
    ++m_driveCount;
    emit RecordAdded(m_folder, node);
    // Reaching the cap closes the drive just as its own end would.
    if (m_driveCount >= maxPerDrive)
        driveDone();
}

void TLocalSearchRun::driveDone() {
    m_driveDone = true;
    // After step has handled a drive, the SearchFinish caused by its own Stop() finds
    // m_driveStarted false and queues nothing.
    if (m_driveStarted)
        scheduleStep();
}

void TLocalSearchRun::writeLog(const std::string& text) {
    if (Log)
        Log->Write('I', text);
}
