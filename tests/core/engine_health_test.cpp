// SPDX-License-Identifier: GPL-3.0-or-later
// Engine statistics: the figures of the last days, the file across restarts and versions, and a
// damaged file set aside.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "TestSupport.h"
#include "core/search/EngineHealth.h"
#include "core/shell/FileUtil.h"

namespace {
// A fixed instant keeps the day windows independent of the clock the test runs on.
const QDateTime kNow(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);

// Sample dates a run daysAgo days before kNow. The aggregate order is when, status, kind, ms,
// results, so kind comes before the numbers.
TEngineRunSample Sample(int daysAgo, const std::string& status, int64_t ms, int results,
                        const std::string& kind = {}) {
    return {kNow.addDays(-daysAgo), status, kind, ms, results};
}
} // namespace

TEST(EngineHealth, FiguresOfTheLastThirtyDays) {
    TempDir dir;
    TEngineHealth health(dir.file("EngineStats.json"));
    // Ten successes of 100..1000 ms with 1..10 results, and failures of every sort.
    for (int i = 1; i <= 10; ++i)
        health.Add("Bing", Sample(20, "ok", i * 100, i), "Completed");
    health.Add("Bing", Sample(40, "error", 5, 0, "timeout"), "General timeout!"); // older than the window
    health.Add("Bing", Sample(10, "error", 50, 0, "timeout"), "Connection timeout!");
    health.Add("Bing", Sample(9, "error", 60, 0, "HTTP 404"), "Failed : 404 Not Found");
    health.Add("Bing", Sample(8, "blocked", 70, 0), "Blocked by the engine (bot check)");
    health.Add("Bing", Sample(7, "error", 80, 0, "HTTP 429"), "Failed : 429 Too Many Requests");
    health.Add("Bing", Sample(6, "layout-changed", 90, 0), "The page no longer fits the engine");
    health.Add("Bing", Sample(5, "no-results", 95, 0), "The engine found nothing");

    // Tracing the counts: 17 runs were added, and the one from 40 days ago falls outside the
    // window, leaving 16. Ok counts the ten successes plus "no-results". Blocked counts both the
    // bot check and HTTP 429. Errors holds only timeout and HTTP 404.
    const TEngineFigures f = health.FiguresOf("Bing", kNow);
    EXPECT_EQ(f.Runs, 16);
    EXPECT_EQ(f.Ok, 11);
    EXPECT_EQ(f.Blocked, 2);
    EXPECT_EQ(f.LayoutChanged, 1);
    EXPECT_EQ(f.Errors, (std::map<std::string, int>{{"timeout", 1}, {"HTTP 404", 1}}));
    // Times 50..95 and 100..1000: the 8th of 16 is 200, the 15th is 900.
    EXPECT_EQ(f.MedianMs, 200);
    EXPECT_EQ(f.P90Ms, 900);
    // The eleven successes have results 0 through 10, so the 6th of them, 5, is the median.
    EXPECT_EQ(f.MedianResults, 5); // of the successes: 0 (nothing found) and 1..10
    EXPECT_EQ(f.LastFailure.Status, "layout-changed");
    EXPECT_EQ(f.LastFailure.When, kNow.addDays(-6));
    // The last five runs are days 9 to 5: 404, blocked, 429, layout-changed and no-results. Only
    // the last of these counts as a success.
    EXPECT_TRUE(f.Failing); // four of its last five runs failed

    health.Add("Yandex", Sample(3, "blocked", 10, 0), "Blocked");
    health.Add("Yandex", Sample(2, "ok", 10, 5), "Completed");
    health.Add("Yandex", Sample(1, "error", 10, 0, "connect"), "Unable to connect!");
    EXPECT_TRUE(health.FiguresOf("Yandex", kNow).Failing); // two of three
    health.Add("Yandex", Sample(0, "ok", 10, 5), "Completed");
    EXPECT_FALSE(health.FiguresOf("Yandex", kNow).Failing); // two of four is not most
    health.Add("Few", Sample(1, "error", 10, 0, "connect"), "Unable to connect!");
    health.Add("Few", Sample(0, "error", 10, 0, "connect"), "Unable to connect!");
    // Two failing runs are not enough to mark an engine failing, while Yandex's three were.
    EXPECT_FALSE(health.FiguresOf("Few", kNow).Failing); // too few runs to tell
    // Figures sorts by engine name, not by the order of adding: Yandex was added before Few but
    // comes last.
    const std::vector<TEngineFigures> all = health.Figures(kNow);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].Engine, "Bing");
    EXPECT_EQ(all[1].Engine, "Few");
    EXPECT_EQ(all[2].Engine, "Yandex");
    // An engine never seen gives zero figures rather than an error.
    EXPECT_EQ(health.FiguresOf("Nobody", kNow).Runs, 0);
}

