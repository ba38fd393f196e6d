// SPDX-License-Identifier: GPL-3.0-or-later
// What a progress panel shows for each notification, the log line it writes, and the reasons
// told for a page that gave no result.

#include <gtest/gtest.h>

#include <QDirIterator>

#include "SearchTestSupport.h"
#include "core/search/BotCheck.h"
#include "core/search/SearchProgress.h"

TEST(ProgressPanel, NotificationsSetTheTextsBarAndLogLines) {
    TProgressPanelState p;
    p.BarMax = 10; // ResultsPerEngine
    EXPECT_EQ(p.StatusText, "Loading, please wait  ...");
    EXPECT_EQ(p.EngineLabel, "Loading engine information ...");

    TProgressLogLine l = PanelEngineInfo(p, "http://e.org/", "An engine");
    EXPECT_EQ(l.Kind, 'G');
    EXPECT_EQ(l.Text, "Loading info for [http://e.org/] An engine");
    EXPECT_EQ(p.EngineLabel, "An engine");
    EXPECT_EQ(p.StatusText, "Engine initialization...");

    l = PanelStatus(p, "Connecting..");
    EXPECT_EQ(l.Kind, 'I');
    EXPECT_EQ(l.Text, "http://e.org/:Connecting..");

    // Without an announced length: "unknown size" and a bar of 10000.
    l = PanelStartDownload(p, -1);
    EXPECT_EQ(l.Text, "http://e.org/ : Start downloading results page (unknown size)");
    EXPECT_EQ(p.BarMax, 10000);
    l = PanelStartDownload(p, 2048);
    EXPECT_EQ(l.Kind, 'G');
    EXPECT_EQ(p.StatusText, "Start downloading results page (2KB)");
    EXPECT_EQ(p.BarMax, 2048);

    l = PanelProgress(p, 1024);
    EXPECT_EQ(l.Kind, 0); // no log line
    EXPECT_EQ(p.StatusText, "Downloading: 1KB of 2KB done ");
    PanelProgress(p, 5000);
    EXPECT_EQ(p.BarPosition, 2048); // the bar stops at its maximum

    // 7 of 10: the completed text; the results text alone when the limit was reached.
    l = PanelResults(p, 7);
    EXPECT_EQ(l.Kind, 'I');
    EXPECT_EQ(l.Text, "http://e.org/:7 results were found");
    l = PanelCompleted(p);
    EXPECT_EQ(l.Kind, 'S');
    EXPECT_EQ(l.Text, "http://e.org/ : download completed");
    EXPECT_EQ(p.StatusText, "Completed. 7 results were found");

    l = PanelError(p, "Unable to connect!");
    EXPECT_EQ(l.Kind, 'E');
    EXPECT_EQ(l.Text, "http://e.org/ : Unable to connect!");
    EXPECT_TRUE(p.StatusError);
    EXPECT_EQ(p.BarPosition, p.BarMax);
    // The thread's closing notice is logged but leaves the failure reason on the panel.
    l = PanelStatus(p, "HTTP thread closed.");
    EXPECT_EQ(l.Text, "http://e.org/:HTTP thread closed.");
    EXPECT_EQ(p.StatusText, "Unable to connect!");
    EXPECT_TRUE(p.StatusError);
    PanelEngineInfo(p, "http://f.org/", "Next");
    EXPECT_FALSE(p.StatusError); // the next engine starts in the normal colour
    EXPECT_EQ(p.BarPosition, 0);
}

