// SPDX-License-Identifier: GPL-3.0-or-later
// A run whose owner's event loop is told to quit (the application closing) and that is then freed
// while it goes on ends every thread before it goes. Its own program: once told to quit, no event
// loop of this process runs again.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "SearchTestSupport.h"
#include "cli/RunToEnd.h"
#include "core/search/SearchRun.h"

TEST(SearchRunQuit, ApplicationQuitMidRunEndsEveryThreadFirst) {
    TTestServer s;
    s.http().Get(R"(/e\d+)", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(ResultsPage(3), "text/html");
    });
    s.start();
    TEngineLibrary lib;
    std::vector<std::string> queue;
    for (int i = 1; i <= 8; ++i)
        queue.push_back(lib.addEngine("e" + std::to_string(i),
                                      TEngineLibrary::GetEngine(s.base(), "/e" + std::to_string(i))));
    TFinderOpts opts;
    opts.MaxConnects = 3;
    opts.MaxResults = 1000;
    TSessionTree tree;
    auto run = std::make_unique<TSearchRun>(tree);
    int added = 0;
    bool finished = false;
    QObject::connect(run.get(), &TSearchRun::RecordAdded, run.get(), [&](TSessionNode*, TSessionNode*) {
        if (++added == 2)
            QCoreApplication::exit(0);
    });
    QObject::connect(run.get(), &TSearchRun::Finished, run.get(), [&] { finished = true; });
    TSessionNode* folder = TSearchRun::CreateFolder(tree, "x", "Test", "Cat", 0);
    ASSERT_TRUE(RunToEnd(*run, opts, "x", queue, folder));
    EXPECT_FALSE(finished);
    EXPECT_TRUE(run->IsRunning());
    run.reset(); // stops, serves and joins its threads (a thread still running would crash here)
    EXPECT_GE(folder->ChildCount(), 2);
    EXPECT_LT(folder->ChildCount(), 24); // stopped before all engines were queried
}
