// SPDX-License-Identifier: GPL-3.0-or-later
// Operations on records: the duplicate purges (checked against the plain pairwise walk they
// replace), reading marks, hand-made and copied payloads, and the Find test.

#include <QString>
#include <gtest/gtest.h>
#include <random>

#include "core/session/DuplicatePurge.h"
#include "core/session/FindRecords.h"
#include "core/session/RecordOps.h"
#include "core/session/SessionTree.h"

namespace {
// Builds a folder payload with only Keywords set; contents() prints these keywords as the start of
// each folder's line.
TEntryPRec folder(const std::string& keywords) {
    TEntryPRec f;
    f.Keywords = keywords;
    return f;
}

// Title falls back to the link so that contents() always has something to print. Tests that must
// tell equal links apart give each record its own title.
TEntryRec record(const std::string& link, bool parked = false, const std::string& title = {}) {
    TEntryRec r;
    r.Link = link;
    r.Parked = parked;
    r.Title = title.empty() ? link : title;
    return r;
}

// ---- the reference: every record compared with every other, as the walk was first laid down

bool sameKey(const TSessionNode* a, const TSessionNode* b) {
    auto strip = [](std::string s) {
        std::erase(s, ' ');
        return QString::fromStdString(s);
    };
    return QString::compare(strip(a->Record()->Link), strip(b->Record()->Link), Qt::CaseInsensitive) == 0;
}

// The reference walk. Each record r, taken in order, deletes every other sibling with its key
// unless that sibling is parked. A parked r still removes its unparked twins. With A, B*, C on one
// link, A removes C and then B* removes A, leaving "B*" with two purged.
int pairwiseFolder(TSessionTree& tree, TSessionNode* f) {
    int purged = 0;
    for (int j = 0; j < f->ChildCount(); ++j) {
        TSessionNode* r = f->Child(j);
        for (int i = 0; i < f->ChildCount();) {
            TSessionNode* s = f->Child(i);
            if (s != r && sameKey(s, r) && !s->Record()->Parked) {
                // Deleting a sibling in front of r shifts r one slot left. Decrementing j keeps it
                // on r, so the loop's ++j reaches the record after r and skips nothing.
                if (i < j)
                    --j;
                tree.DeleteItem(s);
                ++purged;
                // No ++i here, because the next sibling has just moved into slot i.
                continue;
            }
            ++i;
        }
    }
    return purged;
}

// Same walk over the tree's flat item list, so duplicates are matched across folders. Folder nodes
// have no Record() and are skipped, both as r and as s.
int pairwiseSession(TSessionTree& tree) {
    int purged = 0;
    for (int j = 0; j < tree.Count(); ++j) {
        TSessionNode* r = tree.GetItem(j);
        if (!r->Record())
            continue;
        for (int i = 0; i < tree.Count();) {
            TSessionNode* s = tree.GetItem(i);
            if (s->Record() && s != r && sameKey(s, r) && !s->Record()->Parked) {
                if (i < j)
                    --j;
                tree.DeleteItem(s);
                ++purged;
                continue;
            }
            ++i;
        }
    }
    return purged;
}

// Folders as "keywords: link*, link" lines (* parked).
std::vector<std::string> contents(const TSessionTree& tree) {
    std::vector<std::string> out;
    for (const auto& f : tree.Root()->Children()) {
        std::string line = f->Folder()->Keywords + ":";
        for (const auto& r : f->Children())
            line += " " + r->Record()->Title + (r->Record()->Parked ? "*" : "");
        out.push_back(line);
    }
    return out;
}

// Advances the purge three steps at a time until Done, then Commit applies the decisions and
// returns how many records went. The stopped-walk test shows that Commit applies only what the
// steps so far have decided.
int purge(TSessionTree& tree, TSessionNode* f) {
    TDuplicatePurge p(tree, f);
    while (!p.Done())
        p.Advance(3);
    return p.Commit();
}

// A session of random folders whose links come from a few spellings of a few addresses.
void randomSession(std::mt19937& rng, TSessionTree& a, TSessionTree& b) {
    static const std::vector<std::string> links = {
        "http://a.example/x",  "HTTP://A.Example/X",  "http://a.exam ple/x",    " http://a.example/x ",
        "http://a.example/x/", "http://b.example/",   "http://B.example/",      "http://b.example",
        "http://ÄÖ.example/ü", "http://äö.example/Ü", "https://c.example/?q=1", "https://c.example/?Q=1 "};
    // Zero to 25 records per folder, so some folders are empty.
    std::uniform_int_distribution<int> folders(1, 4), records(0, 25), link(0, int(links.size()) - 1),
        percent(0, 99);
    // One share per session, from 0 to 33 percent, so some sessions have no parked records and
    // others about a third.
    const int parkedPercent = percent(rng) / 3;
    int n = 0;
    // Both trees get the same folders and the same record values in the same order, so the fast
    // and slow purges start from identical trees.
    for (int f = folders(rng); f > 0; --f) {
        TSessionNode* fa = a.AddItem(nullptr, folder("f" + std::to_string(f)));
        TSessionNode* fb = b.AddItem(nullptr, folder("f" + std::to_string(f)));
        for (int r = records(rng); r > 0; --r) {
            // n counts across all folders, so titles "r0", "r1", … are unique in the session.
            const TEntryRec rec =
                record(links[size_t(link(rng))], percent(rng) < parkedPercent, "r" + std::to_string(n++));
            a.AddItem(fa, rec);
            b.AddItem(fb, rec);
        }
    }
}
} // namespace

