// SPDX-License-Identifier: GPL-3.0-or-later
// The link validator against real servers on 127.0.0.1, and the validation run around it:
// concurrency limits, order of the results, cancelling, local files, applying and purging.

#include <QDir>
#include <QFile>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "ValidationTestSupport.h"
#include "cli/RunToEnd.h"
#include "core/maintenance/ValidationRun.h"
#include "core/shell/finderOptsUnit.h"

namespace {
using Clock = std::chrono::steady_clock;

TValidatorOptions Quick(int timeout = 10) {
    TValidatorOptions o;
    o.TimeOut = timeout;
    return o;
}

struct THttpCase {
    const char* path;
    TLinkVerdict verdict;
    int code;
    int64_t size;
    const char* movedTo; // path of the new location, or null
};

TEST(URLValidator, HttpAnswersAreJudgedByTheirFinalStatus) {
    TLinkSite site;
    const THttpCase cases[] = {
        {"/ok", TLinkVerdict::Good, 200, 11, nullptr},
        {"/nolength", TLinkVerdict::Good, 200, -1, nullptr},
        {"/moved", TLinkVerdict::Good, 200, 11, "/ok"},
        {"/missing", TLinkVerdict::Bad, 404, 0, nullptr},
        {"/nohead", TLinkVerdict::Good, 200, 36, nullptr},
        {"/nohead501", TLinkVerdict::Good, 200, 36, nullptr},
        {"/loop", TLinkVerdict::Bad, 302, 0, nullptr},
        {"/busy", TLinkVerdict::NotChecked, 429, 0, nullptr},
        {"/unavailable", TLinkVerdict::NotChecked, 503, 0, nullptr},
        {"/nolocation", TLinkVerdict::Bad, 302, 0, nullptr},
    };
    TURLValidator validator(Quick());
    for (const THttpCase& c : cases) {
        SCOPED_TRACE(c.path);
        const TLinkCheck check = validator.Check(site.url(c.path));
        EXPECT_EQ(check.Verdict, c.verdict) << check.Error;
        EXPECT_EQ(check.Code, c.code);
        if (c.verdict == TLinkVerdict::Good) {
            EXPECT_EQ(check.DocSize, c.size);
        }
        EXPECT_EQ(check.LocationChanged, c.movedTo != nullptr);
        EXPECT_EQ(check.NewLocation, c.movedTo ? site.url(c.movedTo) : std::string());
        EXPECT_FALSE(check.Aborted);
    }
}

TEST(URLValidator, RedirectLoopEndsAfterTheLimit) {
    TLinkSite site;
    TURLValidator validator(Quick());
    const int before = site.requests();
    const TLinkCheck check = validator.Check(site.url("/loop"));
    EXPECT_EQ(check.Verdict, TLinkVerdict::Bad);
    EXPECT_NE(check.Error.find("redirections"), std::string::npos) << check.Error;
    EXPECT_EQ(site.waitForRequests(before + TURLValidator::kMaxRedirects + 1) - before,
              TURLValidator::kMaxRedirects + 1);
}

TEST(URLValidator, OtherSchemesFailWithoutTraffic) {
    TURLValidator validator(Quick());
    for (const char* link : {"mailto:someone@example.org", "javascript:void(0)", "data:text/plain,hi",
                             "news:comp.lang.c", "", "just some words", "file:///etc/hostname"}) {
        SCOPED_TRACE(link);
        const TLinkCheck check = validator.Check(link);
        EXPECT_EQ(check.Verdict, TLinkVerdict::Bad);
        EXPECT_EQ(check.Code, 0);
        EXPECT_FALSE(check.Error.empty());
    }
}

TEST(URLValidator, HttpsIsCheckedWithCertificateVerification) {
    TTestCertificates certificates;
    ASSERT_TRUE(certificates.ok);
    TLinkSite site(certificates);
    TValidatorOptions trusting = Quick();
    trusting.CaFile = certificates.caFile;
    const TLinkCheck good = TURLValidator(trusting).Check(site.url("/moved"));
    EXPECT_EQ(good.Verdict, TLinkVerdict::Good) << good.Error;
    EXPECT_EQ(good.NewLocation, site.url("/ok"));

    // A certificate nobody vouches for is a failed check, never a quiet success.
    TValidatorOptions strangers = Quick();
    strangers.CaFile = QDir::temp().filePath(QStringLiteral("no-such-ca.pem")).toStdString();
    EXPECT_EQ(TURLValidator(strangers).Check(site.url("/ok")).Verdict, TLinkVerdict::Bad);
}

TEST(URLValidator, CredentialsOfTheLinkAndTheProxyOfTheSettings) {
    TLinkSite site;
    const std::string withUser = "http://user:pass@127.0.0.1:" + std::to_string(site.port()) + "/private";
    EXPECT_EQ(TURLValidator(Quick()).Check(withUser).Verdict, TLinkVerdict::Good);
    EXPECT_EQ(TURLValidator(Quick()).Check(site.url("/private")).Code, 401);

    TFinderOpts settings;
    settings.ValidTimeOutTime = 7;
    settings.Proxy = "127.0.0.1";
    settings.ProxyPort = "3128";
    settings.ProxyUserName = "checker";
    settings.ProxyPassword = "pa55";
    EXPECT_EQ(TValidatorOptions::From(settings).ProxyHost, ""); // UseProxy is off
    settings.UseProxy = true;
    EXPECT_EQ(TValidatorOptions::From(settings).ProxyUserName, ""); // UseAuthorization is off
    settings.UseAuthorization = true;
    const TValidatorOptions fromSettings = TValidatorOptions::From(settings);
    EXPECT_EQ(fromSettings.TimeOut, 7);
    EXPECT_EQ(fromSettings.ProxyPort, 3128);
    EXPECT_EQ(fromSettings.ProxyPassword, "pa55");

    TTinyProxy proxy("checker", "pa55");
    if (!proxy.started())
        GTEST_SKIP() << "tinyproxy could not be started";
    settings.ProxyPort = std::to_string(proxy.port());
    const TLinkCheck through = TURLValidator(TValidatorOptions::From(settings)).Check(withUser);
    EXPECT_EQ(through.Verdict, TLinkVerdict::Good) << through.Error << "\n" << proxy.log();
    EXPECT_NE(site.lastVia().find("tinyproxy"), std::string::npos);
    settings.ProxyPassword = "wrong";
    EXPECT_EQ(TURLValidator(TValidatorOptions::From(settings)).Check(withUser).Verdict, TLinkVerdict::Bad);
}

TEST(URLValidator, ServerThatNeverAnswersTimesOut) {
    TSilentServer silent;
    TURLValidator validator(Quick(1));
    const TLinkCheck check = validator.Check("http://127.0.0.1:" + std::to_string(silent.port()) + "/page");
    EXPECT_EQ(check.Verdict, TLinkVerdict::Bad);
    EXPECT_FALSE(check.Aborted);
    EXPECT_GE(check.Ms, 900);
}

TEST(URLValidator, AbortEndsACheckAtOnceAsNotChecked) {
    TSilentServer silent;
    TURLValidator validator(Quick(60));
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        validator.Abort();
    });
    const TLinkCheck check = validator.Check("http://127.0.0.1:" + std::to_string(silent.port()) + "/page");
    aborter.join();
    EXPECT_EQ(check.Verdict, TLinkVerdict::NotChecked);
    EXPECT_TRUE(check.Aborted);
    EXPECT_LT(check.Ms, 10000);
    EXPECT_TRUE(validator.Check("mailto:a@b.c").Aborted); // an abort is permanent
}