TEST(BotCheck, RecognisesChallengePagesOnly) {
    struct TCase {
        const char* page;
        bool blocked;
    } cases[] = {
        {"<p>Unfortunately, bots use DuckDuckGo too.</p>", true},
        {"<p>Our systems have detected   unusual\r\n traffic from your network</p>", true},
        {"<title>One last step</title>", true},
        {"Please&nbsp;verify you&nbsp;are human", true},
        {"<div class=\"g-recaptcha\" data-sitekey=\"x\"></div>", true},
        {"<TITLE>Captcha</TITLE>", true},
        {"<p>No results found for your search.</p>", false},
        {"<p>Robotics and human factors</p>", false},
        {"", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(LooksLikeBotCheck(c.page), c.blocked) << c.page;

    const std::string fixtures = FixturesDir();
    if (fixtures.empty())
        GTEST_SKIP() << "recorded pages absent";
    EXPECT_TRUE(LooksLikeBotCheck(ReadFileBytes(fixtures + "/serp/duckduckgo-lite-challenge/1.html")));
    // Every recorded result page of a working engine passes.
    QDirIterator pages(QString::fromStdString(fixtures + "/serp"), {QStringLiteral("*.html")}, QDir::Files,
                       QDirIterator::Subdirectories);
    int checked = 0;
    while (pages.hasNext()) {
        const QString page = pages.next();
        if (page.contains(QStringLiteral("challenge")) || page.contains(QStringLiteral("/serp/blocked/")))
            continue;
        ++checked;
        EXPECT_FALSE(LooksLikeBotCheck(ReadFileBytes(page.toStdString()))) << page.toStdString();
    }
    EXPECT_GT(checked, 0);
}

TEST(EmptyPage, TellsBlockedScriptBuiltAndFoundNothingApart) {
    using K = TEmptyPage;
    const struct {
        const char* page;
        K kind;
    } cases[] = {
        {"<p>Sorry, we are not yet available in your  country.</p>", K::Blocked},
        {"<h4>Enter the characters you see below</h4>", K::Blocked},
        {"<title>Verifying your request</title>", K::Blocked},
        // A challenge page runs scripts too: the block wins.
        {"<noscript>Please enable JavaScript</noscript><p>Are you a robot?</p>", K::Blocked},
        {"<p class=\"mw-search-nonefound\">There were no results matching the query.</p>", K::NoResults},
        {"<h3>We couldn\u2019t find any repositories matching 'x'</h3>", K::NoResults},
        {"<h1><span>0 results for</span> x</h1>", K::NoResults},
        // The engine's own word that it found nothing, in a page that is a script shell.
        {"<script src=\"/_next/static/a.js\"></script><p>No results found</p>", K::NoResults},
        {"<script>var ytInitialData = {};</script>", K::NeedsBrowser},
        {"<script src=\"/_next/static/chunks/main.js\"></script>", K::NeedsBrowser},
        {"<p>10 results for <a href=\"/x\">x</a></p>", K::Unknown},
        {"<p><a href='https://x.example/'>Robotics</a> and human factors</p>", K::Unknown},
        // Nothing, or not one link: the page was empty.
        {"<p>10 results for x</p>", K::Empty},
        {"<!-- <a href=\"https://x.example/\">x</a> --><a name=top></a>", K::Empty},
        {"", K::Empty},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyEmptyPage(c.page), c.kind) << c.page;
    EXPECT_EQ(EmptyPageMessage(K::NeedsBrowser), "This engine needs a browser");
    EXPECT_EQ(EmptyPageMessage(K::Unknown), "");

    const std::string fixtures = FixturesDir();
    if (fixtures.empty())
        GTEST_SKIP() << "recorded pages absent";
    const struct {
        const char* folder;
        K kind;
    } folders[] = {{"blocked", K::Blocked}, {"needs-script", K::NeedsBrowser}, {"no-results", K::NoResults}};
    for (const auto& f : folders) {
        QDirIterator pages(QString::fromStdString(fixtures + "/serp/" + f.folder), {QStringLiteral("*.html")},
                           QDir::Files);
        int checked = 0;
        while (pages.hasNext()) {
            const std::string page = pages.next().toStdString();
            EXPECT_EQ(ClassifyEmptyPage(ReadFileBytes(page)), f.kind) << page;
            ++checked;
        }
        EXPECT_GT(checked, 0) << f.folder;
    }
}
