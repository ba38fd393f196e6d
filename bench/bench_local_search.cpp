// SPDX-License-Identifier: GPL-3.0-or-later
// The local search's content scan against ripgrep and grep, side by side on one generated tree:
// 20,000 files of about 300 MB (text of varied sizes, 1% holding the phrase, some binary) in a
// temporary folder, warm in the page cache. Each tool lists every file holding the phrase; the
// best of a few rounds is printed, and the file sets are compared.
//
//   build/bench/bench_local_search [FILES] [ROUNDS]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/maintenance/FindFileUnit.h"

namespace {
// A phrase with a rare letter, and one of common letters only (the scan's harder case).
const std::string kPhrases[] = {"zqxv questrel needle", "stone at eaten sea"};

// Generated text is drawn uniformly from these words, some of them non-ASCII so the files also
// hold multi-byte UTF-8; no word contains "zqxv" or "stone", so the text between words never forms
// either phrase.
const char* const kWords[] = {
    "search", "engine", "result", "folder", "record",   "session", "query", "link", "title", "page", "local",
    "file",   "import", "export", "report", "the",      "of",      "and",   "to",   "in",    "a",    "is",
    "that",   "for",    "поиск",  "файл",   "страница", "ссылка",  "Linux", "Qt",   "data",  "text"};

// withPhrase[k] holds the path of every text file Generate gave kPhrases[k]; it is the set each
// tool's list is checked against.
struct TTree {
    int files = 0;
    int64_t bytes = 0;
    std::set<std::string> withPhrase[2];
};

// Files go 1000 to a d folder and 100 to an s subfolder, e.g. i = 12345 gives d12/s3/f12345.txt;
// the fixed seed makes every run build the same tree.
TTree Generate(const std::string& root, int count) {
    std::mt19937 rng(20261216);
    std::lognormal_distribution<double> size(9.2, 1.0); // median about 10 KB
    std::uniform_int_distribution<int> word(0, static_cast<int>(std::size(kWords)) - 1);
    TTree tree;
    for (int i = 0; i < count; ++i) {
        const std::string dir = root + "/d" + std::to_string(i / 1000) + "/s" + std::to_string(i / 100 % 10);
        // The 100 consecutive files from a multiple of 100 share one folder, so it is made once,
        // before the first of them.
        if (i % 100 == 0)
            QDir().mkpath(QString::fromStdString(dir));
        const bool binary = i % 50 == 7; // 2% binary
        // 1% of the files hold each phrase, somewhere in their text.
        const int phrase = binary ? -1 : i % 100 == 42 ? 0 : i % 100 == 17 ? 1 : -1;
        const std::string path = dir + "/f" + std::to_string(i) + (binary ? ".bin" : ".txt");
        // The drawn size is held between 200 bytes and 400 KB, so no file is empty or huge.
        const size_t target = std::clamp<size_t>(static_cast<size_t>(size(rng)), 200, 400000);
        std::string body;
        body.reserve(target + 64);
        if (binary) {
            std::uniform_int_distribution<int> byte(0, 255);
            while (body.size() < target)
                body += static_cast<char>(byte(rng));
        } else {
            // Without a phrase, the position is target + 1, which the loop below never reaches, so
            // kPhrases[-1] is never read.
            const size_t at =
                phrase >= 0 ? std::uniform_int_distribution<size_t>(0, target)(rng) : target + 1;
            bool placed = false;
            while (body.size() < target) {
                // The phrase goes in at the first word boundary at or past its position, never
                // inside a word.
                if (!placed && body.size() >= at) {
                    body += kPhrases[phrase] + " ";
                    placed = true;
                }
                body += kWords[word(rng)];
                body += body.size() % 71 < 6 ? '\n' : ' ';
            }
            // When the last word took the body past the target before it reached the phrase's
            // position, the phrase is appended, so every file counted in withPhrase does hold it.
            if (phrase >= 0 && !placed)
                body += kPhrases[phrase];
            if (phrase >= 0)
                tree.withPhrase[phrase].insert(path);
        }
        // The temporary stream is closed at the end of this statement, so each file is complete
        // before any tool runs.
        std::ofstream(path, std::ios::binary).write(body.data(), static_cast<std::streamsize>(body.size()));
        tree.bytes += static_cast<int64_t>(body.size());
        ++tree.files;
    }
    return tree;
}

std::set<std::string> Lines(const QByteArray& out) {
    std::set<std::string> lines;
    // The empty piece that follows the final newline is skipped.
    for (const QByteArray& l : out.split('\n'))
        if (!l.isEmpty())
            lines.insert(l.toStdString());
    return lines;
}

// Runs a tool; its file list and the time taken.
std::set<std::string> RunTool(const QString& program, const QStringList& args, double& ms) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    // Waits with no time limit; the time includes starting the process.
    p.waitForFinished(-1);
    ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    return Lines(p.readAllStandardOutput());
}