TEST(URLValidator, FtpFilesGetTheirSizeAndFoldersALogin) {
    TempDir root;
    QDir().mkpath(QString::fromStdString(root.file("pub/inner")));
    WriteFileBytes(root.file("pub/file.zip"), std::string(1234, 'z'));
    TFtpServer ftp(root.path());
    if (!ftp.started())
        GTEST_SKIP() << "no Python with pyftpdlib";
    struct {
        std::string link;
        TLinkVerdict verdict;
        int64_t size;
    } cases[] = {
        {ftp.url("/pub/file.zip"), TLinkVerdict::Good, 1234},
        {ftp.url("/pub/"), TLinkVerdict::Good, 0},
        {ftp.url("/pub/inner/"), TLinkVerdict::Good, 0},
        {ftp.url("/"), TLinkVerdict::Good, 0},
        {ftp.url(""), TLinkVerdict::Good, 0},
        {ftp.url("/pub/missing.zip"), TLinkVerdict::Bad, 0},
        {ftp.url("/nowhere/"), TLinkVerdict::Bad, 0},
        {ftp.url("/nowhere/file.zip"), TLinkVerdict::Bad, 0},
    };
    TURLValidator validator(Quick());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const TLinkCheck check = validator.Check(c.link);
        EXPECT_EQ(check.Verdict, c.verdict) << check.Error;
        EXPECT_EQ(check.DocSize, c.size);
    }
}

