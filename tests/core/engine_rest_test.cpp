// SPDX-License-Identifier: GPL-3.0-or-later
// Engines that rest after a block: how long, what ends it, and the file that keeps it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "TestSupport.h"
#include "core/search/EngineRest.h"
#include "core/shell/FileUtil.h"

namespace {
// A fixed noon keeps rest times independent of the clock and the time zone.
const QDateTime kNoon(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);
}

TEST(EngineRest, GrowsWithEachRepeatAndASuccessEndsIt) {
    TempDir dir;
    TEngineRest rest(dir.path() + "/EngineRest.json");
    ASSERT_TRUE(rest.Load()); // no file: nobody rests
    EXPECT_EQ(rest.Resting("Bing", kNoon), nullptr);

    QDateTime now = kNoon;
    // Consecutive blocks rest for 1, 6, 24 and again 24 hours, so the growth stops at a day. Each
    // block starts when the previous rest ends. Resting still reports the engine one second before
    // Until and reports nothing at Until itself.
    for (int hours : {1, 6, 24, 24}) {
        const TEngineRestEntry& entry = rest.Blocked("Bing", "bot check", now);
        EXPECT_EQ(entry.Until, now.addSecs(hours * 3600)) << hours;
        EXPECT_NE(rest.Resting("Bing", now.addSecs(hours * 3600 - 1)), nullptr);
        EXPECT_EQ(rest.Resting("Bing", now.addSecs(hours * 3600)), nullptr);
        now = entry.Until;
    }
    EXPECT_EQ(rest.Resting("Other", kNoon), nullptr);

    // Woken: asked again at once, yet a new block still counts as a repeat.
    rest.Blocked("Bing", "HTTP 429", now);
    EXPECT_TRUE(rest.Wake("Bing", now));
    EXPECT_EQ(rest.Resting("Bing", now), nullptr);
    EXPECT_FALSE(rest.Wake("Bing", now));
    EXPECT_EQ(rest.Blocked("Bing", "HTTP 429", now).Until, now.addSecs(24 * 3600));

    // A success resets the repeat count, so the next block goes back to one hour.
    rest.Succeeded("Bing");
    EXPECT_EQ(rest.Blocked("Bing", "HTTP 403", now).Until, now.addSecs(3600));
}

TEST(EngineRest, SurvivesARestartAndADamagedFileIsSetAside) {
    TempDir dir;
    const std::string path = dir.path() + "/EngineRest.json";
    {
        TEngineRest rest(path);
        rest.Blocked("Bing", "bot check", kNoon);
        // Two blocks for Yandex give a 6-hour rest, and one for Bing gives Repeats 1. Until,
        // Reason and Repeats must all come back after the reload.
        rest.Blocked("Yandex", "HTTP 429", kNoon);
        rest.Blocked("Yandex", "HTTP 429", kNoon);
        ASSERT_TRUE(rest.Save());
    }
    TEngineRest again(path);
    ASSERT_TRUE(again.Load());
    ASSERT_NE(again.Resting("Yandex", kNoon), nullptr);
    EXPECT_EQ(again.Resting("Yandex", kNoon)->Until, kNoon.addSecs(6 * 3600));
    EXPECT_EQ(again.Resting("Yandex", kNoon)->Reason, "HTTP 429");
    EXPECT_EQ(again.Resting("Bing", kNoon)->Repeats, 1);

    // The three damages are truncated JSON, valid JSON of the wrong shape and bytes that are not
    // UTF-8. Each leaves no entries, moves the file aside and produces one damaged copy. That copy
    // is deleted so the next pass can count exactly one again.
    for (const char* damage : {"{\"engines\": {\"Bing\": ", "[1, 2]", "\xff\xfe garbage"}) {
        ASSERT_TRUE(WriteFileAtomic(path, damage));
        TEngineRest damaged(path);
        std::string note;
        EXPECT_FALSE(damaged.Load(&note)) << damage;
        EXPECT_TRUE(damaged.Entries().empty());
        EXPECT_NE(note.find("set aside as"), std::string::npos) << note;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
        const QStringList aside =
            QDir(QString::fromStdString(dir.path())).entryList({QStringLiteral("EngineRest.json.damaged-*")});
        EXPECT_EQ(aside.size(), 1);
        for (const QString& name : aside)
            QFile::remove(QString::fromStdString(dir.path()) + QStringLiteral("/") + name);
        EXPECT_TRUE(damaged.Save()); // and it starts afresh
    }
}

TEST(EngineRest, TheRunReportSaysUntilWhenAndWhy) {
    TEngineRestEntry entry;
    // Until is stored in UTC but shown in local time: on the same day only the time is shown, and
    // on another day the date is added.
    entry.Until = QDateTime(QDate(2026, 3, 5), QTime(14, 5), Qt::LocalTime).toUTC();
    entry.Reason = "bot check";
    EXPECT_EQ(RestingLine(entry, QDateTime(QDate(2026, 3, 5), QTime(13, 5), Qt::LocalTime)),
              "resting until 14:05 (bot check)");
    EXPECT_EQ(RestingLine(entry, QDateTime(QDate(2026, 3, 4), QTime(15, 0), Qt::LocalTime)),
              "resting until 2026-03-05 14:05 (bot check)");
    // A bot check names the reason whatever the status. Otherwise only 429 and 403 give a reason,
    // and other statuses give none.
    EXPECT_EQ(RestReason(true, 200), "bot check");
    EXPECT_EQ(RestReason(true, 429), "bot check");
    EXPECT_EQ(RestReason(false, 429), "HTTP 429");
    EXPECT_EQ(RestReason(false, 403), "HTTP 403");
    EXPECT_EQ(RestReason(false, 404), "");
    EXPECT_EQ(RestReason(false, 0), "");
}
