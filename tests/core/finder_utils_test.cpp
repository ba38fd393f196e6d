// SPDX-License-Identifier: GPL-3.0-or-later
// Text, size, colour, key and folder helpers.

#include <QDir>
#include <QVariantList>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/shell/DateUtil.h"
#include "core/shell/TextCodec.h"
#include "core/shell/finder_utils.h"

TEST(FinderUtils, EncodeKeywords) {
    // Spaces become "+", and every byte other than a letter or digit, including "-", "_", ".", "~"
    // and each byte of a multi-byte character, is written as "%" with uppercase hex.
    const std::pair<std::string, std::string> cases[] = {
        {"a b", "a+b"},
        {"100%", "100%25"},
        {"", ""},
        {"A+B & more", "A%2BB+%26+more"},
        {"\xd0\xb9-x_y.z~", "%D0%B9%2Dx%5Fy%2Ez%7E"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(EncodeKeywords(in), out) << in;
}

TEST(FinderUtils, StripTags) {
    // Line feeds vanish, while carriage returns and tabs become spaces. Entities are matched
    // regardless of letter case and decoded only once. Control bytes are dropped and the ends are
    // trimmed.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"  <b>word</b>\t ", "word"},
        {"a<br>\nb\rc\td", "ab c d"},
        {"&amp;nbsp;", "&nbsp;"},                     // decoded once, in order
        {"&NBSP;x&LT;y&gt;z&quot;&Amp;", "x<y>z\"&"}, // letter case ignored
        {"a > b <i>c</i> d", "a > b"},                // a stray ">" keeps the rest dropped
        {"<a href=\"<x>\">t</a>", "t"},               // nested markup
        {"\x01\x02 text \x03", "text"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(StripTags(in), out) << in;
}

TEST(FinderUtils, FormatSizeAndColor) {
    // Sizes of zero or below give N/A. Below 1024 the count is shown in bytes. From 1024 up, the
    // count is divided by 1024 and truncated, so 2047 gives 1KB and 1048576 gives 1024KB with no
    // larger unit.
    const std::pair<int32_t, std::string> sizes[] = {{0, "N/A"},         {-5, "N/A"},   {1, "1b"},
                                                     {1023, "1023b"},    {1024, "1KB"}, {2047, "1KB"},
                                                     {1048576, "1024KB"}};
    for (const auto& [n, text] : sizes)
        EXPECT_EQ(FormatSize(n), text) << n;
    // The byte order is reversed: 0x00123456 is written as its low byte first, "563412".
    EXPECT_EQ(ColorToHex(16711680), "0000ff");
    EXPECT_EQ(ColorToHex(255), "ff0000");
    EXPECT_EQ(ColorToHex(0x00123456), "563412");
}

TEST(FinderUtils, SplitCategoryKey) {
    struct Case {
        std::string key, first, second;
        bool ok;
    } cases[] = {{"UserMade\\My links", "UserMade", "My links", true},
                 {"UserMade\\", "UserMade", "", false},
                 {"\\News", "", "News", false},
                 {"Plain", "Plain", "", false},
                 {"A\\B\\C", "A", "B\\C", true}};
    for (const Case& c : cases) {
        std::string first, second;
        EXPECT_EQ(SplitCategoryKey(c.key, first, second), c.ok) << c.key;
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

TEST(FinderUtils, ListFolderNames) {
    TempDir dir;
    QDir d(QString::fromStdString(dir.path()));
    d.mkdir(QStringLiteral("Standard"));
    d.mkdir(QStringLiteral("UserMade"));
    d.mkdir(QStringLiteral("with.dot"));
    WriteFileBytes(dir.file("news.old.vnc"), "");
    WriteFileBytes(dir.file("Web.VNC"), "");
    WriteFileBytes(dir.file("readme.txt"), "");

    std::vector<std::string> folders;
    // The "*." mask lists folders without a dot, so "with.dot" is left out.
    EXPECT_EQ(ListFolderNames(dir.path(), "*.", folders, true), 2);
    EXPECT_EQ(folders, (std::vector<std::string>{"Standard", "UserMade"}));
    std::vector<std::string> categories;
    // The extension match ignores letter case, and a name is cut at its first dot ("news.old.vnc"
    // gives "news"). Uppercase sorts before lowercase, so "Web" comes first.
    EXPECT_EQ(ListFolderNames(dir.path(), "*.vnc", categories, false), 2);
    EXPECT_EQ(categories, (std::vector<std::string>{"Web", "news"}));
    std::vector<std::string> none;
    // No match and a missing folder both return -1.
    EXPECT_EQ(ListFolderNames(dir.path(), "*.zip", none, false), -1);
    EXPECT_EQ(ListFolderNames(dir.file("missing"), "*", none, false), -1);
    EXPECT_TRUE(none.empty());
}

TEST(FinderUtils, ListDrivesGivesMountedVolumesInOrder) {
    std::vector<std::string> drives = {"stale"};
    ListDrives(drives);
    ASSERT_FALSE(drives.empty());
    EXPECT_NE(std::find(drives.begin(), drives.end(), "/"), drives.end());
    EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end()));
    // The result must include the root, be sorted and leave out "/proc".
    EXPECT_EQ(std::find(drives.begin(), drives.end(), "/proc"), drives.end());
}

TEST(FinderUtils, VariantBytesToText) {
    EXPECT_EQ(VariantBytesToText(QVariant(QByteArray("q=a+b"))), "q=a+b");
    // A list of numbers is read as byte codes, so 104 and 105 give "hi". Any other type gives an
    // empty string.
    EXPECT_EQ(VariantBytesToText(QVariant(QVariantList{104, 105})), "hi");
    EXPECT_EQ(VariantBytesToText(QVariant(42)), "");
}

TEST(TextAndDates, ConversionsAtTheWindowBoundary) {
    EXPECT_EQ(BytesToQString("\xd0\xb9"), QString(QChar(0x439)));
    // Not UTF-8: read as Windows-1252.
    EXPECT_EQ(BytesToQString("caf\xe9 \x80"), QStringLiteral("caf\u00e9 \u20ac"));
    EXPECT_EQ(Cp1252CodeToUtf8(0x93), "\xe2\x80\x9c");
    EXPECT_EQ(Cp1252CodeToUtf8(0xe9), "\xc3\xa9");

    // Day 0 is 1899-12-30, and the fraction is the time of day, so 18:00 adds 0.75.
    EXPECT_EQ(DayNumberFromDate(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(DayNumberFromDate(QDate(2000, 1, 1)), 36526);
    EXPECT_EQ(DayNumberFromDateTime(QDateTime(QDate(2000, 1, 1), QTime(18, 0))), 36526.75);
    EXPECT_EQ(DateTimeFromDayNumber(36526.75), QDateTime(QDate(2000, 1, 1), QTime(18, 0)));
    // A day number far out of range falls back to day 0 instead of failing.
    EXPECT_EQ(DateTimeFromDayNumber(1e300).date(),
              QDate(1899, 12, 30)); // nonsense from a file stays harmless
}
