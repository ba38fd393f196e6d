// SPDX-License-Identifier: GPL-3.0-or-later
// Session files: saving and loading 100,000 and 1,000,000 records, beside writing and reading
// the same bytes without any parsing (the physical limit on this machine), and the memory a
// loaded session holds.
//
//   build/bench/bench_session_io                 the measurements
//   build/bench/bench_session_io --write FILE N  writes a session of N records (1,000 a folder)
//                                                for the whole-process comparison in session_show.sh
//   build/bench/bench_session_io --load FILE N   loads FILE N times (for a profiler)

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <type_traits>
#include <vector>

#include "AllocationCounter.h"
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

// The first large allocation after a tree was freed makes the allocator merge the tree's small
// free blocks; done here, outside the clock, so that neither of the two timed steps after a
// freed tree pays for the other.
void SettleAllocator() {
    std::free(std::malloc(1 << 20));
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
// One session size: save, load and the bare write and read of the same bytes, in interleaved rounds.
void Measure(const std::string& dir, int folders, int recordsPerFolder, int rounds) {
    const std::string sessionPath = dir + "/bench.vns";
    const std::string rawPath = dir + "/raw.bin";
    TSessionTree tree;
    FillSession(tree, folders, recordsPerFolder);
    std::string bytes;
    tree.SaveToStream(bytes);
    const double mb = static_cast<double>(bytes.size()) / 1e6;

    std::vector<double> save, write, load, read;
    int loadedCount = 0;
    for (int r = 0; r < rounds; ++r) {
        save.push_back(MedianSeconds(1, [&] { SaveSessionFile(sessionPath, tree); }));
        write.push_back(MedianSeconds(1, [&] { WriteFileAtomic(rawPath, bytes); }));
        // Freeing a loaded tree is not part of loading it: each tree is freed outside the clock.
        SettleAllocator();
        load.push_back(MedianSeconds(1, [&] { return LoadInto(sessionPath, loadedCount); }));
        // The bytes go into fresh memory each time, as a loaded tree's do.
        SettleAllocator();
        read.push_back(MedianSeconds(1, [&] {
            auto buffer = std::make_unique<std::string>();
            const auto start = Clock::now();
            ReadWholeFile(sessionPath, *buffer);
            return Seconds(start);
        }));
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // The memory a loaded session holds, beside the file's size.
    allocation_counter::Start();
    auto loaded = std::make_unique<TSessionTree>();
    LoadSessionFile(sessionPath, *loaded);
    const double held = static_cast<double>(allocation_counter::LiveBytes());
    const double peak = static_cast<double>(allocation_counter::PeakBytes());
    allocation_counter::Stop();
    loaded.reset();

    std::printf("\nsession of %d records in %d folders, %.1f MB, median of %d interleaved rounds\n",
                loadedCount - folders, folders, mb, rounds);
    std::printf("load  %8.1f ms  %7.1f MB/s   read bytes  %8.1f ms  %7.1f MB/s   ratio %.2f (goal <= 2)\n",
                median(load) * 1e3, mb / median(load), median(read) * 1e3, mb / median(read),
                median(load) / median(read));
    std::printf("save  %8.1f ms  %7.1f MB/s   write bytes %8.1f ms  %7.1f MB/s   ratio %.2f (goal <= 1.3)\n",
                median(save) * 1e3, mb / median(save), median(write) * 1e3, mb / median(write),
                median(save) / median(write));
    std::printf("memory of the loaded session %.1f MB, %.2fx the file (goal <= 1.3); at most %.2fx while "
                "loading\n",
                held / 1e6, held / static_cast<double>(bytes.size()),
                peak / static_cast<double>(bytes.size()));
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--write") {
        const int records = std::max(1000, std::atoi(argv[3]));
        TSessionTree tree;
        FillSession(tree, records / 1000, 1000);
        return SaveSessionFile(argv[2], tree) ? 0 : 1;
    }
    if (argc == 4 && std::string(argv[1]) == "--load") {
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        int count = 0;
        for (int i = std::max(1, std::atoi(argv[3])); i > 0; --i)
            std::printf("%.1f ms\n", LoadInto(argv[2], count) * 1e3);
        return count > 0 ? 0 : 1;
    }
    // Keep freed memory mapped, so that every run measures the work and not this machine's
    // first-touch page faults (which it prints separately below).
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    std::printf("first touch of 32 MB of new memory on this machine: %.1f ms (a cold load pays this for the "
                "tree's memory)\n",
                FirstTouchMs(32 << 20));
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString();
    Measure(path, 100, 1000, 7);
    Measure(path, 1000, 1000, 3);
    return 0;
}