TEST(EngineHealth, SurvivesARestartAndALaterVersionsFile) {
    TempDir dir;
    const std::string path = dir.file("EngineStats.json");
    {
        TEngineHealth health(path);
        health.Add("Bing", Sample(100, "ok", 10, 1), "Completed"); // beyond what the file keeps
        health.Add("Bing", Sample(1, "ok", 300, 7), "Completed");
        health.Add("Bing", Sample(0, "error", 40, 0, "timeout"), "Connection timeout!");
        // Prune drops the 100-day-old sample before saving. With a 1000-day window below, that
        // sample would still count if it had been written, so Runs of 2 proves it is gone from the
        // file.
        health.Prune(kNow);
        ASSERT_TRUE(health.Save());
    }
    TEngineHealth again(path);
    ASSERT_TRUE(again.Load());
    TEngineFigures f = again.FiguresOf("Bing", kNow, 1000);
    EXPECT_EQ(f.Runs, 2);
    // The error run is left out of MedianResults, so the only success, with 7 results, gives the
    // median.
    EXPECT_EQ(f.MedianResults, 7);
    EXPECT_EQ(f.Errors["timeout"], 1);
    EXPECT_EQ(f.LastFailure.Message, "Connection timeout!");
    EXPECT_EQ(f.LastFailure.When, kNow);

    // A later version's file: fields and statuses this one does not know are read past.
    ASSERT_TRUE(WriteFileAtomic(path, R"({"format": 2, "newField": [1, 2],
        "engines": {"Bing": {"runs": [
            {"when": "2026-03-04T12:00:00.000Z", "status": "ok", "ms": 10, "results": 3, "extra": true},
            {"when": "2026-03-04T13:00:00.000Z", "status": "something-new", "ms": 20, "results": 0},
            {"when": "not a date", "status": "ok"}]}}})"));
    ASSERT_TRUE(again.Load());
    f = again.FiguresOf("Bing", kNow);
    // Of the three runs, the one with an unreadable date is skipped. The unknown status is kept as
    // an error under its own name, and the unknown fields and format are ignored.
    EXPECT_EQ(f.Runs, 2);
    EXPECT_EQ(f.Errors["something-new"], 1);
}

TEST(EngineHealth, ADamagedFileIsSetAsideNeverAFailure) {
    TempDir dir;
    const std::string path = dir.file("EngineStats.json");
    ASSERT_TRUE(WriteFileAtomic(path, "{\"engines\": {\"Bing\": {\"runs\": [ {\"when\""));
    TEngineHealth health(path);
    std::string note;
    // The truncated JSON makes Load return false with a note. The file is renamed to a single
    // .damaged-* copy, not deleted.
    EXPECT_FALSE(health.Load(&note));
    EXPECT_NE(note.find("EngineStats.json is damaged"), std::string::npos) << note;
    EXPECT_NE(note.find("set aside as"), std::string::npos) << note;
    EXPECT_EQ(QDir(QString::fromStdString(dir.path()))
                  .entryList({QStringLiteral("EngineStats.json.damaged-*")})
                  .size(),
              1);
    health.Add("Bing", Sample(0, "ok", 1, 1), "Completed");
    // After setting the damaged file aside, a save starts a fresh file that loads back with one
    // run.
    ASSERT_TRUE(health.Save());
    TEngineHealth again(path);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.FiguresOf("Bing", kNow).Runs, 1);
}
