// SPDX-License-Identifier: GPL-3.0-or-later
// Link validation against a local server that answers every request after 50 ms, side by side in
// one run:
//  - concurrent: 500 links spread over 100 host names with MaxConnects 16, against the ideal
//    ceil(500 / 16) x 50 ms, and the validating process's CPU time against its wall time;
//  - one link at a time (MaxConnects 1), against 500 x 50 ms.
// The server runs in a child process, so that the CPU figure is the validator's alone.
//
//   bench_validation [LINKS]     (500 when not given)

#include <httplib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "cli/RunToEnd.h"
#include "core/maintenance/ValidationRun.h"

using Clock = std::chrono::steady_clock;

namespace {
constexpr int kDelayMs = 50;
constexpr int kHosts = 100;

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The child: answers every path after the delay, with enough threads for every connection at once.
[[noreturn]] void Serve(int portPipe) {
    httplib::Server http;
    http.new_task_queue = [] { return new httplib::ThreadPool(64); };
    http.Get(R"(/page/\d+)", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kDelayMs));
        res.set_content("a page that is still there", "text/html");
    });
    const int port = http.bind_to_any_port("127.0.0.1");
    if (::write(portPipe, &port, sizeof port) != sizeof port)
        std::_Exit(1);
    ::close(portPipe);
    http.listen_after_bind();
    std::_Exit(0);
}

struct TRunFigures {
    double wallMs = 0;
    double cpuMs = 0;
    int good = 0;
};

TRunFigures Validate(const std::vector<TLinkJob>& jobs, int connects) {
    TValidationRun run;
    run.MaxConnects = connects;
    run.Options.TimeOut = 30;
    TRunFigures f;
    QObject::connect(&run, &TValidationRun::LinkChecked, &run, [&f](int, const TLinkCheck& check) {
        if (check.Verdict == TLinkVerdict::Good)
            ++f.good;
    });
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    RunToEnd(run, jobs);
    f.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    f.cpuMs = (CpuSeconds() - cpu) * 1000;
    return f;
}
} // namespace

int main(int argc, char** argv) {
    const int links = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    int portPipe[2];
    if (::pipe(portPipe) != 0)
        return 1;
    const pid_t server = ::fork();
    if (server == 0) {
        ::close(portPipe[0]);
        Serve(portPipe[1]);
    }
    ::close(portPipe[1]);
    int port = 0;
    if (::read(portPipe[0], &port, sizeof port) != sizeof port || port <= 0)
        return 1;
    ::close(portPipe[0]);

    QCoreApplication app(argc, argv);
    // Names below "localhost" reach the loopback without a resolver, each a host of its own, so that
    // the limit of two checks per host does not bind.
    std::vector<TLinkJob> jobs;
    for (int i = 0; i < links; ++i)
        jobs.push_back({"http://site" + std::to_string(i % kHosts) + ".localhost:" + std::to_string(port) +
                            "/page/" + std::to_string(i),
                        false});

    const int connects = 16;
    const double ideal = std::ceil(static_cast<double>(links) / connects) * kDelayMs;
    const TRunFigures concurrent = Validate(jobs, connects);
    std::printf("validation, %d links answered after %d ms, MaxConnects %d:\n", links, kDelayMs, connects);
    std::printf("  wall %8.0f ms   ideal ceil(%d/%d) x %d = %6.0f ms   ratio %.2f (goal <= 1.30)\n",
                concurrent.wallMs, links, connects, kDelayMs, ideal, concurrent.wallMs / ideal);
    std::printf("  CPU  %8.0f ms   = %.1f%% of wall (goal <= 5%%)   good links %d of %d\n", concurrent.cpuMs,
                100 * concurrent.cpuMs / concurrent.wallMs, concurrent.good, links);

    const TRunFigures sequential = Validate(jobs, 1);
    const double sequentialIdeal = static_cast<double>(links) * kDelayMs;
    std::printf("one link at a time, the same links:\n");
    std::printf("  wall %8.0f ms   ideal %d x %d = %6.0f ms   ratio %.2f   CPU %.1f%% of wall   good %d\n",
                sequential.wallMs, links, kDelayMs, sequentialIdeal, sequential.wallMs / sequentialIdeal,
                100 * sequential.cpuMs / sequential.wallMs, sequential.good);
    std::printf("  concurrent run is %.1fx faster\n", sequential.wallMs / concurrent.wallMs);

    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    return concurrent.good == links && sequential.good == links ? 0 : 1;
}
