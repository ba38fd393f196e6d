// Session files: saving and loading 100,000 records, beside writing and reading the same
// bytes without any parsing (the physical limit on this machine).

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <type_traits>
#include <vector>

#include "core/session/SessionFile.h"
#include "core/shell/FileUtil.h"

namespace {
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// `f` either returns the seconds it measured itself or nothing (then the whole call is timed).
template <class F> double MedianSeconds(int runs, F&& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        if constexpr (std::is_same_v<decltype(f()), double>) {
            times.push_back(f());
        } else {
            f();
            times.push_back(Seconds(start));
        }
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Milliseconds to touch `bytes` of memory the process never had (one write per 4 KB page).
double FirstTouchMs(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return 0;
    const auto start = Clock::now();
    volatile char* c = static_cast<char*>(p);
    for (size_t k = 0; k < bytes; k += 4096)
        c[k] = 1;
    const double ms = Seconds(start) * 1e3;
    munmap(p, bytes);
    return ms;
}

double LoadInto(const std::string& path, int& count) {
    auto tree = std::make_unique<TSessionTree>();
    const auto start = Clock::now();
    LoadSessionFile(path, *tree);
    const double seconds = Seconds(start);
    count = tree->Count();
    return seconds;
}

void FillSession(TSessionTree& tree, int folders, int recordsPerFolder) {
    for (int f = 0; f < folders; ++f) {
        TEntryPRec folder;
        folder.Keywords = "keywords of search number " + std::to_string(f);
        folder.Category = "Web";
        folder.Package = "Standard";
        folder.Date = 46000 + f;
        TSessionNode* node = tree.AddItem(nullptr, folder);
        for (int r = 0; r < recordsPerFolder; ++r) {
            TEntryRec rec;
            rec.Title =
                "Result title " + std::to_string(r) + " about the keywords of search " + std::to_string(f);
            rec.Link = "https://www.example" + std::to_string(r % 97) + ".org/path/to/page/" +
                       std::to_string(r) + "?query=value&n=" + std::to_string(f);
            rec.Description =
                "A description of the result as the engine showed it, long enough to be realistic, "
                "with some words and numbers " +
                std::to_string(r * 31) + ".";
            rec.Source = "https://engine" + std::to_string(r % 7) + ".example/";
            rec.Date = 46000 + f;
            rec.Score = r % 100;
            rec.Status = 3;
            tree.AddItem(node, rec);
        }
    }
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Keep freed memory mapped, so that every run measures the work and not this machine's
    // first-touch page faults (which it prints separately below).
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    const double faultMs = FirstTouchMs(32 << 20);
    QTemporaryDir dir;
    const std::string sessionPath = dir.filePath(QStringLiteral("bench.vns")).toStdString();
    const std::string rawPath = dir.filePath(QStringLiteral("raw.bin")).toStdString();
    const int runs = 5;

    TSessionTree tree;
    FillSession(tree, 100, 1000);
    std::string bytes;
    tree.SaveToStream(bytes);
    const double mb = static_cast<double>(bytes.size()) / 1e6;

    std::string scratch;
    const double serialize = MedianSeconds(runs, [&] { tree.SaveToStream(scratch); });
    const double parse = MedianSeconds(runs, [&] {
        auto parsed = std::make_unique<TSessionTree>();
        const auto start = Clock::now();
        parsed->LoadFromStream(bytes);
        return Seconds(start);
    });
    const double write = MedianSeconds(runs, [&] { WriteFileAtomic(rawPath, bytes); });
    const double save = MedianSeconds(runs, [&] { SaveSessionFile(sessionPath, tree); });
    // Freeing a loaded tree is not part of loading it: each tree is freed outside the clock.
    int loadedCount = 0;
    const double load = MedianSeconds(runs, [&] { return LoadInto(sessionPath, loadedCount); });
    // The bytes go into fresh memory each time, as a loaded tree's do.
    const double read = MedianSeconds(runs, [&] {
        auto buffer = std::make_unique<std::string>();
        const auto start = Clock::now();
        ReadWholeFile(sessionPath, *buffer);
        return Seconds(start);
    });

    std::printf("session of %d nodes (%d records), %.1f MB, median of %d runs\n", loadedCount,
                loadedCount - tree.FolderCount(), mb, runs);
    std::printf("load  %8.1f ms  %7.1f MB/s   read bytes  %8.1f ms  %7.1f MB/s   ratio %.2f (goal <= 3)\n",
                load * 1e3, mb / load, read * 1e3, mb / read, load / read);
    std::printf("save  %8.1f ms  %7.1f MB/s   write bytes %8.1f ms  %7.1f MB/s   ratio %.2f (goal <= 3)\n",
                save * 1e3, mb / save, write * 1e3, mb / write, save / write);
    std::printf("first touch of 32 MB of new memory on this machine: %.1f ms (a cold load pays this for the "
                "tree's memory)\n",
                faultMs);
    std::printf("in memory: serialize %.1f ms, parse %.1f ms\n", serialize * 1e3, parse * 1e3);
    return 0;
}