std::set<std::string> RunQuestrel(const std::string& root, const std::string& phrase, double& ms) {
    std::set<std::string> found;
    TFindFile find;
    // Each hit's path is rebuilt as folder/name, the form Generate stored, so the sets compare
    // directly.
    QObject::connect(
        &find, &TFindFile::Found, &find,
        [&](const std::string& folder, const TFoundFile& entry) { found.insert(folder + "/" + entry.Name); });
    find.SearchDirs = {root + "/*"};
    find.ContainingText = phrase;
    // Case-sensitive, like rg -F and grep -F by default; two readers match rg's -j2.
    find.CaseInsensitive = false;
    find.ReaderThreads = 2;
    QElapsedTimer t;
    t.start();
    find.Start(); // not threaded: returns when the search is over
    ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    return found;
}

struct TTool {
    TTool(const char* n, std::function<std::set<std::string>(double&)> r) : name(n), run(std::move(r)) {}
    const char* name;
    std::function<std::set<std::string>(double&)> run;
    // Any first run is faster than this, so it replaces it; files keeps the last round's list.
    double best = 1e300;
    std::set<std::string> files;
};
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A missing or non-numeric count reads as 0 and becomes 100; rounds becomes at least 1.
    const int count = argc > 1 ? std::max(100, std::atoi(argv[1])) : 20000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir dir;
    const std::string root = QDir(dir.path()).filePath(QStringLiteral("tree")).toStdString();
    std::printf("Generating %d files...\n", count);
    const TTree tree = Generate(root, count);
    std::printf("%d files, %.1f MB, %zu and %zu holding the two phrases\n", tree.files,
                static_cast<double>(tree.bytes) / 1e6, tree.withPhrase[0].size(), tree.withPhrase[1].size());
    const QString where = QString::fromStdString(root);
    double warm = 0;
    // One grep over every file, its result and time discarded, so the first timed tool does not
    // pay for reading from disk.
    RunTool(QStringLiteral("grep"), {QStringLiteral("-rlF"), QStringLiteral("warm"), where},
            warm); // page cache
    bool same = true;
    for (int k = 0; k < 2; ++k) {
        const std::string& text = kPhrases[k];
        const QString phrase = QString::fromStdString(text);
        std::vector<TTool> tools;
        tools.emplace_back("questrel (2 readers)", [&](double& ms) { return RunQuestrel(root, text, ms); });
        tools.emplace_back("rg -l -F -j2", [&](double& ms) {
            return RunTool(QStringLiteral("rg"),
                           {QStringLiteral("-l"), QStringLiteral("-F"), QStringLiteral("-j2"), phrase, where},
                           ms);
        });
        tools.emplace_back("grep -rlF", [&](double& ms) {
            return RunTool(QStringLiteral("grep"), {QStringLiteral("-rlF"), phrase, where}, ms);
        });
        // Each round runs every tool once, so all of them see the same machine load.
        for (int r = 0; r < rounds; ++r) {
            for (TTool& tool : tools) {
                double ms = 0;
                tool.files = tool.run(ms);
                tool.best = std::min(tool.best, ms);
            }
        }
        std::printf("\nList every file holding \"%s\" (best of %d rounds, warm cache):\n", text.c_str(),
                    rounds);
        // tools[1] is ripgrep; every tool's best time is divided by ripgrep's.
        const double rg = tools[1].best;
        for (const TTool& tool : tools) {
            std::printf("  %-22s %9.1f ms  %6.2fx ripgrep  %zu files%s\n", tool.name, tool.best,
                        tool.best / rg, tool.files.size(),
                        tool.files == tree.withPhrase[k] ? "" : "  (NOT the generated set)");
        }
        // Only this program's lists decide the exit code; a wrong list from rg or grep is printed
        // but does not fail the run.
        same = same && tools[0].files == tree.withPhrase[k];
    }
    return same ? 0 : 1;
}
