// SPDX-License-Identifier: GPL-3.0-or-later
// The session model and its presentations: every change of the tree signalled as it happens
// (checked by Qt's model tester at each step), rows that go with their records, sorting by
// score, the shown-items filter, threads, and a shown folder that goes.

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

#include "core/session/RecordGrouping.h"
#include "ui/shell/SessionModel.h"
#include "ui/views/SessionPresentation.h"

namespace {
TSessionNode* addFolder(TSessionTree& tree, const std::string& keywords) {
    TEntryPRec f;
    f.Keywords = keywords;
    return tree.AddItem(nullptr, f);
}

TSessionNode* addRecord(TSessionTree& tree, TSessionNode* folder, const std::string& title, int score,
                        const std::string& link = "http://example.org/", bool read = false) {
    TEntryRec r;
    r.Title = title;
    r.Link = link;
    r.Score = score;
    r.Read = read;
    return tree.AddItem(folder, r);
}

// The first column's texts of a presentation's top rows.
std::vector<std::string> titles(const QAbstractItemModel& rows) {
    std::vector<std::string> out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out.push_back(rows.index(r, 0).data().toString().toStdString());
    return out;
}

class SessionModelTest : public ::testing::Test {
protected:
    TSessionTree tree;
    TSessionModel model{tree};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};
} // namespace

TEST_F(SessionModelTest, InsertsRemovalsMovesAndChangesAreSignalled) {
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    TSessionNode* one = model.AddFolder(TEntryPRec{});
    TSessionNode* two = addFolder(tree, "two");
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_EQ(model.rowCount(), 2);

    // A record added straight to the tree (as a search run adds them) is signalled too, and
    // its folder's counts change with it.
    changed.clear();
    TSessionNode* a = addRecord(tree, one, "a", 10);
    addRecord(tree, one, "b", 20);
    TSessionNode* c = addRecord(tree, one, "c", 30);
    EXPECT_EQ(inserted.count(), 5);
    EXPECT_EQ(inserted.last().at(0).value<QModelIndex>(), model.IndexOf(one));
    EXPECT_EQ(model.rowCount(model.IndexOf(one)), 3);
    EXPECT_EQ(model.index(0, fcAll).data().toString(), QStringLiteral("3"));
    EXPECT_GE(changed.count(), 3) << "the folder's counts";

    // Removals: each run of neighbours is one signal, from the last back.
    removed.clear();
    EXPECT_EQ(model.RemoveNodes({a, c}), 2);
    ASSERT_EQ(removed.count(), 2);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 2);
    EXPECT_EQ(removed.at(1).at(1).toInt(), 0);
    EXPECT_EQ(model.index(0, 0, model.IndexOf(one)).data().toString(), QStringLiteral("b"));

    // A move between folders.
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    model.MoveRecord(one->Child(0), two);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(model.rowCount(model.IndexOf(two)), 1);

    // A field changed in place.
    changed.clear();
    two->Child(0)->Record()->Title = "renamed";
    model.NodeChanged(two->Child(0));
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).value<QModelIndex>(), model.IndexOf(two->Child(0)));
    EXPECT_EQ(model.IndexOf(two->Child(0)).data().toString(), QStringLiteral("renamed"));

    // Removing a folder takes its records.
    removed.clear();
    tree.DeleteItem(two);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model.rowCount(), 1);
}