TEST(DuplicatePurge, MatchesThePairwiseWalkOnRandomSessions) {
    // A fixed seed makes any failure reproducible from the round number alone.
    std::mt19937 rng(20261216);
    for (int round = 0; round < 400; ++round) {
        TSessionTree fast, slow;
        randomSession(rng, fast, slow);
        const bool wholeSession = round % 2 == 0;
        int expected = 0, got = 0;
        if (wholeSession) {
            expected = pairwiseSession(slow);
            got = purge(fast, nullptr);
        } else {
            // FolderCount is at least 1 because folders() draws from 1 to 4, so the modulo is
            // defined.
            const int f = round % fast.FolderCount();
            expected = pairwiseFolder(slow, slow.Root()->Child(f));
            got = purge(fast, fast.Root()->Child(f));
        }
        ASSERT_EQ(got, expected) << "round " << round;
        ASSERT_EQ(contents(fast), contents(slow)) << "round " << round;
        // Count covers folder nodes as well as records, so a stray deletion shows even where
        // contents() would agree.
        ASSERT_EQ(fast.Count(), slow.Count());
    }
}

TEST(DuplicatePurge, OutcomesOfOneGroup) {
    struct Case {
        const char* name;
        std::vector<TEntryRec> records;
        int purged;
        std::string left;
    };
    const std::vector<Case> cases = {
        {"case and spaces make no difference, a trailing slash does",
         {record("http://X.org/a b", false, "1"), record("http://x.org/ab", false, "2"),
          record("http://x.org/ab/", false, "3")},
         1,
         "f: 1 3"},
        {"the parked one of three survives alone",
         {record("http://x.org", false, "A"), record("http://x.org", true, "B"),
          record("http://x.org", false, "C")},
         2,
         "f: B*"},
        {"a parked record and its unparked duplicate end with the parked one",
         {record("http://x.org", true, "P"), record("http://x.org", false, "U")},
         1,
         "f: P*"},
        {"every parked member stays",
         {record("http://x.org", true, "P"), record("http://X.org", true, "Q")},
         0,
         "f: P* Q*"},
        {"no duplicates, nothing goes",
         {record("http://x.org", false, "1"), record("http://y.org", false, "2")},
         0,
         "f: 1 2"},
    };
    for (const Case& c : cases) {
        TSessionTree tree;
        TSessionNode* f = tree.AddItem(nullptr, folder("f"));
        for (const TEntryRec& r : c.records)
            tree.AddItem(f, r);
        EXPECT_EQ(purge(tree, f), c.purged) << c.name;
        EXPECT_EQ(contents(tree), std::vector<std::string>{c.left}) << c.name;
    }
}