// ---------------------------------------------------------------- the run

std::vector<TLinkJob> Links(const std::vector<std::string>& links) {
    std::vector<TLinkJob> jobs;
    for (const std::string& l : links)
        jobs.push_back({l, false});
    return jobs;
}

TEST(ValidationRun, ChecksConcurrentlyAtMostTwoPerHostAndReportsInOrder) {
    TLinkSite site;
    const std::string port = std::to_string(site.port());
    std::vector<std::string> links;
    // Names below "localhost" reach the loopback without a resolver, each a host of its own.
    for (int i = 0; i < 18; ++i)
        links.push_back("http://" +
                        std::string(i < 6    ? "one"
                                    : i < 12 ? "two"
                                             : "three") +
                        ".localhost:" + port + "/slow/" + std::to_string(i));
    TValidationRun run;
    run.Options = Quick();
    run.MaxConnects = 8;
    std::vector<int> order;
    QObject::connect(&run, &TValidationRun::LinkChecked, &run, [&](int job, const TLinkCheck& check) {
        order.push_back(job);
        EXPECT_EQ(check.Verdict, TLinkVerdict::Good)
            << links[static_cast<size_t>(job)] << ": " << check.Error;
    });
    ASSERT_TRUE(RunToEnd(run, Links(links)));
    std::vector<int> expected(links.size());
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<int>(i);
    EXPECT_EQ(order, expected);
    for (const char* host : {"one", "two", "three"})
        EXPECT_EQ(site.maxAtOnce(std::string(host) + ".localhost:" + port), TValidationRun::kPerHost) << host;
    EXPECT_GT(site.maxAtOnceOverall(), TValidationRun::kPerHost);
    EXPECT_FALSE(run.WasCancelled());
}

TEST(ValidationRun, RedirectionsCountAgainstTheHostTheyLeadTo) {
    TLinkSite site;
    const std::string port = std::to_string(site.port());
    std::vector<std::string> links;
    // Eight hosts, each sending two links on to the one target host.
    for (int i = 0; i < 16; ++i)
        links.push_back("http://h" + std::to_string(i % 8) + ".localhost:" + port + "/toslow/" +
                        std::to_string(i));
    TValidationRun run;
    run.Options = Quick();
    run.MaxConnects = 16;
    int good = 0;
    QObject::connect(&run, &TValidationRun::LinkChecked, &run, [&](int job, const TLinkCheck& check) {
        EXPECT_EQ(check.Verdict, TLinkVerdict::Good)
            << links[static_cast<size_t>(job)] << ": " << check.Error;
        EXPECT_EQ(check.NewLocation, "http://target.localhost:" + port + "/slow/" + std::to_string(job));
        good += check.Verdict == TLinkVerdict::Good;
    });
    ASSERT_TRUE(RunToEnd(run, Links(links)));
    EXPECT_EQ(good, 16);
    EXPECT_LE(site.maxAtOnce("target.localhost:" + port), TValidationRun::kPerHost);
}

TEST(ValidationRun, CancelEndsAtOnceAndKeepsWhatWasChecked) {
    TLinkSite site;
    TSilentServer silent;
    const std::string stall = "http://127.0.0.1:" + std::to_string(silent.port());
    // Two workers: the first two links are checked, the next two hang until the cancel.
    const std::vector<std::string> links = {site.url("/ok"), site.url("/missing"), stall + "/a",
                                            stall + "/b",    site.url("/ok"),      site.url("/ok")};
    TValidationRun run;
    run.Options = Quick(60);
    run.MaxConnects = 2;
    std::vector<int> reported;
    QObject::connect(&run, &TValidationRun::LinkChecked, &run, [&](int job, const TLinkCheck&) {
        reported.push_back(job);
        if (reported.size() == 2)
            QTimer::singleShot(200, &run, [&run] { run.Cancel(); });
    });
    const auto start = Clock::now();
    ASSERT_TRUE(RunToEnd(run, Links(links)));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20)); // far below the check's own 60 s
    EXPECT_TRUE(run.WasCancelled());
    EXPECT_EQ(reported, (std::vector<int>{0, 1}));
}

