// SPDX-License-Identifier: GPL-3.0-or-later
// Category files, the category index and turning categories into engine files.

#include <QDir>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/engines/CategoryLibrary.h"
#include "core/shell/finder_utils.h"

namespace {
std::unique_ptr<TCatEngineEntry> Entry(const std::string& name, bool used) {
    auto e = std::make_unique<TCatEngineEntry>();
    e->EngineName = name;
    e->EngineDescription = name + " description";
    e->EngineURL = "http://" + name + ".example/";
    e->Used = used;
    return e;
}

// A library below `root`: Data/Engines/<package>/<category>.vnc with the given engines.
void WriteCategory(const std::string& root, const std::string& package, const std::string& category,
                   const std::vector<std::pair<std::string, bool>>& engines) {
    // The package folder sits under Data/Engines; mkpath also creates any missing parent folders.
    const std::string dir = root + "/Data/Engines/" + package;
    QDir().mkpath(QString::fromStdString(dir));
    TCatEntry c = NewCategory();
    c.Description = category + " engines";
    TCatEngineList entries;
    for (const auto& [name, used] : engines)
        entries.push_back(Entry(name, used));
    // A failed save ends this helper through the fatal assertion and marks the test failed; the
    // calling test then carries on.
    ASSERT_TRUE(SaveCategoryFile(dir + "/" + category + ".vnc", c, entries));
}
} // namespace

TEST(CategoryFile, RoundTripSetsEngineCount) {
    TCatEntry c = NewCategory();
    c.Description = "News\r\nand more";
    c.EngineCount = 99; // always replaced by the list length
    c.SchemeIndex = 2;
    TCatEngineList entries;
    entries.push_back(Entry("alpha", true));
    entries.push_back(Entry("beta", false));
    std::string stream;
    ASSERT_TRUE(SaveCategory(stream, c, entries));
    // SaveCategory writes the real count back into the record it was given, so the record compared
    // after loading already holds 2.
    EXPECT_EQ(c.EngineCount, 2);

    TCatEntry back;
    TCatEngineList backEntries;
    ASSERT_TRUE(LoadCategory(stream, &back, backEntries));
    // The whole record must survive the trip, the description with its CR LF included.
    EXPECT_EQ(back, c);
    ASSERT_EQ(backEntries.size(), 2u);
    EXPECT_EQ(*backEntries[0], *entries[0]);
    EXPECT_EQ(*backEntries[1], *entries[1]);
}

TEST(CategoryFile, MalformedFilesFail) {
    TCatEntry c = NewCategory();
    TCatEngineList entries;
    entries.push_back(Entry("alpha", true));
    std::string stream;
    ASSERT_TRUE(SaveCategory(stream, c, entries));
    // Every seventh prefix of a valid stream, from the empty one up, must be refused.
    for (size_t cut = 0; cut < stream.size(); cut += 7) {
        TCatEntry back;
        TCatEngineList list;
        EXPECT_FALSE(LoadCategory(stream.substr(0, cut), &back, list)) << cut;
    }
    // No record given, a negative count and an impossible count all fail.
    TCatEngineList list;
    EXPECT_FALSE(LoadCategory(stream, nullptr, list));
    std::string negative = stream;
    // The count sits right after a four-byte length and the description's bytes, which is where
    // this offset points.
    const size_t countAt = 4 + c.Description.size();
    // Four 0xff bytes read as -1 in a signed 32-bit count.
    negative.replace(countAt, 4, std::string("\xff\xff\xff\xff", 4));
    TCatEntry back;
    EXPECT_FALSE(LoadCategory(negative, &back, list));
    std::string huge = stream;
    huge.replace(countAt, 4, std::string("\xff\xff\xff\x7f", 4));
    EXPECT_FALSE(LoadCategory(huge, &back, list));
}

