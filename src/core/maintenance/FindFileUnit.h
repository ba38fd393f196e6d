// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The find-file object (TFindFile) and its worker (TSearchThread): a search over folders with a
// file-name pattern, an attribute filter and an optional content test. The worker touches only the
// file system; every found entry and folder report is handed to the thread that owns the object,
// in order, without the worker waiting for it.

#include <QDateTime>
#include <QObject>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class TRunChannel;
class TSearchThread;

// A file name that holds a path, or a location that holds wildcards.
class EFindFileError : public std::runtime_error {
public:
    enum TKind { InvalidFilename, WildcardLocation };
    EFindFileError(TKind kind, const std::string& value);
    TKind Kind;
    std::string Value;
};

// File attributes as the search sees them on Linux: archive a regular file, read-only not writable
// by the user, hidden a name beginning with ".", system neither a regular file nor a folder.
enum TFileAttribute : int { faArchive = 1, faReadOnly = 2, faHidden = 4, faSystem = 8, faDirectory = 16 };
constexpr int kAllFileAttributes = faArchive | faReadOnly | faHidden | faSystem;

struct TFoundFile {
    std::string Name;
    int64_t Size = 0;
    int Attributes = 0;
    QDateTime LastWrite; // local time
    std::string Context; // "..." + the text around the match + "..."; empty without a content test
};

// Name matching as the search does it: "*" and "?", letter case ignored, and a pattern ending in
// ".*" also takes names without an extension ("report.*" takes "report").
bool FileNameMatches(const std::string& pattern, const std::string& name);

// The words of an any-word search: split at blanks, "+", "," and ";".
std::vector<std::string> SplitSearchWords(const std::string& text);

class TFindFile : public QObject {
    Q_OBJECT
public:
    explicit TFindFile(QObject* parent = nullptr);
    // A running worker is asked to end and waited for.
    ~TFindFile() override;

    // Throws EFindFileError for a value holding a path.
    void SetFilename(const std::string& value);
    const std::string& Filename() const { return m_filename; }
    // Folders separated by ";"; throws EFindFileError for a value holding "*" or "?".
    void SetLocation(const std::string& value);
    const std::string& Location() const { return m_location; }
    // Folder + "/" + pattern entries; when not empty they replace Location and Filename.
    std::vector<std::string> SearchDirs;
    bool SubFolders = true;
    int Attributes = kAllFileAttributes;
    std::string ContainingText;
    bool AnyWord = false;
    bool CaseInsensitive = true;
    bool Threaded = false;
    void SetPriority(QThread::Priority priority);
    QThread::Priority Priority() const { return m_priority; }
    // Beyond the classic object: stay on the device of each start folder (a drive's search does
    // not run into the volumes mounted below it), and the readers of the content test per folder.
    bool OneFileSystem = false;
    int ReaderThreads = 2;
    // Names beginning with "." (hidden on Linux) are seen: hidden files are found and hidden
    // folders searched. Off, they are passed over as the classic search does.
    bool ListHidden = false;
    // The single-byte charset a file that is not UTF-8 may hold the text in ("windows-1251");
    // empty: UTF-8 only.
    std::string LegacyCharset;
    // Asked on the worker for each folder before it is searched; true skips it and its subfolders.
    std::function<bool(const std::string& folder)> SkipFolder;

    // Begins a search unless one is running.
    void Start();
    // Ends the search: the worker is asked to stop and waited for; what it had found and not yet
    // handed over is dropped.
    void Stop();
    bool Busy() const { return m_busy; }

    struct TWork; // the working copies of one search, shared with its worker

signals:
    // On the owner thread, in the worker's order. `folder` has no trailing "/" unless it is "/".
    void FolderChange(const std::string& folder);
    void Found(const std::string& folder, const TFoundFile& entry);
    void SearchFinish();

private:
    friend class TSearchThread;
    void finish(int generation);

    std::string m_filename = "*.*";
    std::string m_location;
    QThread::Priority m_priority = QThread::NormalPriority;
    bool m_busy = false;
    std::atomic<bool> m_abort{false};
    std::atomic<int> m_generation{0};
    std::unique_ptr<TRunChannel> m_channel;
    std::unique_ptr<TSearchThread> m_thread;
};

class TSearchThread : public QThread {
public:
    TSearchThread(TFindFile& owner, std::shared_ptr<const TFindFile::TWork> work, int generation);
    void run() override;

private:
    TFindFile& m_owner;
    std::shared_ptr<const TFindFile::TWork> m_work;
    int m_generation;
};
