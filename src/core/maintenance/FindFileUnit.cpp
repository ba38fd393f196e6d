// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/maintenance/FindFileUnit.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "core/maintenance/FileContentScan.h"
#include "core/search/RunChannel.h"
#include "core/shell/finder_utils.h"

// The working copies of one search, shared read-only with its worker.
struct TFindFile::TWork {
    std::vector<std::pair<std::string, std::string>> Entries; // folder (with "/"), pattern
    std::vector<std::string> Phrases;                         // folded when case is ignored
    bool CaseInsensitive = true;
    bool SubFolders = true;
    int Attributes = kAllFileAttributes;
    bool OneFileSystem = false;
    int ReaderThreads = 1;
    bool ListHidden = false;
    TLegacyCharset Charset;
    TLegacyPhrases Legacy; // its Charset points at the one above
    std::function<bool(const std::string&)> SkipFolder;
};

namespace {

struct TListedEntry {
    std::string Name;
    struct stat Info {};
    bool Exists = false; // false: a link to nothing
};

bool IsFolder(const TListedEntry& e) {
    return e.Exists && S_ISDIR(e.Info.st_mode);
}

// One listed folder on its way through the scan: the files chosen by name and attributes, the
// content test of each, and whether the folder is still to be announced.
struct TFolderBatch {
    std::string folder; // with the closing "/"
    std::vector<TListedEntry> entries;
    std::vector<size_t> chosen;
    std::vector<int> attributes;
    std::vector<char> matched;
    std::vector<std::string> contexts;
    int folderFd = -1; // the files are opened relative to it
    size_t count = 0;  // files to scan
    size_t next = 0;   // the first not yet taken (guarded by the queue)
    size_t finished = 0;

    TFolderBatch() = default;
    TFolderBatch(const TFolderBatch&) = delete;
    TFolderBatch& operator=(const TFolderBatch&) = delete;
    ~TFolderBatch() {
        if (folderFd >= 0)
            ::close(folderFd);
    }
};

// The files of the listed folders, scanned in folder order by a few reader threads and the
// calling thread. Nothing waits at a folder's end: the walker lists further folders while the
// readers scan, and takes the folders back in order once their scans are done.
class TScanQueue {
public:
    using Scan = std::function<void(TFolderBatch&, size_t, TContentScanner&)>;
    TScanQueue(int readers, Scan scan) : m_scan(std::move(scan)) {
        for (int i = 0; i < std::max(readers, 1); ++i)
            m_scanners.push_back(std::make_unique<TContentScanner>());
        for (int i = 1; i < readers; ++i)
            m_helpers.emplace_back([this, i] { helperLoop(static_cast<size_t>(i)); });
    }
    ~TScanQueue() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_helpers)
            t.join();
    }
    TScanQueue(const TScanQueue&) = delete;
    TScanQueue& operator=(const TScanQueue&) = delete;

    void Add(std::unique_ptr<TFolderBatch> batch) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_batches.push_back(std::move(batch));
        }
        m_wake.notify_all();
    }

    // The first folder, once all its files are scanned, taken out of the queue; null while the
    // queue holds more than `ahead` folders, scans of the first one on the calling thread
    // meanwhile, or waits for the readers when all its files are taken.
    std::unique_ptr<TFolderBatch> TakeFirstDone(size_t ahead) {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (m_batches.empty())
                return nullptr;
            TFolderBatch& first = *m_batches.front();
            if (first.finished == first.count) {
                std::unique_ptr<TFolderBatch> done = std::move(m_batches.front());
                m_batches.pop_front();
                return done;
            }
            if (m_batches.size() <= ahead)
                return nullptr;
            if (!scanOne(lock, *m_scanners[0]))
                m_done.wait(lock, [&] { return first.finished == first.count; });
        }
    }

private:
    // Scans the first file not yet taken, if any; `lock` is held on entry and on return.
    bool scanOne(std::unique_lock<std::mutex>& lock, TContentScanner& scanner) {
        for (const auto& batch : m_batches) {
            if (batch->next == batch->count)
                continue;
            const size_t item = batch->next++;
            TFolderBatch& taken = *batch;
            lock.unlock();
            m_scan(taken, item, scanner);
            lock.lock();
            // The walker takes a folder out only when all its files are finished: `taken`
            // is still there.
            if (++taken.finished == taken.count)
                m_done.notify_all();
            return true;
        }
        return false;
    }
    void helperLoop(size_t index) {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (m_quit)
                return;
            if (!scanOne(lock, *m_scanners[index]))
                m_wake.wait(lock);
        }
    }

    Scan m_scan;
    std::vector<std::unique_ptr<TContentScanner>> m_scanners;
    std::vector<std::thread> m_helpers;
    std::mutex m_mutex; // guards the queue and each folder's next and finished
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::unique_ptr<TFolderBatch>> m_batches;
    bool m_quit = false;
};

