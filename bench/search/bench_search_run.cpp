// SPDX-License-Identifier: GPL-3.0-or-later
// Search run benchmarks against a local server that answers each engine after a fixed delay,
// side by side in one run:
//  - run overhead: 40 engines of 100 ms with MaxConnects 4, against the ideal 10 x 100 ms;
//  - CPU cost of waiting: the same run with 2-second answers, process CPU time against wall time;
//  - results throughput: one engine with a 1 MB page of 1,000 results, from the first byte to the
//    last record added, beside the time the parser alone takes for the page.

#include <httplib.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <thread>

#include "cli/RunToEnd.h"
#include "core/engines/CategoryLibrary.h"
#include "core/search/ResultParser.h"
#include "core/search/SearchRun.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {
// Sums the user and system CPU time of the whole process, so it counts every thread, including the
// server's handler threads and the run's own work.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Milliseconds from `a` to `b` as a double; negative if `b` comes first.
double MsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// `count` results, each padded so that the page weighs about `bytes`.
std::string ResultsPage(int count, size_t bytes) {
    // `count` must be positive, since it divides `bytes`. Each record is given about 120 bytes of
    // markup and numbers, and the rest of its share is padding. For example, ResultsPage(1000, 1
    // << 20) gives 1048576 / 1000 = 1048, so 928 x's per record; ResultsPage(3, 600) gives 200 -
    // 120 = 80.
    const size_t padding =
        bytes / static_cast<size_t>(count) > 120 ? bytes / static_cast<size_t>(count) - 120 : 0;
    std::string page = "<html><head><title>Results</title></head><body>\n";
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        page += "<div><a href=\"http://site" + n + ".example.org/doc" + n + ".html\">Result number " + n +
                "</a><p>Description " + n + " " + std::string(padding, 'x') + "</p></div>\n";
    }
    return page + "</body></html>\n";
}

// Serves `page` on loopback after `delay`. main changes `delay` and `page` only between runs,
// while no request is in flight; `sentAtNs` is atomic because handler threads write it and the
// main thread reads it.
struct TBenchServer {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::chrono::milliseconds delay{0};
    std::string page = ResultsPage(3, 600);
    // Steady-clock ticks since its epoch, kept as a count so it can be atomic. Each answer
    // overwrites it, so after a one-engine run it holds that run's single answer.
    std::atomic<int64_t> sentAtNs{0}; // when the big page was handed to the socket

    TBenchServer() {
        // Eight handler threads, twice MaxConnects 4, so the handlers that sleep do not queue
        // behind one another.
        http.new_task_queue = [] { return new httplib::ThreadPool(8); };
        // Like production servers: no Nagle delay between the header and body writes.
        http.set_tcp_nodelay(true);
        // The pattern matches the /eN script paths MakeEngines writes; the query string is not
        // part of the matched path.
        http.Get(R"(/e\d+)", [this](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(delay);
            // Stamped after the sleep, so it marks when the answer is handed over, not when the
            // request arrived.
            sentAtNs = Clock::now().time_since_epoch().count();
            res.set_content(page, "text/html");
        });
        // Binds an ephemeral loopback port before the listening thread starts, so `port` is valid
        // as soon as the constructor returns.
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
    }
    ~TBenchServer() {
        // stop() makes listen_after_bind return, so the join can end.
        http.stop();
        thread.join();
    }
};

// Returns the engine file paths in order, to be used as a run queue; each engine's script targets
// its own /eN path. The files live inside `dir`.
std::vector<std::string> MakeEngines(const QTemporaryDir& dir, int port, int count) {
    std::vector<std::string> queue;
    for (int i = 1; i <= count; ++i) {
        TEngine e = NewEngine();
        e.MainURL = "http://127.0.0.1:" + std::to_string(port) + "/";
        e.Script = e.MainURL + "e" + std::to_string(i) + "?q=<%SEARCHKEYWORDS%>";
        e.ResultsPerPage = 10;
        const std::string path = dir.path().toStdString() + "/e" + std::to_string(i) + ".vse";
        SaveEngineFile(path, e);
        queue.push_back(path);
    }
    return queue;
}

struct TTimedRun {
    double wallMs = 0, cpuMs = 0;
    int results = 0;
    Clock::time_point lastRecord;
};