TEST(CategoryIndex, ShowsListedCategoriesInIndexOrderAndDropsMissingOnes) {
    TempDir dir;
    const std::string root = dir.path();
    // The on-disk files are Web, Empty, My links and Unlisted; the index lists My links, a missing
    // Gone, Web, a key without a backslash and Empty, in that order.
    WriteCategory(root, "Standard", "Web", {{"one", true}, {"two", false}});
    WriteCategory(root, "Standard", "Empty", {});
    WriteCategory(root, "UserMade", "My links", {{"mine", true}});
    WriteCategory(root, "UserMade", "Unlisted", {{"x", true}});
    WriteFileBytes(
        root + "/Data/Engines/Categories.ini",
        "UserMade\\My links\r\nStandard\\Gone\r\nStandard\\Web\r\nNoBackslash\r\nStandard\\Empty\r\n");

    const TCategoryIndex index = LoadCategoryIndex(root + "/");
    ASSERT_TRUE(index.IndexFound);
    // Dropped lines make the loader write the index back.
    EXPECT_TRUE(index.IndexRewritten);
    // Only the three listed categories that exist show, in index order rather than folder order;
    // Unlisted is not shown.
    ASSERT_EQ(index.Items.size(), 3u);
    EXPECT_EQ(index.Items[0].Key, "UserMade\\My links");
    EXPECT_EQ(index.Items[0].Package, "UserMade");
    EXPECT_EQ(index.Items[0].Category, "My links");
    EXPECT_EQ(index.Items[1].Key, "Standard\\Web");
    ASSERT_EQ(index.Items[1].Entries.size(), 2u);
    EXPECT_FALSE(index.Items[1].Entries[1]->Used);
    EXPECT_TRUE(index.Items[2].Entries.empty());
    // With no icon file beside the category, IconPath stays empty.
    EXPECT_EQ(index.Items[0].IconPath, "");
    // Lines of missing categories (and the key without a backslash) are dropped; order kept.
    EXPECT_EQ(ReadFileBytes(root + "/Data/Engines/Categories.ini"),
              "UserMade\\My links\r\nStandard\\Web\r\nStandard\\Empty\r\n");
    // Every category file found on disk counts, Unlisted included, although only three are shown.
    EXPECT_EQ(index.FoundCategoryNames.size(), 4u);
}

TEST(CategoryIndex, MissingIndexAndUnreadableCategory) {
    TempDir dir;
    // Without Categories.ini the index is reported as not found.
    EXPECT_FALSE(LoadCategoryIndex(dir.path() + "/").IndexFound);

    WriteCategory(dir.path(), "P", "Good", {{"a", true}});
    QDir().mkpath(QString::fromStdString(dir.path() + "/Data/Engines/P"));
    // A two-byte file too short to hold a category.
    WriteFileBytes(dir.path() + "/Data/Engines/P/Bad.vnc", "\x05\x00");
    WriteFileBytes(dir.path() + "/Data/Engines/P/Good.ico", "icon");
    WriteFileBytes(dir.path() + "/Data/Engines/Categories.ini", "P\\Bad\r\nP\\Good\r\n");
    const TCategoryIndex index = LoadCategoryIndex(dir.path() + "/");
    ASSERT_EQ(index.Items.size(), 1u);
    EXPECT_EQ(index.Items[0].Key, "P\\Good");
    EXPECT_NE(index.Items[0].IconPath.find("Good.ico"), std::string::npos);
    // Bad is left out of the items, yet its line remains: an unreadable category does not make the
    // loader rewrite the index, unlike a missing one.
    EXPECT_FALSE(index.IndexRewritten);
}

TEST(CategoryIndex, EngineFilesOfUsedEntriesWhateverTheLetterCase) {
    TempDir dir;
    WriteCategory(dir.path(), "UserMade", "Mixed", {{"first", true}, {"skipped", false}, {"third", true}});
    // Only first.vse exists; third.vse is still expected below, so a used entry yields its path
    // whether or not the file is there.
    WriteFileBytes(dir.path() + "/Data/Engines/UserMade/first.vse", "");
    std::vector<std::string> files;
    std::string error;
    // Keys written in another letter case still find the folders.
    ASSERT_TRUE(CategoryEngineFiles(dir.path() + "/", "usermade\\Mixed", files, &error)) << error;
    ASSERT_EQ(files.size(), 2u);
    // The path keeps the folder's real case, UserMade, although the key was written as usermade.
    EXPECT_EQ(files[0], dir.path() + "/Data/Engines/UserMade/first.vse");
    EXPECT_NE(files[1].find("third.vse"), std::string::npos);

    files.clear();
    // An unknown category and a key without a backslash both fail and add nothing.
    EXPECT_FALSE(CategoryEngineFiles(dir.path() + "/", "UserMade\\Nothing", files, &error));
    EXPECT_FALSE(CategoryEngineFiles(dir.path() + "/", "NoBackslash", files, &error));
    EXPECT_TRUE(files.empty());
}
