// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/maintenance/LocalSearchRun.h"

#include <QEventLoop>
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
std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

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

TLocalSearchRun::~TLocalSearchRun() = default;

TEntryRec TLocalSearchRun::MakeRecord(const std::string& folder, const TFoundFile& entry,
                                      const std::string& drive, bool nameMode, int count, int maxPerDrive) {
    TEntryRec r;
    // The link names the file exactly; the texts shown lose any control characters.
    r.Title = StripControlChars(entry.Name);
    r.Link = folder == "/" ? "/" + entry.Name : folder + "/" + entry.Name;
    r.Source = WithSlash(drive);
    r.Date = DayNumberFromDateTime(entry.LastWrite);
    const int perDrive = std::max(maxPerDrive, 1);
    r.Score = std::min(
        99, static_cast<int>(std::ceil(100.0 / perDrive * (static_cast<double>(perDrive) - count + 1))));
    r.DocSize = static_cast<int32_t>(std::clamp<int64_t>(entry.Size, 0, INT32_MAX));
    r.Status = lsNew;
    r.LocalFile = true;
    if (nameMode) {
        r.Description = r.Title + "\r\n" + FormatSize(r.DocSize) + "\r\n" +
                        QStringToBytes(QLocale::system().toString(entry.LastWrite, QLocale::ShortFormat));
    } else {
        r.Description = StripControlChars(IsHtmlFile(entry.Name) ? StripTags(entry.Context) : entry.Context);
    }
    return r;
}

bool TLocalSearchRun::Run(const TFinderOpts& settings, const std::string& keywords,
                          const std::vector<std::string>& drives, TSessionNode* folder) {
    m_settings = settings;
    m_folder = folder;
    m_total = 0;
    m_stopRequest = false;
    Error.reset();
    const bool nameMode = settings.LocSearch_SearchFilename;

    TFindFile find;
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
        if (nameMode)
            find.SetFilename(keywords.find('.') == std::string::npos ? keywords + ".*" : keywords);
        else
            find.ContainingText = keywords;

        for (const std::string& drive : drives) {
            const std::string root = WithSlash(drive);
            find.SearchDirs.clear();
            if (nameMode) {
                find.SetLocation(root);
            } else {
                std::vector<std::string> masks = SplitSearchWords(settings.LocSearchMasks);
                if (masks.empty())
                    masks.push_back("*");
                for (const std::string& mask : masks)
                    find.SearchDirs.push_back(root + mask);
            }
            m_drive = root;
            m_driveCount = 0;
            m_driveDone = false;
            find.Start();
            if (!m_driveDone && !m_stopRequest) {
                QEventLoop wait;
                m_wait = &wait;
                wait.exec();
                m_wait = nullptr;
            }
            find.Stop();
            if (m_stopRequest)
                break;
            writeLog(std::to_string(m_driveCount) + " files found on disk");
            m_total += m_driveCount;
            if (m_total >= settings.MaxLResults) {
                m_stopRequest = true;
                writeLog("Local search completed with " + std::to_string(m_total) + " files found");
                break;
            }
        }
    } catch (const EFindFileError& e) {
        Error = e;
    }
    m_folder = nullptr;
    return !Error;
}

void TLocalSearchRun::Stop() {
    m_stopRequest = true;
    if (m_wait)
        m_wait->quit();
}

void TLocalSearchRun::found(const std::string& folder, const TFoundFile& entry) {
    const int maxPerDrive = m_settings.MaxLResPerDisk;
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
    if (m_driveCount >= maxPerDrive)
        driveDone();
}

void TLocalSearchRun::driveDone() {
    m_driveDone = true;
    if (m_wait)
        m_wait->quit();
}

void TLocalSearchRun::writeLog(const std::string& text) {
    if (Log)
        Log->Write('I', text);
}
