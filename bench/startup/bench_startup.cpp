// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and idle memory of the desktop program beside a bare Qt Widgets window with the same
// chrome, and start-up of `questrel-cli session show` beside a bare QCoreApplication program.
// Every program runs in a fresh home folder; rounds are interleaved and medians reported.
//
//   bench_startup [--rounds N] [--before-app PATH] [--before-cli PATH]
//
// --before-* add the programs of another build (the one before a change) as further columns.
// Runs offscreen unless DISPLAY names an X server (xvfb-run -a bench_startup).

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/session/SessionFile.h"
#include "core/session/SessionTree.h"

// The parent's environment, copied by environment().
extern char** environ;

namespace {
namespace fs = std::filesystem;

// The same monotonic clock the marker library stamps with, so the child's "shown" stamp minus this
// value measures across processes.
long long nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Upper median: with an even count it takes the higher of the middle two, e.g. {1,2,3,4} gives 3.
// It returns 0 when empty, and main's ratio checks skip zeros.
double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct TProgram {
    std::string Label;
    std::string Path;
    std::vector<std::string> Arguments;
};

struct THome {
    fs::path Root;
    // Each run gets its own temporary home directory, removed on destruction with errors ignored,
    // so no run sees another run's settings, data or caches.
    THome() {
        char pattern[] = "/tmp/questrel-bench-XXXXXX";
        Root = mkdtemp(pattern);
        // Not a first start: the first-start wizard would wait for an answer.
        fs::create_directories(Root / "config/Tarnwell");
        std::ofstream(Root / "config/Tarnwell/Questrel.conf") << "[General]\nProxy=\n";
    }
    ~THome() {
        std::error_code ignored;
        fs::remove_all(Root, ignored);
    }
};

// The parent's variables go into a map, so each name appears once and later assignments override
// it. Home and all four XDG directories are redirected into the temporary root. The marker library
// is preloaded only for window runs.
std::vector<std::string> environment(const THome& home, bool preloadMarker) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        // Entries with no '=' are dropped.
        if (eq != std::string::npos)
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    env["HOME"] = home.Root.string();
    env["XDG_CONFIG_HOME"] = (home.Root / "config").string();
    env["XDG_DATA_HOME"] = (home.Root / "data").string();
    env["XDG_STATE_HOME"] = (home.Root / "state").string();
    env["XDG_CACHE_HOME"] = (home.Root / "cache").string();
    // With no DISPLAY the children render offscreen.
    if (!env.count("DISPLAY"))
        env["QT_QPA_PLATFORM"] = "offscreen";
    if (preloadMarker)
        env["LD_PRELOAD"] = SHOWN_MARKER;
    std::vector<std::string> out;
    for (const auto& [name, value] : env)
        out.push_back(name + "=" + value);
    return out;
}

struct TChild {
    pid_t Pid = -1;
    int Stderr = -1;
};