TEST(ValidationRun, LocalFilesAreCheckedOnDisk) {
    TempDir dir;
    WriteFileBytes(dir.file("kept.txt"), "12345");
    WriteFileBytes(dir.file("gone.txt"), "x");
    QFile::remove(QString::fromStdString(dir.file("gone.txt")));
    TValidationRun run;
    std::vector<TLinkCheck> checks;
    QObject::connect(&run, &TValidationRun::LinkChecked, &run,
                     [&](int, const TLinkCheck& check) { checks.push_back(check); });
    RunToEnd(run, std::vector<TLinkJob>{{dir.file("kept.txt"), true}, {dir.file("gone.txt"), true}});
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].Verdict, TLinkVerdict::Good);
    EXPECT_EQ(checks[0].DocSize, 5);
    EXPECT_EQ(checks[1].Verdict, TLinkVerdict::Bad);
}

TEST(ValidationRun, ResultsChangeRecordsAsTheirVerdictSays) {
    TValidationCounts counts;
    TEntryRec moved;
    moved.Link = "http://old.example.org/";
    moved.Status = lsNew;
    TLinkCheck good;
    good.Verdict = TLinkVerdict::Good;
    good.DocSize = 4000000000LL; // beyond what the record's field holds
    good.LocationChanged = true;
    good.NewLocation = "http://new.example.org/Page";
    ApplyLinkCheck(moved, good, counts);
    EXPECT_EQ(moved.Status, lsReachable);
    EXPECT_EQ(moved.Link, "http://new.example.org/Page");
    EXPECT_EQ(moved.DocSize, INT32_MAX);

    TEntryRec dead;
    dead.Link = "http://dead.example.org/";
    dead.DocSize = 77;
    TLinkCheck bad;
    bad.LocationChanged = true; // a failed check never moves the link
    bad.NewLocation = "http://elsewhere.example.org/";
    ApplyLinkCheck(dead, bad, counts);
    EXPECT_EQ(dead.Status, lsUnreachable);
    EXPECT_EQ(dead.DocSize, 77);
    EXPECT_EQ(dead.Link, "http://dead.example.org/");

    TEntryRec limited;
    limited.Status = lsVisited;
    TLinkCheck notChecked;
    notChecked.Verdict = TLinkVerdict::NotChecked;
    ApplyLinkCheck(limited, notChecked, counts);
    EXPECT_EQ(limited.Status, lsVisited);

    EXPECT_EQ(counts.LogLine(), "1 good, 1 bad links, 1 links locations changed, 1 links not checked");
    const TValidationCounts allGood{2, 0, 0, 0};
    EXPECT_EQ(allGood.LogLine(), "2 good, 0 bad links, 0 links locations changed");
    TValidationCounts cancelled = allGood;
    cancelled.Cancelled = true;
    cancelled.Left = 5;
    EXPECT_EQ(cancelled.LogLine(), "2 good, 0 bad links, 0 links locations changed; cancelled, 5 links left");
}

TSessionNode* AddRecord(TSessionTree& tree, TSessionNode* folder, const std::string& title, int status,
                        bool parked = false) {
    TEntryRec r;
    r.Title = title;
    r.Status = status;
    r.Parked = parked;
    return tree.AddItem(folder, r);
}

std::vector<std::string> Titles(const TSessionNode* folder) {
    std::vector<std::string> titles;
    for (const auto& child : folder->Children())
        titles.push_back(child->Record()->Title);
    return titles;
}

TEST(ValidationRun, PurgeDeletesUnreachableRecordsParkedOrNot) {
    TSessionTree tree;
    TSessionNode* first = tree.AddItem(nullptr, TEntryPRec{});
    AddRecord(tree, first, "a", lsReachable);
    AddRecord(tree, first, "b", lsUnreachable);
    AddRecord(tree, first, "c", lsUnreachable, true); // follows a deleted one, and parked
    AddRecord(tree, first, "d", lsNew);
    AddRecord(tree, first, "e", lsUnreachable);
    TSessionNode* second = tree.AddItem(nullptr, TEntryPRec{});
    AddRecord(tree, second, "f", lsUnreachable);
    EXPECT_EQ(DeleteUnreachableRecords(tree), 4);
    EXPECT_EQ(Titles(first), (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(second->ChildCount(), 0);
    EXPECT_EQ(tree.FolderCount(), 2);
    EXPECT_EQ(PurgeLogLine(4), "4 records with unreachable links were purged");

    TSessionTree small;
    AddRecord(small, small.AddItem(nullptr, TEntryPRec{}), "lonely", lsUnreachable);
    EXPECT_EQ(DeleteUnreachableRecords(small), 0);
    EXPECT_EQ(small.Count(), 2);
}
} // namespace
