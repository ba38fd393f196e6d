// SPDX-License-Identifier: GPL-3.0-or-later
// The log file: line format, kinds, size limit and restart.

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/shell/LogUnit.h"

TEST(LogFile, LineFormatAndEvents) {
    TempDir dir;
    TLogFile log(dir.file("questrel.log"));
    // Before the file exists, SizeCheck reports -1.
    EXPECT_EQ(log.MaxSizeKB, 999);
    EXPECT_EQ(log.SizeCheck(), -1);
    std::vector<std::string> shown;
    log.OnLog = [&](const std::string& line) { shown.push_back(line); };
    ASSERT_TRUE(log.open());
    ASSERT_TRUE(log.Write('T', "Loging started"));
    ASSERT_TRUE(log.Write('E', "Engine : Unable to connect!"));
    // Kind 0 with an empty message is still written, as a "T" line.
    ASSERT_TRUE(log.Write(0, ""));
    log.close();

    const QString text = QString::fromStdString(ReadFileBytes(dir.file("questrel.log")));
    // Lines end in CRLF, and each line is a kind letter, a space, a non-blank stamp, ": " and the
    // message.
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    const QRegularExpression format(QStringLiteral("^([TEG]) (\\S.*\\S): (.*)$"));
    EXPECT_TRUE(format.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(": Loging started")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("E ")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("T ")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(": "))); // an empty message still has its frame
    ASSERT_EQ(shown.size(), 3u);
    // OnLog receives each line without its leading kind letter and space.
    EXPECT_EQ(shown[0], lines[0].mid(2).toStdString());
}

TEST(LogFile, RestartsEmptyPastTheLimit) {
    TempDir dir;
    TLogFile log(dir.file("questrel.log"));
    log.MaxSizeKB = 1;
    int closes = 0;
    // OnClose marks the restart, so the loop writes 100-byte messages until the file passes 1 KB.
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
    // The file starts empty; what it held, up to the line that passed the limit, is the
    // previous log now.
    EXPECT_EQ(log.SizeCheck(), 0);
    const std::string previous = ReadFileBytes(log.PreviousLogPath());
    // All lines have the same length, so dividing the previous log's size by the first line's
    // length counts its lines. That count equals written, which means the line that crossed the
    // limit went into the previous log.
    EXPECT_EQ(previous.size() / (previous.find("\r\n") + 2), static_cast<size_t>(written));
    ASSERT_TRUE(log.Write('I', "after"));
    EXPECT_LT(log.SizeCheck(), 1000);

    // With a limit of 0 every line restarts the file, and only the last previous log is kept.
    log.MaxSizeKB = 0;
    // With a limit of 0, each write restarts the file. The previous log is replaced, so it holds
    // "one" but no longer the older messages.
    ASSERT_TRUE(log.Write('I', "one"));
    EXPECT_EQ(log.SizeCheck(), 0);
    EXPECT_NE(ReadFileBytes(log.PreviousLogPath()).find(": one\r\n"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(log.PreviousLogPath()).find(message), std::string::npos);
}

TEST(LogFile, MessagesFromServersCannotSplitLinesOrFloodTheLog) {
    TempDir dir;
    TLogFile log(dir.file("questrel.log"));
    log.MaxSizeKB = 30;
    std::vector<std::string> shown;
    log.OnLog = [&](const std::string& line) { shown.push_back(line); };
    // Write works here without an earlier open().
    ASSERT_TRUE(log.Write('T', "before"));
    // A reason phrase of 90 KB with terminal controls and a line break of its own.
    const std::string hostile = "Failed : 200 \x1b]0;owned\x07\r\nI forged line " + std::string(90000, 'r');
    // A 90 KB message could fill the 30 KB file by itself. It is cut to one line instead, so no
    // restart happens and no previous log appears.
    ASSERT_TRUE(log.Write('E', hostile));
    const std::string text = ReadFileBytes(dir.file("questrel.log"));
    // The earlier line survives: the long one was cut, not allowed to restart the log.
    EXPECT_NE(text.find(": before\r\n"), std::string::npos);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(log.PreviousLogPath())));
    // The second line starts after the CRLF that precedes "E "; the closing CRLF is left out.
    const size_t second = text.find("\r\nE ") + 2;
    const std::string line = text.substr(second, text.size() - second - 2);
    EXPECT_LE(line.size(), TLogFile::kMaxLineBytes + 2);
    // The cut line still carries more than 4000 bytes and ends in " [line cut]".
    EXPECT_TRUE(line.size() > 4000 && line.compare(line.size() - 11, 11, " [line cut]") == 0) << line.size();
    // Control bytes, CR and LF included, are written as \x with two upper-case hex digits, so the
    // forged text stays inside one line.
    EXPECT_NE(line.find("200 \\x1B]0;owned\\x07\\x0D\\x0AI forged"), std::string::npos);
    for (const char raw : {'\x1b', '\x07', '\n', '\r'})
        EXPECT_EQ(line.find(raw), std::string::npos) << static_cast<int>(raw);
    ASSERT_EQ(shown.size(), 2u);
    // The line shown through OnLog is the escaped and cut one, not the raw message.
    EXPECT_EQ(shown[1], line.substr(2));
}

TEST(LogFile, NoticesPostedWithoutALogFollowTheNextLine) {
    TempDir dir;
    TLogFile log(dir.file("questrel.log"));
    // The notice is posted before any log exists. It is written after the next line, "Loging
    // started", and before the one after that, and only once.
    PostLogNotice('T', "the key file was readable by others");
    ASSERT_TRUE(log.Write('T', "Loging started"));
    ASSERT_TRUE(log.Write('T', "next"));
    const std::string text = ReadFileBytes(dir.file("questrel.log"));
    const size_t started = text.find("Loging started");
    const size_t notice = text.find("the key file was readable by others");
    ASSERT_NE(notice, std::string::npos);
    EXPECT_LT(started, notice);
    EXPECT_LT(notice, text.find("next"));
    EXPECT_EQ(text.find("the key file was readable by others", notice + 1), std::string::npos); // once
}

TEST(LogFile, AppendsAcrossRunsAndReportsUnwritableFiles) {
    TempDir dir;
    {
        TLogFile log(dir.file("questrel.log"));
        ASSERT_TRUE(log.Write('T', "first run"));
    }
    // A second TLogFile on the same path appends to it rather than truncating it.
    TLogFile again(dir.file("questrel.log"));
    ASSERT_TRUE(again.Write('T', "second run"));
    const std::string text = ReadFileBytes(dir.file("questrel.log"));
    EXPECT_NE(text.find("first run"), std::string::npos);
    EXPECT_NE(text.find("second run"), std::string::npos);

    // The log does not create missing folders: Write returns false and lastError is set.
    TLogFile bad(dir.file("missing/folder/questrel.log"));
    EXPECT_FALSE(bad.Write('T', "nowhere"));
    EXPECT_FALSE(bad.lastError().empty());
}