// Wall and CPU time cover RunToEnd only. `lastRecord` is overwritten on every RecordAdded, so
// afterwards it holds the time of the last record; it stays at the clock's epoch if none was
// added.
TTimedRun TimeRun(const TFinderOpts& opts, const std::vector<std::string>& queue) {
    TSessionTree tree;
    TSearchRun run(tree);
    TTimedRun t;
    QObject::connect(&run, &TSearchRun::RecordAdded, &run,
                     [&](TSessionNode*, TSessionNode*) { t.lastRecord = Clock::now(); });
    TSessionNode* folder = TSearchRun::CreateFolder(tree, "bench", "Bench", "Bench", 0);
    const double cpu0 = CpuSeconds();
    const auto start = Clock::now();
    RunToEnd(run, opts, "bench", queue, folder);
    t.wallMs = MsBetween(start, Clock::now());
    t.cpuMs = (CpuSeconds() - cpu0) * 1000.0;
    t.results = folder->ChildCount();
    if (qEnvironmentVariableIsSet("QUESTREL_BENCH_DETAIL"))
        for (const TEngineReport& r : run.EngineReports())
            std::printf("  %s %lld ms %s\n", r.Path.c_str(), static_cast<long long>(r.Ms), r.Message.c_str());
    return t;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    TBenchServer server;
    TFinderOpts opts;
    opts.MaxConnects = 4;
    // Limits set high enough that the 1,000-result page is not cut short.
    opts.MaxResults = 100000;
    opts.ResultsPerEngine = 1000;
    const std::vector<std::string> forty = MakeEngines(dir, server.port, 40);

    // Warm-up (first connections, page cache).
    server.delay = 0ms;
    // Four engines with no delay; the figures are discarded.
    TimeRun(opts, std::vector<std::string>(forty.begin(), forty.begin() + 4));

    server.delay = 100ms;
    const TTimedRun overhead = TimeRun(opts, forty);
    // 40 engines, 4 at a time, make 10 waves of 100 ms each.
    const double ideal = 10 * 100.0;
    std::printf("run overhead:       40 engines x 100 ms, MaxConnects 4: wall %.1f ms vs ideal %.1f ms "
                "(+%.1f%%, goal within 5%%), %d results\n",
                overhead.wallMs, ideal, (overhead.wallMs / ideal - 1) * 100, overhead.results);

    server.delay = 2000ms;
    const TTimedRun waiting = TimeRun(opts, forty);
    // The `%d00%%` with 4 prints 400%, that is four connections each keeping a core busy.
    std::printf("CPU while waiting:  40 engines x 2 s, MaxConnects 4: CPU %.1f ms in wall %.1f ms = %.3f%% "
                "(goal below 2%%; a busy-polling wait would be about %d00%%)\n",
                waiting.cpuMs, waiting.wallMs, waiting.cpuMs / waiting.wallMs * 100, 4);

    server.delay = 0ms;
    server.page = ResultsPage(1000, 1 << 20);
    TFinderOpts big = opts;
    // One engine and one connection, so the page's transfer and parse are timed alone.
    big.MaxConnects = 1;
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const TTimedRun one = TimeRun(big, {forty.front()});
        // Rebuilds a time point from the handler's ticks on the same steady clock, so the
        // difference runs from the answer being handed over to the last record.
        const Clock::time_point firstByte{Clock::duration(server.sentAtNs.load())};
        best = std::min(best, MsBetween(firstByte, one.lastRecord));
        if (one.results != 1000)
            std::printf("  (round %d added %d results, expected 1000)\n", round, one.results);
    }
    double parseBest = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        // The timed span includes constructing the parser. Prepare() then FindNext() until it
        // returns false counts the records in the in-memory page.
        TResultParser parser;
        parser.BaseURL = "http://127.0.0.1/";
        parser.PageData = server.page.data();
        parser.PageSize = server.page.size();
        int found = 0;
        if (parser.Prepare())
            while (parser.FindNext())
                ++found;
        parseBest = std::min(parseBest, MsBetween(start, Clock::now()));
        if (found != 1000)
            std::printf("  (the parser alone found %d results)\n", found);
    }
    std::printf("results throughput: 1 MB page, 1,000 results: first byte to last record %.1f ms "
                "(goal under 50 ms); the parser alone takes %.1f ms for the page\n",
                best, parseBest);
    return 0;
}