// Four records on one link. After two steps Current() is the third child, and Commit applies only
// the one removal decided so far. Records 3 and 4 stay although they duplicate 1, and Count is the
// folder plus three records.
TEST(DuplicatePurge, AStoppedWalkKeepsWhatItDecidedAndLeavesTheRest) {
    TSessionTree tree;
    TSessionNode* f = tree.AddItem(nullptr, folder("f"));
    for (const char* t : {"1", "2", "3", "4"})
        tree.AddItem(f, record("http://x.org", false, t));
    TDuplicatePurge p(tree, f);
    p.Advance(2);
    EXPECT_EQ(p.Current(), f->Child(2));
    EXPECT_EQ(p.Commit(), 1);
    EXPECT_EQ(contents(tree), std::vector<std::string>{"f: 1 3 4"});
    EXPECT_EQ(tree.Count(), 4);
}

// Purging folder a finds nothing, although b holds the same link. Only the whole-session purge
// compares across folders: it keeps 1 and removes 2 and 3, which leaves b empty.
TEST(DuplicatePurge, OnlyTheChosenFolderIsTouched) {
    TSessionTree tree;
    TSessionNode* a = tree.AddItem(nullptr, folder("a"));
    TSessionNode* b = tree.AddItem(nullptr, folder("b"));
    tree.AddItem(a, record("http://x.org", false, "1"));
    tree.AddItem(b, record("http://x.org", false, "2"));
    tree.AddItem(b, record("http://x.org", false, "3"));
    EXPECT_EQ(purge(tree, a), 0);
    EXPECT_EQ(purge(tree, nullptr), 2);
    EXPECT_EQ(contents(tree), (std::vector<std::string>{"a: 1", "b:"}));
}

TEST(RecordOps, ReadingMarksMoveOnlyTheNewAndVisitedStates) {
    struct Case {
        int32_t status, afterRead, afterUnread;
    };
    // Only lsNew and lsVisited move, New to Visited on reading and back to New on unreading. Other
    // states keep their status while the Read flag still flips.
    for (const Case& c :
         {Case{lsNew, lsVisited, lsNew}, Case{lsVisited, lsVisited, lsNew},
          Case{lsReachable, lsReachable, lsReachable}, Case{lsUnreachable, lsUnreachable, lsUnreachable}}) {
        TEntryRec r;
        r.Status = c.status;
        MarkRead(r);
        EXPECT_TRUE(r.Read);
        EXPECT_EQ(r.Status, c.afterRead) << c.status;
        MarkUnread(r);
        EXPECT_FALSE(r.Read);
        EXPECT_EQ(r.Status, c.afterUnread) << c.status;
    }
}

TEST(RecordOps, PayloadsOfMadeAndCopiedRecords) {
    TEntryRec edited = ProposedRecord("New record", "Type here", 46000);
    EXPECT_EQ(edited.Link, "http://");
    EXPECT_EQ(edited.Source, "Usermade");
    EXPECT_EQ(edited.Score, 100);
    edited.Title = "Mine";
    edited.DocSize = 77;
    edited.Parked = true;
    // MadeRecord keeps the edited title but resets the status, size, parked mark and read mark.
    const TEntryRec made = MadeRecord(edited);
    EXPECT_EQ(made.Title, "Mine");
    EXPECT_EQ(made.Status, lsNew);
    EXPECT_EQ(made.DocSize, 0);
    EXPECT_FALSE(made.Parked || made.Read);
    // Together the three reserved text fields hold three spaces.
    EXPECT_EQ(made.RecReserved1.str() + made.RecReserved2 + made.RecReserved3, "   ");

    TEntryRec original = record("http://x.org", true, "T");
    original.DocSize = 2048;
    original.Read = true;
    original.Status = lsReachable;
    original.LocalFile = true;
    original.RecReserved4 = 9;
    // The dragged copy keeps size, read mark, local-file flag and status, but drops the parked
    // mark and RecReserved4.
    const TEntryRec copy = DraggedCopy(original);
    EXPECT_EQ(copy.DocSize, 2048);
    EXPECT_TRUE(copy.Read && copy.LocalFile);
    EXPECT_EQ(copy.Status, lsReachable);
    EXPECT_FALSE(copy.Parked);
    EXPECT_EQ(copy.RecReserved4, 0);

    TEntryPRec f = ProposedFolder("By hand", 46000);
    EXPECT_EQ(f.Keywords, "New folder");
    f.SchemeIndex = 2;
    f.Category = "Web";
    // MadeFolder resets SchemeIndex but keeps Category.
    EXPECT_EQ(MadeFolder(f).SchemeIndex, 0);
    EXPECT_EQ(MadeFolder(f).Category, "Web");
}

