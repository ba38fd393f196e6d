// SPDX-License-Identifier: GPL-3.0-or-later
// The compact texts of session records: their blocks, the tree's arena, and records that leave a
// tree (copied, moved, sorted) staying whole after the tree is gone.

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/session/RecordText.h"
#include "core/session/SessionTree.h"

namespace {
// Cycles through a–z with no zero bytes, so a lost or shifted byte shows in any comparison.
// Text(0) is empty.
std::string Text(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + i % 26);
    return text;
}

// A tree read from a stream, so that its records' texts lie in the tree's arena.
std::unique_ptr<TSessionTree> LoadedTree(int records) {
    TSessionTree source;
    TEntryPRec folder;
    folder.Keywords = "the keywords of the search";
    TSessionNode* node = source.AddItem(nullptr, folder);
    for (int i = 0; i < records; ++i) {
        TEntryRec rec;
        // Titles count down: record i is "title 40-i", so "title 1" is the last record, i = 39.
        // Link and description lengths grow with i, in steps of 37 and 101 letters.
        rec.Title = "title " + std::to_string(records - i);
        rec.Link = "https://example.org/" + std::to_string(i) + "/" + Text(static_cast<size_t>(i) * 37);
        rec.Description = Text(static_cast<size_t>(i) * 101);
        source.AddItem(node, rec);
    }
    std::string bytes;
    source.SaveToStream(bytes);
    auto tree = std::make_unique<TSessionTree>();
    EXPECT_TRUE(tree->LoadFromStream(bytes));
    return tree;
}
} // namespace

TEST(RecordText, KeepsTextsOfEveryLengthWithTheirEnd) {
    // The lengths where the header grows a byte, and texts with a zero byte inside.
    for (size_t size : {0, 1, 2, 63, 64, 65, 127, 128, 8191, 8192, 8193, 100000, 2000000}) {
        const std::string expected = Text(size);
        // An owned text and an arena text must both keep a zero byte right after their last
        // character.
        TRecordText text(expected);
        EXPECT_EQ(text.size(), size);
        EXPECT_EQ(text.view(), expected);
        EXPECT_EQ(text.c_str()[size], '\0');
        EXPECT_EQ(text.empty(), size == 0);
        TRecordTextArena arena;
        const TRecordText borrowed = arena.Text(expected);
        EXPECT_EQ(borrowed, expected) << size;
        EXPECT_EQ(borrowed.c_str()[size], '\0');
    }
    // The embedded zero must not shorten the text, so its length never comes from strlen.
    const std::string withZero("a\0b", 3);
    EXPECT_EQ(TRecordText(withZero).view(), withZero);
}

TEST(RecordText, CopiesAndMovesOutOfAnArenaOwnTheirBlocks) {
    std::vector<TRecordText> kept;
    {
        TRecordTextArena arena;
        TRecordText borrowed = arena.Text("a text in the arena");
        EXPECT_FALSE(borrowed.ownsBlock());
        // The arena dies at the end of this block, so a copy or assignment of a borrowed text has
        // to take a block of its own.
        TRecordText copied(borrowed);
        TRecordText assigned;
        assigned = borrowed;
        EXPECT_TRUE(copied.ownsBlock());
        EXPECT_TRUE(assigned.ownsBlock());
        kept.push_back(std::move(copied));
        // Moving a borrowed text out also leaves it owning its block, as kept[1] shows below.
        kept.push_back(std::move(borrowed));
        kept.push_back(arena.Text(Text(5000))); // a chunk of its own
        kept.push_back(arena.Text(" "));
    }
    EXPECT_EQ(kept[0], "a text in the arena");
    EXPECT_EQ(kept[1], "a text in the arena");
    EXPECT_TRUE(kept[1].ownsBlock());
    EXPECT_EQ(kept[2], Text(5000));
    EXPECT_EQ(kept[3], " ");
}

TEST(RecordText, AssignsFromItsOwnTextAndCompares) {
    TRecordText text("https://example.org/page");
    text = text.view().substr(8);
    EXPECT_EQ(text, "example.org/page");
    text += "?q=1";
    EXPECT_EQ(text, std::string("example.org/page?q=1"));
    EXPECT_EQ("<" + text + ">", "<example.org/page?q=1>");
    EXPECT_EQ(std::string("a") + TRecordText("b") + 'c', "abc");
    EXPECT_LT(TRecordText("abc"), TRecordText("abd"));
    EXPECT_LT(TRecordText(""), "a");
    EXPECT_TRUE(text.starts_with("example") && text.ends_with("=1"));
    EXPECT_EQ(text.find('/'), 11u);
    text.clear();
    EXPECT_TRUE(text.empty());
    EXPECT_STREQ(text.c_str(), "");
}

TEST(RecordText, RecordsOutliveTheTreeTheyWereReadInto) {
    std::vector<TEntryRec> copies;
    TNodePayload moved;
    TEntryPRec folder;
    {
        auto tree = LoadedTree(40);
        TSessionNode* node = tree->Root()->Child(0);
        // Read texts stay in the tree's arena: no block of their own per text.
        EXPECT_FALSE(node->Folder()->Keywords.ownsBlock());
        EXPECT_FALSE(node->Child(7)->Record()->Description.ownsBlock());
        // The folder, the record copies and the moved payload are all taken while the tree lives
        // and checked after it is gone.
        folder = *node->Folder();
        for (const auto& child : node->Children())
            copies.push_back(*child->Record());
        // The payload holds a TEntryRec that std::get_if reads back below.
        moved = std::move(node->Child(3)->Payload());
        // Sorting swaps records by moving them.
        std::sort(copies.begin(), copies.end(),
                  [](const TEntryRec& a, const TEntryRec& b) { return a.Title < b.Title; });
        // A node moved within the tree keeps its texts.
        tree->MoveTo(node->Child(5), tree->AddItem(nullptr, TEntryPRec{}));
        EXPECT_EQ(tree->Root()->Child(1)->Child(0)->Record()->Description, Text(5 * 101));
    }
    EXPECT_EQ(folder.Keywords, "the keywords of the search");
    ASSERT_EQ(copies.size(), 40u);
    // "title 1" sorts first. It came from i = 39, so its description is Text(39 * 101).
    EXPECT_EQ(copies.front().Title, "title 1");
    EXPECT_EQ(copies.front().Description, Text(39 * 101));
    EXPECT_EQ(copies.front().RecReserved1, " ");
    const TEntryRec* rec = std::get_if<TEntryRec>(&moved);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->Link, "https://example.org/3/" + Text(3 * 37));
}

TEST(RecordText, ClearedTreeLoadsAgain) {
    auto tree = LoadedTree(10);
    std::string bytes;
    tree->SaveToStream(bytes);
    // After Clear the same bytes must load again and save back identically, so a cleared tree must
    // be fully reusable.
    tree->Clear();
    EXPECT_EQ(tree->Count(), 0);
    ASSERT_TRUE(tree->LoadFromStream(bytes));
    std::string again;
    tree->SaveToStream(again);
    EXPECT_EQ(again, bytes);
}