// Whether the user may write the entry, from its mode bits.
class TWriteAccess {
public:
    TWriteAccess() : m_uid(::geteuid()), m_gid(::getegid()) {
        const int n = ::getgroups(0, nullptr);
        if (n > 0) {
            m_groups.resize(static_cast<size_t>(n));
            m_groups.resize(static_cast<size_t>(std::max(::getgroups(n, m_groups.data()), 0)));
        }
    }
    bool Writable(const struct stat& s) const {
        if (m_uid == 0)
            return true;
        if (s.st_uid == m_uid)
            return (s.st_mode & S_IWUSR) != 0;
        if (s.st_gid == m_gid || std::find(m_groups.begin(), m_groups.end(), s.st_gid) != m_groups.end())
            return (s.st_mode & S_IWGRP) != 0;
        return (s.st_mode & S_IWOTH) != 0;
    }

private:
    uid_t m_uid;
    gid_t m_gid;
    std::vector<gid_t> m_groups;
};

// The search body: walks the working entries and reports through `deliver`.
class TFolderWalker {
public:
    TFolderWalker(const TFindFile::TWork& work, const std::atomic<bool>& abort,
                  std::function<void(std::function<void(TFindFile&)>)> deliver)
        : m_work(work), m_abort(abort), m_deliver(std::move(deliver)),
          m_queue(work.ReaderThreads, [this](TFolderBatch& batch, size_t k, TContentScanner& scanner) {
              scan(batch, k, scanner);
          }) {}

    void Run() {
        for (const auto& [folder, pattern] : m_work.Entries) {
            if (m_abort)
                break;
            struct stat root {};
            if (::stat(folder.c_str(), &root) != 0 || !S_ISDIR(root.st_mode)) {
                deliverDone(0); // the folders before it are reported first
                report(folder);
                continue;
            }
            m_visited.clear();
            m_visited.insert({root.st_dev, root.st_ino});
            searchFolder(folder, pattern, root.st_dev);
        }
        // Every folder comes back before the readers stop: they scan in its memory.
        deliverDone(0);
    }

private:
    static std::string shown(const std::string& folder) {
        return folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
    }

    bool report(const std::string& folder) {
        const std::string name = shown(folder);
        if (m_work.SkipFolder && m_work.SkipFolder(name))
            return false;
        m_deliver([name](TFindFile& f) { emit f.FolderChange(name); });
        return true;
    }