TEST(RecordOps, FolderWithAParkedRecordIsProtected) {
    TSessionTree tree;
    TSessionNode* f = tree.AddItem(nullptr, folder("f"));
    tree.AddItem(f, record("http://x.org"));
    EXPECT_FALSE(HoldsParked(f));
    tree.AddItem(f, record("http://y.org", true));
    EXPECT_TRUE(HoldsParked(f));
}

TEST(FindRecords, NormalizedTextAndWordRules) {
    // Normalizing trims the text and collapses inner runs of spaces. It lowercases only when
    // matchCase is false.
    EXPECT_EQ(NormalizeFindText("  Qt   Widgets  ", false), "qt widgets");
    EXPECT_EQ(NormalizeFindText("  Qt   Widgets  ", true), "Qt Widgets");
    TEntryRec r;
    r.Title = "Qt Widgets guide";
    r.Description = "Layouts, Dialogs and Ünicode";
    struct Case {
        const char* text;
        bool matchCase, wholeWord, matches;
    };
    // As these cases show, with wholeWord true the whole normalized text must occur as a
    // substring. With it false, any single word split off at spaces or punctuation is enough, and
    // text without any word matches nothing.
    for (const Case& c : {
             Case{"  qt   widgets ", false, true, true}, Case{"qt widgets", true, true, false},
             Case{"Qt Widgets", true, true, true},
             Case{"nothing,dialogs", false, false, true}, // second word, in the description only
             Case{"nothing dialogs", false, true, false}, // the whole text does not occur
             Case{"nothing.here", false, false, false},
             Case{"ünicode", false, false, true}, // letter case beyond ASCII
             Case{" , . ", false, false, false},  // no word at all
             Case{"widg", false, true, true},     // occurrence means substring
         }) {
        EXPECT_EQ(TRecordMatcher(c.text, c.matchCase, c.wholeWord).Matches(r), c.matches) << c.text;
    }
}

TEST(SessionTree, DeleteChildrenIfKeepsTheOthersInOrder) {
    TSessionTree tree;
    TSessionNode* f = tree.AddItem(nullptr, folder("f"));
    for (const char* t : {"0", "1", "2", "3", "4"})
        tree.AddItem(f, record(t));
    // The predicate receives each child's index. Dropping 0, 2 and 4 leaves "1" and "3", and Count
    // is 3 because it counts the folder too.
    EXPECT_EQ(tree.DeleteChildrenIf(f, [](int i) { return i % 2 == 0; }), 3);
    EXPECT_EQ(contents(tree), std::vector<std::string>{"f: 1 3"});
    EXPECT_EQ(tree.Count(), 3);
    // The flat order lists a folder before its children, so index 2 is the second remaining
    // record.
    EXPECT_EQ(tree.GetItem(2)->Record()->Title, "3");

    // A list of nodes: each parent passed once, a record of a listed folder goes with it.
    TSessionNode* g = tree.AddItem(nullptr, folder("g"));
    TSessionNode* h = tree.AddItem(nullptr, folder("h"));
    tree.AddItem(g, record("x"));
    TSessionNode* y = tree.AddItem(h, record("y"));
    tree.AddItem(h, record("z"));
    // Four nodes are listed, but g's record goes along with g, so 3 come back. Afterwards f, "1",
    // h and "z" remain, four items in all.
    EXPECT_EQ(tree.DeleteItems({f->Child(1), g, g->Child(0), y}), 3);
    EXPECT_EQ(contents(tree), (std::vector<std::string>{"f: 1", "h: z"}));
    EXPECT_EQ(tree.Count(), 4);
}