// The child's stdout goes to /dev/null and its stderr to a pipe; the read end is returned. Both
// pipe ends are close-on-exec, and dup2 clears that flag on fd 2, so the child keeps only its
// stderr copy. A failed pipe gives Pid -1 and Stderr -1.
TChild spawn(const TProgram& program, const std::vector<std::string>& env) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    // argv[0] is the program path. The pointers refer into `program` and `env`, which outlive
    // posix_spawn.
    std::vector<char*> argv{const_cast<char*>(program.Path.c_str())};
    for (const std::string& a : program.Arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    TChild child;
    if (posix_spawn(&child.Pid, program.Path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        child.Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so that the child's exit closes the pipe, and read() then
    // returns 0.
    close(pipeFds[1]);
    child.Stderr = pipeFds[0];
    return child;
}

// Reads the child's standard error until a line starts with `marker` or the deadline passes.
std::optional<std::string> waitForLine(int fd, const std::string& marker, int timeoutMs) {
    std::string buffer;
    const long long deadline = nowNs() + timeoutMs * 1000000LL;
    while (nowNs() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Remaining milliseconds, at least 1. A negative timeout would make poll wait
        // indefinitely.
        const int left = static_cast<int>((deadline - nowNs()) / 1000000LL);
        // On a timeout or error it loops back to the deadline check.
        if (poll(&p, 1, std::max(left, 1)) <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        // End of file (the child closed stderr or exited) or a read error ends the wait.
        if (n <= 0)
            return std::nullopt;
        buffer.append(chunk, static_cast<size_t>(n));
        // The whole buffer is rescanned after each chunk; a line without its newline yet waits for
        // a later chunk.
        for (size_t start = 0, end; (end = buffer.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = buffer.substr(start, end - start);
            // rfind at position 0 is a starts-with test.
            if (line.rfind(marker, 0) == 0)
                return line;
        }
    }
    return std::nullopt;
}

// Reads the kB figure from smaps_rollup, which totals all mappings. atol skips the spaces and
// stops at " kB". Returns -1 if the file or field is missing.
long smapsKb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    const std::string prefix = field;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::atol(line.c_str() + prefix.size());
    return -1;
}

// Counts distinct paths containing ".so", so a library mapped in several segments counts once.
int mappedLibraries(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> libraries;
    for (std::string line; std::getline(in, line);) {
        const auto slash = line.find('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            libraries.insert(line.substr(slash));
    }
    return static_cast<int>(libraries.size());
}

// Sends SIGTERM, then polls up to 500 x 10 ms = 5 s for exit; after that it sends SIGKILL and
// waits blocking. The child is reaped and the pipe closed on both paths.
void stop(TChild& child) {
    kill(child.Pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(child.Pid, nullptr, WNOHANG) == child.Pid) {
            close(child.Stderr);
            return;
        }
        usleep(10000);
    }
    kill(child.Pid, SIGKILL);
    waitpid(child.Pid, nullptr, 0);
    close(child.Stderr);
}

// One value per successful round. Libraries is kept as double so median() applies.
struct TWindowFigures {
    std::vector<double> StartMs, RssMb, PssMb, Libraries;
};

void runWindow(const TProgram& program, TWindowFigures& figures) {
    THome home;
    const std::vector<std::string> env = environment(home, true);
    // Stamped before spawning, so the start time includes the spawn and exec.
    const long long start = nowNs();
    TChild child = spawn(program, env);
    if (child.Pid < 0) {
        std::fprintf(stderr, "%s: could not start\n", program.Path.c_str());
        return;
    }
    const std::optional<std::string> line = waitForLine(child.Stderr, "shown ", 30000);
    if (!line) {
        std::fprintf(stderr, "%s: no main window within 30 s\n", program.Path.c_str());
        stop(child);
        return;
    }
    // Skips the 6 characters of "shown " to reach the child's nanosecond stamp. A failed round
    // pushes nothing, so its medians cover fewer rounds.
    figures.StartMs.push_back((std::atoll(line->c_str() + 6) - start) / 1e6);
    // Idle: a second after the window came up.
    usleep(1000000);
    figures.RssMb.push_back(smapsKb(child.Pid, "Rss:") / 1024.0);
    figures.PssMb.push_back(smapsKb(child.Pid, "Pss:") / 1024.0);
    figures.Libraries.push_back(mappedLibraries(child.Pid));
    stop(child);
}

// Time from before the spawn until waitpid returns. A spawn failure gives -1, which enters the
// median. A nonzero exit is reported with the raw wait status, and its time is still returned.
double runToExit(const TProgram& program) {
    THome home;
    const std::vector<std::string> env = environment(home, false);
    const long long start = nowNs();
    TChild child = spawn(program, env);
    if (child.Pid < 0)
        return -1;
    int status = 0;
    waitpid(child.Pid, &status, 0);
    const double ms = (nowNs() - start) / 1e6;
    close(child.Stderr);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "%s: exit status %d\n", program.Path.c_str(), status);
    return ms;
}

int lddCount(const std::string& path) {
    // Counts the lines of ldd's output; -1 if popen fails.
    const std::string command = "ldd '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    int lines = 0;
    for (int c; (c = std::fgetc(pipe)) != EOF;)
        lines += c == '\n';
    pclose(pipe);
    return lines;
}

// One folder with 20 records, saved as bench.vns. Every command-line round reads this same file.
std::string writeSession(const fs::path& folder) {
    TSessionTree tree;
    TEntryPRec folderRec;
    folderRec.Keywords = "oxygen";
    folderRec.Category = "Web";
    TSessionNode* node = tree.AddItem(nullptr, folderRec);
    for (int i = 0; i < 20; ++i) {
        TEntryRec rec;
        rec.Title = "Result " + std::to_string(i);
        rec.Link = "https://example.org/" + std::to_string(i);
        rec.Description = "About result " + std::to_string(i);
        tree.AddItem(node, rec);
    }
    const std::string path = (folder / "bench.vns").string();
    SaveSessionFile(path, tree);
    return path;
}
} // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    std::string beforeApp, beforeCli;
    // Flags are read in pairs. An unknown flag skips its value, and a lone trailing argument is
    // ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (flag == "--before-app")
            beforeApp = argv[i + 1];
        else if (flag == "--before-cli")
            beforeCli = argv[i + 1];
    }
    std::printf("%s, %d interleaved rounds, medians\n\n", std::getenv("DISPLAY") ? "X server" : "offscreen",
                rounds);

    // Index 0 is the program and index 1 the bare yardstick; the ratios below rely on this order.
    std::vector<TProgram> windows{{"questrel", QUESTREL_APP, {}},
                                  {"bare Qt Widgets window", BARE_WINDOW, {}}};
    if (!beforeApp.empty())
        windows.push_back({"questrel before", beforeApp, {}});
    std::vector<TWindowFigures> windowFigures(windows.size());

    // Lives to the end of main, so the session file outlasts every round.
    THome sessionHome;
    const std::string session = writeSession(sessionHome.Root);
    std::vector<TProgram> clis{{"questrel-cli session show", QUESTREL_CLI, {"session", "show", session}},
                               {"bare QCoreApplication", BARE_CORE, {session}}};
    if (!beforeCli.empty())
        clis.push_back({"questrel-cli before", beforeCli, {"session", "show", session}});
    std::vector<std::vector<double>> cliMs(clis.size());

    for (int r = 0; r < rounds; ++r) {
        for (size_t k = 0; k < windows.size(); ++k) {
            // Rotates the starting program, so round r begins at index r mod n. With 3 programs,
            // round 1 runs 1, 2, 0, so no program always starts first. Figures stay filed by `i`.
            const size_t i = (k + static_cast<size_t>(r)) % windows.size();
            runWindow(windows[i], windowFigures[i]);
        }
        for (size_t k = 0; k < clis.size(); ++k) {
            const size_t i = (k + static_cast<size_t>(r)) % clis.size();
            cliMs[i].push_back(runToExit(clis[i]));
        }
    }

    std::printf("%-26s %12s %10s %10s %10s\n", "desktop program", "to window ms", "RSS MB", "PSS MB",
                "libraries");
    for (size_t i = 0; i < windows.size(); ++i) {
        const TWindowFigures& f = windowFigures[i];
        std::printf("%-26s %12.1f %10.1f %10.1f %10.0f\n", windows[i].Label.c_str(), median(f.StartMs),
                    median(f.RssMb), median(f.PssMb), median(f.Libraries));
    }
    const double bareStart = median(windowFigures[1].StartMs);
    const double barePss = median(windowFigures[1].PssMb);
    // Printed only when both bare medians are positive, which excludes the empty-median case.
    if (bareStart > 0 && barePss > 0)
        std::printf("questrel / bare window: start %.2fx, PSS %.2fx\n\n",
                    median(windowFigures[0].StartMs) / bareStart, median(windowFigures[0].PssMb) / barePss);

    std::printf("%-26s %12s %10s\n", "command line", "to exit ms", "ldd lines");
    for (size_t i = 0; i < clis.size(); ++i)
        std::printf("%-26s %12.1f %10d\n", clis[i].Label.c_str(), median(cliMs[i]), lddCount(clis[i].Path));
    const double bareCli = median(cliMs[1]);
    if (bareCli > 0)
        std::printf("session show / bare QCoreApplication: %.2fx\n", median(cliMs[0]) / bareCli);
    return 0;
}
