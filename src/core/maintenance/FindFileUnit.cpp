#include "core/maintenance/FindFileUnit.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <condition_variable>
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
    std::function<bool(const std::string&)> SkipFolder;
};

namespace {
// Runs the content tests of one folder on a few reader threads and the calling thread.
class TScanPool {
public:
    explicit TScanPool(int readers) {
        for (int i = 0; i < std::max(readers, 1); ++i)
            m_scanners.push_back(std::make_unique<TContentScanner>());
        for (int i = 1; i < readers; ++i)
            m_helpers.emplace_back([this, i] { helperLoop(static_cast<size_t>(i)); });
    }
    ~TScanPool() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_helpers)
            t.join();
    }
    TScanPool(const TScanPool&) = delete;
    TScanPool& operator=(const TScanPool&) = delete;

    // job(i, scanner) for every i below `count`; returns when all are done. The calling thread
    // takes items too and waits only for items a helper has taken: on a busy machine a helper
    // that is not given the processor in time takes none, and the folder does not wait for it.
    void Run(size_t count, const std::function<void(size_t, TContentScanner&)>& job) {
        if (m_helpers.empty() || count < 2) {
            for (size_t i = 0; i < count; ++i)
                job(i, *m_scanners[0]);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_job = &job;
            m_count = count;
            m_next = 0;
            m_finished = 0;
            ++m_round;
        }
        m_wake.notify_all();
        work(m_round, *m_scanners[0]);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_finished == m_count; });
        m_job = nullptr;
    }

private:
    // Takes the items of round `round` one by one until none is left. An item is taken under
    // the lock together with the round, so a helper that wakes late never takes an item of a
    // round that is over.
    void work(uint64_t round, TContentScanner& s) {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_round == round && m_next < m_count) {
            const size_t item = m_next++;
            const auto* job = m_job;
            lock.unlock();
            (*job)(item, s);
            lock.lock();
            if (++m_finished == m_count)
                m_done.notify_all();
        }
    }
    void helperLoop(size_t index) {
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] { return m_quit || m_round != seen; });
                if (m_quit)
                    return;
                seen = m_round;
            }
            work(seen, *m_scanners[index]);
        }
    }

    std::vector<std::unique_ptr<TContentScanner>> m_scanners;
    std::vector<std::thread> m_helpers;
    // Guards the round: its job, item count, next item and finished items.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(size_t, TContentScanner&)>* m_job = nullptr;
    size_t m_count = 0;
    size_t m_next = 0;
    size_t m_finished = 0;
    uint64_t m_round = 0;
    bool m_quit = false;
};

struct TListedEntry {
    std::string Name;
    struct stat Info {};
    bool Exists = false; // false: a link to nothing
};

bool IsFolder(const TListedEntry& e) {
    return e.Exists && S_ISDIR(e.Info.st_mode);
}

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
        : m_work(work), m_abort(abort), m_deliver(std::move(deliver)), m_pool(work.ReaderThreads) {}

    void Run() {
        for (const auto& [folder, pattern] : m_work.Entries) {
            if (m_abort)
                return;
            struct stat root {};
            if (::stat(folder.c_str(), &root) != 0 || !S_ISDIR(root.st_mode)) {
                report(folder);
                continue;
            }
            m_visited.clear();
            m_visited.insert({root.st_dev, root.st_ino});
            searchFolder(folder, pattern, root.st_dev);
        }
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
            if (d->d_name[0] == '.')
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
        return a;
    }

    bool passesAttributes(int a) const {
        return (a & (kAllFileAttributes | faDirectory)) == 0 || (a & m_work.Attributes) != 0;
    }

    void searchFolder(const std::string& folder, const std::string& pattern, dev_t device) {
        if (!report(folder))
            return;
        const std::vector<TListedEntry> entries = list(folder);

        // The entries that pass the name and attribute tests, then the content test.
        std::vector<size_t> chosen;
        std::vector<int> attributes(entries.size(), 0);
        for (size_t i = 0; i < entries.size(); ++i) {
            attributes[i] = attributesOf(entries[i]);
            if (FileNameMatches(pattern, entries[i].Name) && passesAttributes(attributes[i]))
                chosen.push_back(i);
        }
        std::vector<char> matched(chosen.size(), 1);
        std::vector<std::string> contexts(chosen.size());
        if (!m_work.Phrases.empty()) {
            // The files are opened relative to their folder, which is held open for the scan.
            const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct FdCloser {
                int fd;
                ~FdCloser() {
                    if (fd >= 0)
                        ::close(fd);
                }
            } closer{folderFd};
            m_pool.Run(chosen.size(), [&](size_t k, TContentScanner& scanner) {
                const TListedEntry& e = entries[chosen[k]];
                if (IsFolder(e))
                    return; // folders pass without a scan
                std::string context;
                const bool hit =
                    !m_abort && e.Exists && S_ISREG(e.Info.st_mode) && folderFd >= 0 &&
                    scanner.ScanAt(folderFd, e.Name, m_work.Phrases, m_work.CaseInsensitive, &context);
                matched[k] = hit ? 1 : 0;
                if (hit)
                    contexts[k] = "..." + context + "...";
            });
        }
        const std::string shownFolder = shown(folder);
        for (size_t k = 0; k < chosen.size() && !m_abort; ++k) {
            if (!matched[k])
                continue;
            const TListedEntry& e = entries[chosen[k]];
            TFoundFile found;
            found.Name = e.Name;
            found.Size = static_cast<int64_t>(e.Info.st_size);
            found.Attributes = attributes[chosen[k]];
            found.LastWrite = QDateTime::fromMSecsSinceEpoch(
                static_cast<qint64>(e.Info.st_mtim.tv_sec) * 1000 + e.Info.st_mtim.tv_nsec / 1000000);
            found.Context = std::move(contexts[k]);
            m_deliver(
                [shownFolder, found = std::move(found)](TFindFile& f) { emit f.Found(shownFolder, found); });
        }

        if (!m_work.SubFolders)
            return;
        for (const TListedEntry& e : entries) {
            if (m_abort)
                return;
            if (!IsFolder(e) || (m_work.OneFileSystem && e.Info.st_dev != device))
                continue;
            // Each folder once: a link back up the tree does not lead round in circles.
            if (!m_visited.insert({e.Info.st_dev, e.Info.st_ino}).second)
                continue;
            searchFolder(folder + e.Name + "/", pattern, device);
        }
    }

    const TFindFile::TWork& m_work;
    const std::atomic<bool>& m_abort;
    std::function<void(std::function<void(TFindFile&)>)> m_deliver;
    TScanPool m_pool;
    TWriteAccess m_access;
    std::set<std::pair<dev_t, ino_t>> m_visited;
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
    if (CaseInsensitive)
        for (std::string& p : work->Phrases)
            p = FoldCaseUtf8(p);
    work->CaseInsensitive = CaseInsensitive;
    work->SubFolders = SubFolders;
    work->Attributes = Attributes;
    work->OneFileSystem = OneFileSystem;
    work->ReaderThreads = std::max(ReaderThreads, 1);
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