// A folder's unread count (its "New" column) is counted once and kept until a change of its
// records is told: one added, marked read or unread, moved away, removed, or the folder gone
// and another made in its place.
TEST_F(SessionModelTest, TheUnreadCountFollowsEveryToldChange) {
    TSessionNode* one = addFolder(tree, "one");
    TSessionNode* two = addFolder(tree, "two");
    TSessionNode* a = addRecord(tree, one, "a", 1);
    addRecord(tree, one, "b", 1, "http://example.org/", true);
    TSessionNode* c = nullptr;
    auto unread = [&](const TSessionNode* folder) {
        return model.IndexOf(folder, fcNew).data().toString().toStdString();
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* one;
        const char* two;
    };
    const Step steps[] = {
        {"as made", [] {}, "1", "0"},
        {"a record added", [&] { c = addRecord(tree, one, "c", 1); }, "2", "0"},
        {"one marked read",
         [&] {
             a->Record()->Read = true;
             model.NodeChanged(a);
         },
         "1", "0"},
        {"one moved away", [&] { model.MoveRecord(c, two); }, "0", "1"},
        {"all marked unread",
         [&] {
             for (const auto& r : one->Children())
                 r->Record()->Read = false;
             model.RecordsChanged(one);
         },
         "2", "1"},
        {"one removed", [&] { model.RemoveNodes({a}); }, "1", "1"},
        {"a folder gone, another in its place",
         [&] {
             model.RemoveNodes({two});
             two = addFolder(tree, "three");
         },
         "1", "0"},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(unread(one), step.one) << step.what;
        EXPECT_EQ(unread(two), step.two) << step.what;
        EXPECT_EQ(model.UnreadCount(one), std::stoi(step.one)) << step.what;
    }
}

TEST_F(SessionModelTest, ScatteredPurgesAndLoadingResetTheModel) {
    TSessionNode* folder = addFolder(tree, "many");
    for (int i = 0; i < 200; ++i)
        addRecord(tree, folder, std::to_string(i), i);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Every other record: too many runs to tell one by one.
    EXPECT_EQ(tree.DeleteChildrenIf(folder, [](int i) { return i % 2 == 1; }), 100);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(model.IndexOf(folder)), 100);
    // A few runs are told as removals.
    EXPECT_EQ(tree.DeleteChildrenIf(folder, [](int i) { return i < 3 || (i > 10 && i < 13); }), 5);
    EXPECT_EQ(removed.count(), 2);

    std::string bytes;
    tree.SaveToStream(bytes);
    tree.Clear();
    EXPECT_EQ(reset.count(), 2);
    EXPECT_EQ(model.rowCount(), 0);
    ASSERT_TRUE(tree.LoadFromStream(bytes));
    EXPECT_EQ(reset.count(), 3);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 95);
}

