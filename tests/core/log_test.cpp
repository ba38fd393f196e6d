// The log file: line format, kinds, size limit and restart.

#include <QRegularExpression>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/shell/LogUnit.h"

TEST(LogFile, LineFormatAndEvents) {
    TempDir dir;
    TLogFile log(dir.file("questrel.log"));
    EXPECT_EQ(log.MaxSizeKB, 999);
    EXPECT_EQ(log.SizeCheck(), -1);
    std::vector<std::string> shown;
    log.OnLog = [&](const std::string& line) { shown.push_back(line); };
    ASSERT_TRUE(log.open());
    ASSERT_TRUE(log.Write('T', "Loging started"));
    ASSERT_TRUE(log.Write('E', "Engine : Unable to connect!"));
    ASSERT_TRUE(log.Write(0, ""));
    log.close();

    const QString text = QString::fromStdString(ReadFileBytes(dir.file("questrel.log")));
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    const QRegularExpression format(QStringLiteral("^([TEG]) (\\S.*\\S): (.*)$"));
    EXPECT_TRUE(format.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(": Loging started")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("E ")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("T ")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(": "))); // an empty message still has its frame
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], lines[0].mid(2).toStdString());
}

TEST(LogFile, RestartsEmptyPastTheLimit) {
    TempDir dir;
    TLogFile log(dir.file("questrel.log"));
    log.MaxSizeKB = 1;
    int closes = 0;
    log.OnClose = [&] { ++closes; };
    ASSERT_TRUE(log.open());
    const std::string message(100, 'x');
    int written = 0;
    while (closes == 0 && written < 100) {
        ASSERT_TRUE(log.Write('I', message));
        ++written;
    }
    EXPECT_EQ(closes, 1);
    EXPECT_GT(written, 5);
    // The line that passed the limit is gone with the rest; the next one starts the file.
    EXPECT_EQ(log.SizeCheck(), 0);
    ASSERT_TRUE(log.Write('I', "after"));
    EXPECT_LT(log.SizeCheck(), 1000);

    // With a limit of 0 every line restarts the file.
    log.MaxSizeKB = 0;
    ASSERT_TRUE(log.Write('I', "one"));
    EXPECT_EQ(log.SizeCheck(), 0);
}

TEST(LogFile, AppendsAcrossRunsAndReportsUnwritableFiles) {
    TempDir dir;
    {
        TLogFile log(dir.file("questrel.log"));
        ASSERT_TRUE(log.Write('T', "first run"));
    }
    TLogFile again(dir.file("questrel.log"));
    ASSERT_TRUE(again.Write('T', "second run"));
    const std::string text = ReadFileBytes(dir.file("questrel.log"));
    EXPECT_NE(text.find("first run"), std::string::npos);
    EXPECT_NE(text.find("second run"), std::string::npos);

    TLogFile bad(dir.file("missing/folder/questrel.log"));
    EXPECT_FALSE(bad.Write('T', "nowhere"));
    EXPECT_FALSE(bad.lastError().empty());
}
