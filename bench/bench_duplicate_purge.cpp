// SPDX-License-Identifier: GPL-3.0-or-later
// Duplicate purges: the hashed purge beside the pairwise walk it replaces (every record
// compared with every other), on one folder with 30% duplicates, in the same run.

#include <QString>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "core/session/DuplicatePurge.h"
#include "core/session/SessionTree.h"

namespace {
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string Link(int i) {
    return "http://www.example" + std::to_string(i % 97) + ".com/path/to/page" + std::to_string(i) + ".html";
}

// `records` records of which 30% repeat an earlier link in another letter case or with a
// space in it; one in fifty is parked.
TSessionNode* FillFolder(TSessionTree& tree, int records) {
    TEntryPRec f;
    f.Keywords = "bench";
    TSessionNode* folder = tree.AddItem(nullptr, f);
    std::mt19937 rng(42);
    const int distinct = records * 7 / 10;
    std::uniform_int_distribution<int> pick(0, distinct - 1), percent(0, 99);
    for (int i = 0; i < records; ++i) {
        TEntryRec r;
        std::string link = Link(i < distinct ? i : pick(rng));
        if (i >= distinct) {
            link.replace(0, 11, "HTTP://WWW.");
            link.insert(link.size() - 5, " ");
        }
        r.Link = link;
        r.Title = "Result " + std::to_string(i);
        r.Parked = percent(rng) < 2;
        tree.AddItem(folder, r);
    }
    return folder;
}

// Space-free links compared without letter case: byte by byte for ASCII, as text otherwise.
bool SameKey(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && a[i] == ' ')
            ++i;
        while (j < b.size() && b[j] == ' ')
            ++j;
        if (i == a.size() || j == b.size())
            return i == a.size() && j == b.size();
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
        if (x >= 0x80 || y >= 0x80)
            break;
        if (std::tolower(x) != std::tolower(y))
            return false;
        ++i;
        ++j;
    }
    auto strip = [](std::string s) {
        std::erase(s, ' ');
        return QString::fromStdString(s);
    };
    return QString::compare(strip(a), strip(b), Qt::CaseInsensitive) == 0;
}

// The walk as first laid down: for each record, every other record of the folder.
// Stops after `budgetSeconds`; `turns` tells how many records had their turn.
int Pairwise(TSessionTree& tree, TSessionNode* f, double budgetSeconds, int* turns) {
    const auto start = Clock::now();
    int purged = 0;
    *turns = 0;
    for (int j = 0; j < f->ChildCount(); ++j, ++*turns) {
        if (Seconds(start) > budgetSeconds)
            return purged;
        TSessionNode* r = f->Child(j);
        for (int i = 0; i < f->ChildCount();) {
            TSessionNode* s = f->Child(i);
            if (s != r && SameKey(s->Record()->Link, r->Record()->Link) && !s->Record()->Parked) {
                if (i < j)
                    --j;
                tree.DeleteItem(s);
                ++purged;
                continue;
            }
            ++i;
        }
    }
    return purged;
}
} // namespace

int main(int argc, char** argv) {
    // The pairwise walk is stopped after this many seconds and its full time extrapolated
    // from the share of the outer walk it covered.
    const double budget = argc > 1 ? std::atof(argv[1]) : 20.0;
    std::printf("%-10s %14s %10s %22s %10s\n", "records", "hashed (ms)", "purged", "pairwise (s)", "purged");
    for (int records : {50000, 200000}) {
        TSessionTree fastTree;
        TSessionNode* fast = FillFolder(fastTree, records);
        auto start = Clock::now();
        TDuplicatePurge purge(fastTree, fast);
        while (!purge.Done())
            purge.Advance(1000);
        const int fastPurged = purge.Commit();
        const double fastSeconds = Seconds(start);

        TSessionTree slowTree;
        TSessionNode* slow = FillFolder(slowTree, records);
        int turns = 0;
        start = Clock::now();
        const int slowPurged = Pairwise(slowTree, slow, budget, &turns);
        const double slowSeconds = Seconds(start);
        // The full walk gives every surviving record one turn, each a pass over the folder.
        const int fullTurns = records - fastPurged;
        const bool finished = turns >= fullTurns;
        char slowText[64];
        if (finished)
            std::snprintf(slowText, sizeof slowText, "%.1f", slowSeconds);
        else
            std::snprintf(slowText, sizeof slowText, "~%.0f (est., %d%% run)",
                          slowSeconds / turns * fullTurns, turns * 100 / fullTurns);
        std::printf("%-10d %14.1f %10d %22s %10s\n", records, fastSeconds * 1000, fastPurged, slowText,
                    finished ? std::to_string(slowPurged).c_str() : "-");
    }
    return 0;
}