    std::vector<TListedEntry> list(const std::string& folder) const {
        std::vector<TListedEntry> entries;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return entries;
        const int dirFd = ::dirfd(dir);
        while (const dirent* d = ::readdir(dir)) {
            const bool hidden = d->d_name[0] == '.';
            if (hidden &&
                (!m_work.ListHidden || std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0))
                continue;
            TListedEntry e;
            e.Name = d->d_name;
            e.Exists = ::fstatat(dirFd, d->d_name, &e.Info, 0) == 0;
            if (!e.Exists && ::fstatat(dirFd, d->d_name, &e.Info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            entries.push_back(std::move(e));
        }
        ::closedir(dir);
        std::sort(entries.begin(), entries.end(),
                  [](const TListedEntry& a, const TListedEntry& b) { return a.Name < b.Name; });
        return entries;
    }

    int attributesOf(const TListedEntry& e) const {
        const bool regular = e.Exists && S_ISREG(e.Info.st_mode);
        int a = regular ? faArchive : IsFolder(e) ? faDirectory : faSystem;
        if (!m_access.Writable(e.Info))
            a |= faReadOnly;
        if (!e.Name.empty() && e.Name[0] == '.')
            a |= faHidden;
        return a;
    }

    bool passesAttributes(int a) const {
        return (a & (kAllFileAttributes | faDirectory)) == 0 || (a & m_work.Attributes) != 0;
    }

    // How many listed folders may wait for their scans while the walk goes on.
    static constexpr size_t kFoldersAhead = 8;

    void searchFolder(const std::string& folder, const std::string& pattern, dev_t device) {
        if (m_work.SkipFolder && m_work.SkipFolder(shown(folder)))
            return;
        auto batch = std::make_unique<TFolderBatch>();
        batch->folder = folder;
        batch->entries = list(folder);
        const std::vector<TListedEntry>& entries = batch->entries;

        // The entries that pass the name and attribute tests, then the content test.
        batch->attributes.assign(entries.size(), 0);
        for (size_t i = 0; i < entries.size(); ++i) {
            batch->attributes[i] = attributesOf(entries[i]);
            if (FileNameMatches(pattern, entries[i].Name) && passesAttributes(batch->attributes[i]))
                batch->chosen.push_back(i);
        }
        batch->matched.assign(batch->chosen.size(), 1);
        batch->contexts.resize(batch->chosen.size());
        if (!m_work.Phrases.empty()) {
            batch->folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            batch->count = batch->chosen.size();
        }
        // The subfolders are walked after this folder's files are handed to the readers; the
        // folder may be reported (and its listing freed) while the walk is below.
        std::vector<TListedEntry> subfolders;
        if (m_work.SubFolders)
            for (const TListedEntry& e : entries)
                if (IsFolder(e) && !(m_work.OneFileSystem && e.Info.st_dev != device))
                    subfolders.push_back(e);
        m_queue.Add(std::move(batch));
        deliverDone(kFoldersAhead);
        for (const TListedEntry& e : subfolders) {
            if (m_abort)
                return;
            // Each folder once: a link back up the tree does not lead round in circles.
            if (!m_visited.insert({e.Info.st_dev, e.Info.st_ino}).second)
                continue;
            searchFolder(folder + e.Name + "/", pattern, device);
        }
    }

    // The content test of the k-th chosen file; runs on any reader thread.
    void scan(TFolderBatch& batch, size_t k, TContentScanner& scanner) const {
        const TListedEntry& e = batch.entries[batch.chosen[k]];
        if (IsFolder(e))
            return; // folders pass without a scan
        std::string context;
        const bool hit = !m_abort && e.Exists && S_ISREG(e.Info.st_mode) && batch.folderFd >= 0 &&
                         scanner.ScanAt(batch.folderFd, e.Name, m_work.Phrases, m_work.CaseInsensitive,
                                        &context, m_work.Legacy.Phrases.empty() ? nullptr : &m_work.Legacy);
        batch.matched[k] = hit ? 1 : 0;
        if (hit)
            batch.contexts[k] = "..." + context + "...";
    }

    // Reports the folders whose scans are done, in walk order, until no more than `ahead` wait.
    void deliverDone(size_t ahead) {
        while (std::unique_ptr<TFolderBatch> batch = m_queue.TakeFirstDone(ahead))
            deliver(*batch);
    }

    void deliver(TFolderBatch& batch) {
        const std::string shownFolder = shown(batch.folder);
        m_deliver([shownFolder](TFindFile& f) { emit f.FolderChange(shownFolder); });
        for (size_t k = 0; k < batch.chosen.size() && !m_abort; ++k) {
            if (!batch.matched[k])
                continue;
            const TListedEntry& e = batch.entries[batch.chosen[k]];
            TFoundFile found;
            found.Name = e.Name;
            found.Size = static_cast<int64_t>(e.Info.st_size);
            found.Attributes = batch.attributes[batch.chosen[k]];
            found.LastWrite = QDateTime::fromMSecsSinceEpoch(
                static_cast<qint64>(e.Info.st_mtim.tv_sec) * 1000 + e.Info.st_mtim.tv_nsec / 1000000);
            found.Context = std::move(batch.contexts[k]);
            m_deliver(
                [shownFolder, found = std::move(found)](TFindFile& f) { emit f.Found(shownFolder, found); });
        }
    }

    const TFindFile::TWork& m_work;
    const std::atomic<bool>& m_abort;
    std::function<void(std::function<void(TFindFile&)>)> m_deliver;
    TWriteAccess m_access;
    std::set<std::pair<dev_t, ino_t>> m_visited;
    // Last: its readers stop before the members they use go.
    TScanQueue m_queue;
};

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string AbsoluteFolder(const std::string& folder) {
    const QString path = folder.empty() ? QDir::currentPath() : QString::fromStdString(folder);
    return WithSlash(QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toStdString());
}
} // namespace

EFindFileError::EFindFileError(TKind kind, const std::string& value)
    : std::runtime_error(value + (kind == InvalidFilename ? "\n\rInvalid filename specified"
                                                          : "\n\rlocation cannot to be contained wildcards")),
      Kind(kind), Value(value) {}

bool FileNameMatches(const std::string& pattern, const std::string& name) {
    if (pattern == "*" || pattern == "*.*" || WildcardMatch(pattern, name))
        return true;
    return pattern.size() > 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
           name.find('.') == std::string::npos && WildcardMatch(pattern.substr(0, pattern.size() - 2), name);
}

std::vector<std::string> SplitSearchWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '+' || c == ',' || c == ';') {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

TFindFile::TFindFile(QObject* parent) : QObject(parent), m_channel(std::make_unique<TRunChannel>()) {}

TFindFile::~TFindFile() {
    m_abort = true;
    ++m_generation;
    if (m_thread)
        m_thread->wait();
}

void TFindFile::SetFilename(const std::string& value) {
    if (value.find('/') != std::string::npos)
        throw EFindFileError(EFindFileError::InvalidFilename, value);
    m_filename = value;
}

void TFindFile::SetLocation(const std::string& value) {
    if (value.find_first_of("*?") != std::string::npos)
        throw EFindFileError(EFindFileError::WildcardLocation, value);
    m_location = value;
}

void TFindFile::SetPriority(QThread::Priority priority) {
    m_priority = priority;
    if (m_thread && m_thread->isRunning())
        m_thread->setPriority(priority);
}

void TFindFile::Start() {
    if (m_busy)
        return;
    m_busy = true;
    auto work = std::make_shared<TWork>();
    if (SearchDirs.empty()) {
        std::string pattern = m_filename.empty() ? std::string("*.*") : m_filename;
        if (pattern.find('.') == std::string::npos)
            pattern += ".*";
        std::string rest = m_location;
        for (;;) {
            const size_t semicolon = rest.find(';');
            const std::string folder = AbsoluteFolder(rest.substr(0, semicolon));
            const std::pair<std::string, std::string> entry{folder, pattern};
            if (std::find(work->Entries.begin(), work->Entries.end(), entry) == work->Entries.end())
                work->Entries.push_back(entry);
            if (semicolon == std::string::npos)
                break;
            rest = rest.substr(semicolon + 1);
        }
    } else {
        for (const std::string& dir : SearchDirs) {
            const size_t slash = dir.rfind('/');
            const std::string folder = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
            work->Entries.emplace_back(AbsoluteFolder(folder), dir.substr(slash + 1));
        }
    }
    if (!ContainingText.empty())
        work->Phrases = AnyWord ? SplitSearchWords(ContainingText) : std::vector<std::string>{ContainingText};
    // A phrase with letters beyond ASCII is also looked for as a file in the legacy charset
    // holds it: such bytes never stand in a UTF-8 file.
    if (!LegacyCharset.empty() && work->Charset.Select(LegacyCharset)) {
        work->Legacy.Charset = &work->Charset;
        for (const std::string& p : work->Phrases) {
            std::string encoded = work->Charset.Encode(p);
            if (encoded.empty() || encoded == p)
                continue;
            if (CaseInsensitive)
                work->Charset.FoldCase(encoded.data(), encoded.size());
            work->Legacy.Phrases.push_back(std::move(encoded));
        }
    }
    if (CaseInsensitive)
        for (std::string& p : work->Phrases)
            p = FoldCaseUtf8(p);
    work->CaseInsensitive = CaseInsensitive;
    work->SubFolders = SubFolders;
    work->Attributes = Attributes;
    work->OneFileSystem = OneFileSystem;
    work->ReaderThreads = std::max(ReaderThreads, 1);
    work->ListHidden = ListHidden;
    work->SkipFolder = SkipFolder;
    m_abort = false;
    const int generation = ++m_generation;

    if (Threaded) {
        m_thread = std::make_unique<TSearchThread>(*this, std::move(work), generation);
        m_thread->start(m_priority);
        return;
    }
    TFolderWalker walker(*work, m_abort,
                         [this](const std::function<void(TFindFile&)>& call) { call(*this); });
    try {
        walker.Run();
    } catch (...) {
        m_abort = true;
    }
    finish(generation);
}

void TFindFile::Stop() {
    m_abort = true;
    if (!m_busy)
        return;
    ++m_generation; // what the worker handed over and was not delivered yet is dropped
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
    m_busy = false;
    emit SearchFinish();
}

void TFindFile::finish(int generation) {
    if (generation != m_generation || !m_busy)
        return;
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
    m_busy = false;
    emit SearchFinish();
}

TSearchThread::TSearchThread(TFindFile& owner, std::shared_ptr<const TFindFile::TWork> work, int generation)
    : m_owner(owner), m_work(std::move(work)), m_generation(generation) {}

void TSearchThread::run() {
    TFindFile* owner = &m_owner;
    TRunChannel* channel = m_owner.m_channel.get();
    const int generation = m_generation;
    auto deliver = [owner, channel, generation](std::function<void(TFindFile&)> call) {
        channel->Post([owner, generation, call = std::move(call)] {
            if (owner->m_generation == generation)
                call(*owner);
        });
    };
    try {
        TFolderWalker walker(*m_work, m_owner.m_abort, deliver);
        walker.Run();
    } catch (...) {
        m_owner.m_abort = true;
    }
    channel->Post([owner, generation] { owner->finish(generation); });
}