TEST_F(SessionModelTest, ARemovedRecordsRowGoesFromThePresentation) {
    TSessionNode* folder = addFolder(tree, "k");
    TSessionNode* a = addRecord(tree, folder, "a", 10);
    TSessionNode* b = addRecord(tree, folder, "b", 20);
    addRecord(tree, folder, "c", 30);
    TRecordsPresentation rows(&model);
    QAbstractItemModelTester checked(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    rows.ShowFolder(folder, rtNone, 0);
    const QPersistentModelIndex rowOfB = rows.IndexOfNode(b);
    ASSERT_TRUE(rowOfB.isValid());
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    tree.DeleteItem(b);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_FALSE(rowOfB.isValid()) << "a row never outlives its record";
    EXPECT_EQ(titles(rows), (std::vector<std::string>{"a", "c"}));

    // Sorted, the same holds; the rows are laid out anew.
    rows.sort(rcScore, Qt::DescendingOrder);
    EXPECT_EQ(titles(rows), (std::vector<std::string>{"c", "a"}));
    const QPersistentModelIndex rowOfA = rows.IndexOfNode(a);
    tree.DeleteItem(a);
    EXPECT_FALSE(rowOfA.isValid());
    EXPECT_EQ(titles(rows), std::vector<std::string>{"c"});

    // The shown folder going leaves no rows.
    tree.DeleteItem(folder);
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_EQ(rows.ShownNode(), nullptr);
}

TEST_F(SessionModelTest, SortingByScoreKeepsTheFocusedRowAndAppendsJoinAtTheEnd) {
    TSessionNode* folder = addFolder(tree, "k");
    for (int score : {50, 250, 70, 10, 70})
        addRecord(tree, folder, "s" + std::to_string(score), score);
    TRecordsPresentation rows(&model);
    QAbstractItemModelTester checked(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    rows.ShowFolder(folder, rtNone, 0);
    const QPersistentModelIndex focused = rows.index(3, 0); // s10
    rows.sort(rcScore, Qt::DescendingOrder);
    // By the stored score (250 beyond the text's cap of 100); equal scores keep their order.
    EXPECT_EQ(titles(rows), (std::vector<std::string>{"s250", "s70", "s70", "s50", "s10"}));
    EXPECT_EQ(rows.index(0, rcScore).data().toString(), QStringLiteral("100"));
    EXPECT_EQ(focused.row(), 4) << "a persistent row follows its record";
    EXPECT_EQ(TSessionModel::NodeOf(rows.index(1, 0)), folder->Child(2));
    rows.sort(rcScore, Qt::AscendingOrder);
    EXPECT_EQ(titles(rows).front(), "s10");

    // A record a search appends joins at the end until the rows are laid out again.
    addRecord(tree, folder, "s99", 99);
    EXPECT_EQ(titles(rows).back(), "s99");
    rows.sort(rcScore, Qt::DescendingOrder);
    EXPECT_EQ(titles(rows)[1], "s99");
}

TEST_F(SessionModelTest, TheShownItemsFilterAndThreads) {
    TSessionNode* folder = addFolder(tree, "k");
    addRecord(tree, folder, "one", 1, "http://a.example/1");
    addRecord(tree, folder, "two", 2, "http://b.example/2", true);
    addRecord(tree, folder, "three", 3, "http://a.example/3");
    TRecordsPresentation rows(&model);
    QAbstractItemModelTester checked(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    rows.ShowFolder(folder, rtDomain, 0);
    ASSERT_EQ(titles(rows), (std::vector<std::string>{"one", "two"}));
    ASSERT_EQ(rows.rowCount(rows.index(0, 0)), 1);
    EXPECT_EQ(rows.index(0, 0, rows.index(0, 0)).data().toString(), QStringLiteral("three"));
    EXPECT_FALSE(rows.flags(rows.index(0, 0)) & Qt::ItemNeverHasChildren) << "a head has members";
    EXPECT_TRUE(rows.HasMembers());

    rows.SetShownItems(1); // unread only
    EXPECT_EQ(titles(rows), std::vector<std::string>{"one"});
    // A removal inside a thread lays the threads out again.
    tree.DeleteItem(folder->Child(0));
    EXPECT_EQ(titles(rows), std::vector<std::string>{"three"});
    rows.SetThreading(rtNone);
    rows.SetShownItems(0);
    EXPECT_EQ(titles(rows), (std::vector<std::string>{"two", "three"}));
    EXPECT_FALSE(rows.HasMembers());
}

TEST_F(SessionModelTest, FoldersAreGroupedAndTheShownOneMarked) {
    TSessionNode* a = addFolder(tree, "alpha");
    addFolder(tree, "beta");
    TSessionNode* again = addFolder(tree, "alpha");
    TFoldersPresentation rows(&model);
    QAbstractItemModelTester checked(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(titles(rows), (std::vector<std::string>{"alpha", "beta", "alpha"}));
    rows.SetGrouping(fgKeywords);
    EXPECT_EQ(titles(rows), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(TSessionModel::NodeOf(rows.index(0, 0, rows.index(0, 0))), again);
    rows.SetMarkedFolder(a);
    EXPECT_TRUE(rows.index(0, 0).data(FocusedFolderRole).toBool());
    EXPECT_FALSE(rows.index(1, 0).data(FocusedFolderRole).toBool());
    // A folder added while grouped joins the layout.
    addFolder(tree, "beta");
    EXPECT_EQ(rows.rowCount(rows.index(1, 0)), 1);
    rows.sort(fcKeywords, Qt::DescendingOrder);
    EXPECT_EQ(titles(rows), (std::vector<std::string>{"beta", "alpha"}));
}
