// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a session of 100,000 records and showing it in the views offscreen, beside the
// pairwise threading the views' rules describe (every unplaced record against every other).
//
//   bench_views               prints the figures
//   bench_views --demo FILE   writes a small session with threads and groups (for looking at)

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/QuestrelWindow.h"
#include "core/session/RecordGrouping.h"
#include "core/session/SessionFile.h"
#include "core/shell/DateUtil.h"
#include "ui/session/SessionCommands.h"
#include "ui/shell/MainForm.h"
#include "ui/views/SessionViews.h"

namespace {
using Clock = std::chrono::steady_clock;

// Returns the time since start in milliseconds as a fraction, so figures under one millisecond
// still show.
double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

TEntryRec makeRecord(int folder, int i) {
    static const char* const hosts[] = {"www.example.org", "docs.example.com", "Example.NET",
                                        "news.sample.org", "wiki.sample.com",  "blog.test.org",
                                        "shop.test.com",   "files.test.net"};
    static const char* const words[] = {"Qt",     "Linux",   "Desktop", "Search",
                                        "Engine", "Session", "Record",  "Thread"};
    TEntryRec r;
    // A few hundred hosts per folder, so that threads have members.
    const std::string host = std::to_string(i % 300) + "." + hosts[i % 8];
    r.Title = std::string(words[(i / 3) % 8]) + " result " + std::to_string(i) + " of folder " +
              std::to_string(folder);
    r.Link = (i % 5 == 0 ? "HTTP://" : "http://") + host + "/page/" + std::to_string(i) + ".html";
    r.Source = std::string("http://") + hosts[(i / 7) % 8] + "/";
    r.Description = "A description of result " + std::to_string(i) + " about " + words[i % 8] + " and more.";
    // Score ranges over 0 to 100 and Status over 0 to 3. Every third record is read, and dates
    // cycle over 30 consecutive day numbers.
    r.Score = (i * 7) % 101;
    r.Status = i % 4;
    r.Read = i % 3 == 0;
    r.Date = 46000 + (i % 30);
    r.RecReserved1 = r.RecReserved2 = r.RecReserved3 = " ";
    return r;
}

// Adds each folder at the top level (null parent) and then its records as children. A call with 10
// folders of 10,000 records gives the 100,000 records timed below.
void fillTree(TSessionTree& tree, int folders, int perFolder) {
    for (int f = 0; f < folders; ++f) {
        TEntryPRec folder;
        folder.Keywords = "search " + std::to_string(f);
        // Odd folders get "Web" and even ones "News", so grouping by category yields two groups.
        // Folder dates cycle over three day numbers.
        folder.Category = f % 2 ? "Web" : "News";
        folder.Package = "Default";
        folder.Date = 46000 + f % 3;
        folder.FolderReserved1 = folder.FolderReserved2 = folder.FolderReserved3 = " ";
        TSessionNode* node = tree.AddItem(nullptr, folder);
        for (int i = 0; i < perFolder; ++i)
            tree.AddItem(node, makeRecord(f, i));
    }
}

// The rule as written: each unplaced record heads a thread and collects every unplaced
// record, from the first, whose value begins with its key.
int pairwiseThreads(const TSessionNode* folder) {
    // Keys and lowered values are computed once, before the loops, so the quadratic part compares
    // strings only.
    const int n = folder->ChildCount();
    std::vector<std::string> keys(n), values(n);
    for (int i = 0; i < n; ++i) {
        values[i] = LowerText(folder->Child(i)->Record()->Link);
        keys[i] = DomainPrefix(folder->Child(i)->Record()->Link);
    }
    // A record placed as a member of an earlier thread never heads its own. The head count is
    // therefore the number of threads.
    std::vector<char> placed(n, 0);
    int heads = 0;
    for (int r = 0; r < n; ++r) {
        if (placed[r])
            continue;
        placed[r] = 1;
        ++heads;
        // A record with an empty key forms a thread of one and collects nothing.
        if (keys[r].empty())
            continue;
        // The scan restarts from the first record for each head, so the worst case is n squared
        // comparisons: 10^8 for 10,000 records. The compare matches only when the value begins
        // with the whole key. A value shorter than the key never matches.
        for (int s = 0; s < n; ++s)
            if (!placed[s] && values[s].compare(0, keys[r].size(), keys[r]) == 0)
                placed[s] = 1;
    }
    return heads;
}

// Builds three folders from the fixed rows below and saves them to path. On failure it prints the
// save error to stderr and returns false.
bool writeDemo(const std::string& path) {
    TSessionTree tree;
    // One row of the tables: the record text, its score and status, and the read and parked flags.
    struct R {
        const char* title;
        const char* link;
        const char* source;
        const char* description;
        int score;
        int status;
        bool read;
        bool parked;
    };
    // The rows include an uppercase scheme and host, a description holding CRLF and a link, and
    // the characters & < >.
    const R qt[] = {
        {"Qt Widgets - the classic desktop toolkit", "https://doc.qt.io/qt-6/qtwidgets-index.html",
         "http://www.example-search.com",
         "Qt Widgets provide the building blocks for classic desktop user interfaces.\r\nSee also "
         "https://wiki.qt.io/Main",
         96, 3, false, false},
        {"Qt Widgets examples", "https://doc.qt.io/qt-6/examples-widgets.html",
         "http://www.example-search.com", "Examples of Qt Widgets: trees, item views and delegates.", 88, 1,
         true, true},
        {"Item delegates in Qt", "https://doc.qt.io/qt-6/qstyleditemdelegate.html",
         "http://search.sample.org", "Custom drawing of the cells of an item view with a delegate.", 71, 1,
         false, false},
        {"Qt Wiki: model/view tips", "https://wiki.qt.io/Model_View_Tutorial", "http://search.sample.org",
         "Tips for Qt model/view programming & <widgets> in practice.", 64, 2, true, false},
        {"QTreeWidget class reference", "HTTPS://Doc.Qt.io/qt-6/qtreewidget.html",
         "http://www.example-search.com",
         "The QTreeWidget class provides a tree view that uses a predefined tree model.", 58, 3, false,
         false},
        {"Debian packages of Qt 6", "https://packages.debian.org/bookworm/qt6-base-dev",
         "http://search.sample.org", "Development files of the Qt 6 base modules for Debian.", 35, 0, true,
         false},
        {"Widgets on the Qt forum", "https://forum.qt.io/category/10/general-and-desktop",
         "http://www.example-search.com", "Questions about Qt widgets on Linux desktops.", 20, 3, false,
         false},
    };
    const R linux[] = {
        {"Linux desktop search tools", "https://wiki.archlinux.org/title/Desktop_search",
         "http://www.example-search.com", "An overview of desktop search on Linux.", 90, 3, false, false},
        {"Meta-search engines explained", "https://en.wikipedia.org/wiki/Metasearch_engine",
         "http://search.sample.org", "A metasearch engine queries several search engines at once.", 77, 1,
         true, false},
        {"Search engine list", "https://en.wikipedia.org/wiki/List_of_search_engines",
         "http://search.sample.org", "Lists of general and specialised search engines.", 60, 3, false, false},
    };
    // Captures tree by reference. Each call appends one top-level folder dated today, with the
    // given scheme index. DocSize is derived from the score: a score of 96 gives 35,616.
    auto addFolder = [&](const char* keywords, const char* category, int scheme, const R* begin,
                         const R* end) {
        TEntryPRec f;
        f.Keywords = keywords;
        f.Category = category;
        f.Package = "Default";
        f.Date = TodayDayNumber();
        f.SchemeIndex = scheme;
        f.FolderReserved1 = f.FolderReserved2 = f.FolderReserved3 = " ";
        TSessionNode* node = tree.AddItem(nullptr, f);
        for (const R* r = begin; r != end; ++r) {
            TEntryRec e;
            e.Title = r->title;
            e.Link = r->link;
            e.Source = r->source;
            e.Description = r->description;
            e.Score = r->score;
            e.Status = r->status;
            e.Read = r->read;
            e.Parked = r->parked;
            e.Date = TodayDayNumber();
            e.DocSize = r->score * 371;
            e.RecReserved1 = e.RecReserved2 = e.RecReserved3 = " ";
            tree.AddItem(node, e);
        }
    };
    addFolder("qt widgets", "Programming", 0, std::begin(qt), std::end(qt));
    addFolder("linux meta search", "Web", 1, std::begin(linux), std::end(linux));
    // The third folder reuses qt rows 2 and 3, the half-open range [begin+2, begin+4), so the same
    // two records appear in two folders.
    addFolder("qt delegates", "Programming", 2, std::begin(qt) + 2, std::begin(qt) + 4);
    std::string error;
    if (!SaveSessionFile(path, tree, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv) {
    // Without a display, Qt uses the offscreen platform unless the caller chose one. It has to be
    // set before QApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Demo mode returns before any QApplication exists; writeDemo only builds and saves a tree.
    if (argc == 3 && std::string(argv[1]) == "--demo")
        return writeDemo(argv[2]) ? 0 : 1;

    QApplication app(argc, argv);
    // The temporary directory and everything written into it are removed when dir is destroyed at
    // the end of main. appPath ends in a slash so file names can be appended directly.
    QTemporaryDir dir;
    const std::string appPath = (dir.path() + QStringLiteral("/")).toStdString();
    const std::string sessionPath = appPath + "big.vns";
    {
        // The tree lives only in this block, so its memory is freed before any timing starts.
        TSessionTree tree;
        fillTree(tree, 10, 10000);
        SaveSessionFile(sessionPath, tree);
    }
    std::printf("Session of 10 folders x 10,000 records (%lld bytes)\n",
                static_cast<long long>(QFileInfo(QString::fromStdString(sessionPath)).size()));

    // Settings and the session both live in the temporary directory.
    TQuestrelWindow window(nullptr, appPath, appPath + "settings.conf");
    TMainForm& form = *window.Form();
    form.Opts.AppPath = appPath;
    form.Opts.ViewThreadsBy = rtDomain;
    form.Opts.ViewFThreadsBy = fgCategory;
    form.resize(1200, 800);
    form.show();
    TSessionViews* views = window.Views();
    TSessionCommands* session = window.Session();
    // Every message prompt answers Ok at once, so no dialog can block the offscreen run. The
    // handler is removed again before returning.
    session->Prompts.Message = [](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) {
        return QMessageBox::Ok;
    };

    {
        // Times the core reader alone, for comparison with the full open below, which also fills
        // the views.
        TSessionTree tree;
        const auto start = Clock::now();
        LoadSessionFile(sessionPath, tree);
        std::printf("%-58s %9.1f ms\n", "read the session file alone (core)", msSince(start));
    }
    auto start = Clock::now();
    session->LoadSession(QString::fromStdString(sessionPath), false);
    std::printf("%-58s %9.1f ms   (goal: under 2000 ms)\n",
                "open 100,000 records: read, folders, records, report", msSince(start));

    // Domain comes first, so the first fill threads by domain, matching the option set before the
    // open.
    for (int mode : {rtDomain, rtNone, rtTitle, rtSource}) {
        form.Opts.ViewThreadsBy = mode;
        start = Clock::now();
        views->ShowFocusedFolder(false);
        // The labels are indexed by the mode value. They are right only if the modes are numbered
        // none, domain, title and source from 0.
        const char* names[] = {"none", "domain", "title", "source"};
        char label[80];
        std::snprintf(label, sizeof label, "fill 10,000 records threaded by %s", names[mode]);
        std::printf("%-58s %9.1f ms%s\n", label, msSince(start),
                    mode == rtDomain ? "   (goal: under 200 ms)" : "");
    }

    // The first folder, "search 0", with its 10,000 records.
    const TSessionNode* folder = form.SessionTree.Root()->Child(0);
    start = Clock::now();
    // The sorted core threading and the pairwise version run on the same folder. Both print a
    // thread count so the two can be compared.
    const auto groups = ThreadRecords(folder, rtDomain);
    std::printf("%-58s %9.1f ms   (%zu threads)\n", "threads by domain, sorted values (core)", msSince(start),
                groups.size());
    start = Clock::now();
    const int heads = pairwiseThreads(folder);
    std::printf("%-58s %9.1f ms   (%d threads)\n", "threads by domain, every pair compared (reference)",
                msSince(start), heads);

    // Applying fgNone first means the timed call below switches from no grouping to grouping by
    // category.
    form.Opts.ViewFThreadsBy = fgNone;
    views->ApplyGrouping();
    form.Opts.ViewFThreadsBy = fgCategory;
    start = Clock::now();
    views->ApplyGrouping();
    std::printf("%-58s %9.1f ms\n", "group the folders view by category", msSince(start));
    session->Prompts.Message = nullptr;
    // The modified flag is cleared before the window is destroyed on return.
    session->SetModified(false);
    return 0;
}
