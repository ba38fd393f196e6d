// SPDX-License-Identifier: GPL-3.0-or-later
// The session tree and the session file's exact byte layout.

#include <QDir>
#include <QFileInfo>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"
#include "core/session/SessionFile.h"
#include "core/shell/ByteStream.h"

namespace {
// Builders that write the layout by hand, independently of the code under test.
std::string I32(int32_t v) {
    // Builds the little-endian form by shifting, so the expected bytes do not depend on the host's
    // byte order.
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
    return s;
}
// A string is a 4-byte length followed by its raw bytes, with no terminator, so zero bytes inside
// it are written as they are.
std::string Str(const std::string& text) {
    return I32(static_cast<int32_t>(text.size())) + text;
}
// Copies the double's in-memory bytes as they are.
std::string F64(double v) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &v, 8);
    return s;
}
// The fixed part is 58 bytes. It holds seven length prefixes (28), the three single blanks (3),
// the date (8), four 32-bit integers (16) and 3 zero bytes. The four caller strings come on top.
std::string FolderPayload(const std::string& keywords, const std::string& category,
                          const std::string& package, double date, int32_t scheme) {
    return Str(keywords) + Str(category) + Str(package) + Str("") + Str(" ") + Str(" ") + Str(" ") +
           F64(date) + I32(scheme) + I32(0) + I32(0) + I32(0) + std::string(3, '\0');
}
// The fixed part is 68 bytes. It holds seven length prefixes (28), three blanks (3), two flag
// bytes, three zero integers (12), the date (8), score, status and size (12), 2 zero bytes and the
// local flag.
std::string RecordPayload(const std::string& title, const std::string& link, const std::string& description,
                          const std::string& source, bool read, bool parked, double date, int32_t score,
                          int32_t status, int32_t size, bool local) {
    return Str(title) + Str(link) + Str(description) + Str(source) + Str(" ") + Str(" ") + Str(" ") +
           std::string(1, read) + std::string(1, parked) + I32(0) + I32(0) + I32(0) + F64(date) + I32(score) +
           I32(status) + I32(size) + std::string(2, '\0') + std::string(1, local);
}

TEntryPRec Folder(const std::string& keywords) {
    TEntryPRec f;
    f.Keywords = keywords;
    f.Package = "Standard";
    f.Category = "Web";
    f.Date = 46000;
    f.SchemeIndex = 1;
    return f;
}

TEntryRec Record(const std::string& title) {
    TEntryRec r;
    r.Title = title;
    r.Link = "https://Example.org/" + title;
    r.Source = "https://example.org/";
    r.Status = lsNew;
    r.Score = 10;
    r.Date = 46001.5;
    return r;
}
} // namespace

// In the stream, the file starts with the folder count. Each node is then written as its own child
// count, followed by its payload, followed by its children.
TEST(SessionFile, HandWrittenFileReadsAsTheLayoutSays) {
    // Two folders: the first with two records (the second record's title holds a zero byte),
    // the second with a negative child count, which reads as no records.
    const std::string bytes = I32(2) + I32(2) + FolderPayload("cats dogs", "Web", "Standard", 46000, 2) +
                              I32(0) +
                              RecordPayload("Cats", "http://a/", "desc\r\nline 2", "http://src/", true, false,
                                            46001.25, 30, 0, 2048, false) +
                              I32(0) +
                              RecordPayload(std::string("Do\0gs", 5), "/home/u/dogs.txt", "", "/", false,
                                            true, 46002, 250, 3, -1, true) +
                              I32(-5) + FolderPayload("empty", "Local", "Local files", 46003, 3);
    TSessionTree tree;
    ASSERT_TRUE(tree.LoadFromStream(bytes));
    EXPECT_EQ(tree.FolderCount(), 2);
    // Count includes folders and records alike: 2 folders + 2 records = 4.
    EXPECT_EQ(tree.Count(), 4);

    // GetItem indexes the whole tree in pre-order, so index 1 is the first folder's first record.
    const TEntryPRec* f = tree.GetItem(0)->Folder();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Keywords, "cats dogs");
    EXPECT_EQ(f->Category, "Web");
    EXPECT_EQ(f->Package, "Standard");
    // The reserved string reads back as the single blank that was written.
    EXPECT_EQ(f->FolderReserved1, " ");
    EXPECT_EQ(f->Date, 46000);
    EXPECT_EQ(f->SchemeIndex, 2);

    const TEntryRec* r1 = tree.GetItem(1)->Record();
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(r1->Title, "Cats");
    EXPECT_EQ(r1->Description, "desc\r\nline 2");
    EXPECT_EQ(r1->Source, "http://src/");
    EXPECT_TRUE(r1->Read);
    EXPECT_EQ(r1->Date, 46001.25);
    EXPECT_EQ(r1->DocSize, 2048);
    const TEntryRec* r2 = tree.GetItem(2)->Record();
    // The title is cut at its zero byte: "Do\0gs" reads as "Do".
    EXPECT_EQ(r2->Title, "Do");
    EXPECT_EQ(r2->Link, "/home/u/dogs.txt");
    EXPECT_TRUE(r2->Parked);
    EXPECT_TRUE(r2->LocalFile);
    EXPECT_EQ(r2->Score, 250);
    EXPECT_EQ(r2->DocSize, -1);
    EXPECT_EQ(tree.GetItem(3)->Folder()->Keywords, "empty");
    // The child count of -5 was read as no children, not as a failure.
    EXPECT_EQ(tree.GetItem(3)->ChildCount(), 0);
    // Indexes past the end, or below zero, give nullptr rather than failing.
    EXPECT_EQ(tree.GetItem(4), nullptr);
    EXPECT_EQ(tree.GetItem(-1), nullptr);

    // Written back, the negative count becomes 0 and the cut title loses its tail; all else is equal.
    std::string again;
    tree.SaveToStream(again);
    // Only the two lossy spots differ from the input. The -5 count is written as 0, and the title
    // is written as "Do".
    const std::string expected =
        I32(2) + I32(2) + FolderPayload("cats dogs", "Web", "Standard", 46000, 2) + I32(0) +
        RecordPayload("Cats", "http://a/", "desc\r\nline 2", "http://src/", true, false, 46001.25, 30, 0,
                      2048, false) +
        I32(0) + RecordPayload("Do", "/home/u/dogs.txt", "", "/", false, true, 46002, 250, 3, -1, true) +
        I32(0) + FolderPayload("empty", "Local", "Local files", 46003, 3);
    EXPECT_EQ(again, expected);
}

// An empty tree saves as nothing but a zero folder count: four zero bytes.
TEST(SessionFile, PayloadSizesAndConstantFields) {
    TSessionTree tree;
    std::string empty;
    tree.SaveToStream(empty);
    EXPECT_EQ(empty, std::string(4, '\0'));

    TEntryPRec f = Folder("k");
    f.LastRecordIndex = 7;
    f.FolderReserved1 = "anything";
    f.FolderReserved4 = 9;
    TSessionNode* folder = tree.AddItem(nullptr, f);
    TEntryRec r = Record("t");
    r.RecReserved2 = "xyz";
    r.RecReserved5 = 4;
    tree.AddItem(folder, r);
    std::string bytes;
    tree.SaveToStream(bytes);
    const size_t folderText = f.Keywords.size() + f.Category.size() + f.Package.size() + f.Description.size();
    const size_t recordText = r.Title.size() + r.Link.size() + r.Description.size() + r.Source.size();
    // 4 for the folder count, then for each node 4 for its child count, its fixed part and its
    // string bytes.
    EXPECT_EQ(bytes.size(), 4 + (4 + 58 + folderText) + (4 + 68 + recordText));

    TSessionTree back;
    ASSERT_TRUE(back.LoadFromStream(bytes));
    const TEntryPRec* bf = back.GetItem(0)->Folder();
    // LastRecordIndex and the reserved fields are not kept. Whatever they held, they are saved as
    // 0 or a single blank and read back that way.
    EXPECT_EQ(bf->LastRecordIndex, 0);
    EXPECT_EQ(bf->FolderReserved1, " ");
    EXPECT_EQ(bf->FolderReserved4, 0);
    const TEntryRec* br = back.GetItem(1)->Record();
    EXPECT_EQ(br->RecReserved2, " ");
    EXPECT_EQ(br->RecReserved5, 0);
    // The link keeps its upper-case host exactly as given.
    EXPECT_EQ(br->Link, r.Link);
}

TEST(SessionFile, AnyTruncationOrBadCountIsRejectedWhole) {
    TSessionTree tree;
    TSessionNode* folder = tree.AddItem(nullptr, Folder("one"));
    tree.AddItem(folder, Record("a"));
    tree.AddItem(folder, Record("b"));
    std::string bytes;
    tree.SaveToStream(bytes);
    // Every shorter prefix, including the empty one, must fail and leave the tree with no items at
    // all.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        TSessionTree t;
        ASSERT_FALSE(t.LoadFromStream(bytes.substr(0, cut))) << cut;
        EXPECT_EQ(t.Count(), 0);
    }
    // A negative string length, and a folder count far beyond the data.
    std::string negative = bytes;
    // Bytes 8 to 11 are the first folder's keywords length, after the folder count (0 to 3) and
    // its child count (4 to 7).
    negative.replace(8, 4, I32(-3));
    TSessionTree t;
    EXPECT_FALSE(t.LoadFromStream(negative));
    // A count of 0x7fffffff followed by no data must be refused.
    EXPECT_FALSE(t.LoadFromStream(I32(0x7fffffff)));
    // Nesting far deeper than the program ever makes is refused, not recursed into.
    std::string deep = I32(1);
    // After the single folder, each of the 99 records claims one child. The nodes therefore nest
    // 100 levels deep.
    for (int i = 0; i < 100; ++i)
        deep += I32(1) + (i == 0 ? FolderPayload("f", "", "", 0, 0)
                                 : RecordPayload("", "", "", "", 0, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(t.LoadFromStream(deep));
    EXPECT_EQ(t.Count(), 0);
}

// Loading adds to the tree's existing folders instead of replacing them.
TEST(SessionFile, LoadAppendsAndAFailedLoadKeepsWhatWasThere) {
    TSessionTree source;
    source.AddItem(source.AddItem(nullptr, Folder("imported")), Record("r"));
    std::string bytes;
    source.SaveToStream(bytes);

    TSessionTree tree;
    tree.AddItem(nullptr, Folder("own"));
    ASSERT_TRUE(tree.LoadFromStream(bytes));
    ASSERT_TRUE(tree.LoadFromStream(bytes));
    // One own folder plus two loads of one folder each gives 3. The second "imported" folder is at
    // index 3, because index 2 is the first import's record.
    ASSERT_EQ(tree.FolderCount(), 3);
    EXPECT_EQ(tree.GetItem(0)->Folder()->Keywords, "own");
    EXPECT_EQ(tree.GetItem(1)->Folder()->Keywords, "imported");
    EXPECT_EQ(tree.GetItem(3)->Folder()->Keywords, "imported");

    // A file one byte short fails, and the 3 folders and 5 items that were there stay.
    EXPECT_FALSE(tree.LoadFromStream(bytes.substr(0, bytes.size() - 1)));
    EXPECT_EQ(tree.FolderCount(), 3);
    EXPECT_EQ(tree.Count(), 5);
}

TEST(SessionTree, InsertDeleteMoveAndPreOrder) {
    TSessionTree tree;
    TSessionNode* a = tree.AddItem(nullptr, Folder("a"));
    TSessionNode* c = tree.AddItem(nullptr, Folder("c"));
    // Inserting at position 1 among the top-level folders puts b between a and c.
    TSessionNode* b = tree.InsertItem(nullptr, 1, Folder("b"));
    tree.AddItem(a, Record("a1"));
    tree.AddItem(a, Record("a2"));
    tree.AddItem(c, Record("c1"));
    EXPECT_EQ(tree.Count(), 6);
    auto preOrder = [&tree] {
        std::vector<std::string> names;
        for (int i = 0; i < tree.Count(); ++i) {
            const TSessionNode* n = tree.GetItem(i);
            names.push_back(n->Folder() ? n->Folder()->Keywords : n->Record()->Title);
        }
        return names;
    };
    EXPECT_EQ(preOrder(), (std::vector<std::string>{"a", "a1", "a2", "b", "c", "c1"}));

    // MoveTo appends the node as the target's last child and re-points its Parent. The total count
    // is unchanged.
    tree.MoveTo(a->Child(0), b); // a1 moves under b, as its last child
    EXPECT_EQ(a->ChildCount(), 1);
    EXPECT_EQ(b->Child(0)->Record()->Title, "a1");
    EXPECT_EQ(b->Child(0)->Parent(), b);
    EXPECT_EQ(tree.Count(), 6);

    // Deleting a folder removes its records too: 6 - 2 = 4, and later nodes move up in pre-order.
    tree.DeleteItem(a); // the folder and its record
    EXPECT_EQ(tree.Count(), 4);
    EXPECT_EQ(tree.GetItem(0), b);
    EXPECT_EQ(preOrder(), (std::vector<std::string>{"b", "a1", "c", "c1"}));

    tree.Clear();
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.GetItem(0), nullptr);
}

// The differing inode numbers show that the path names a new file after the second save. A single
// entry in the folder shows nothing else is left beside it.
TEST(SessionFile, SavesThroughATemporaryFile) {
    TempDir dir;
    const std::string path = dir.file("s.vns");
    TSessionTree tree;
    tree.AddItem(tree.AddItem(nullptr, Folder("x")), Record("y"));
    std::string error;
    ASSERT_TRUE(SaveSessionFile(path, tree, &error)) << error;
    struct stat first {};
    ASSERT_EQ(stat(path.c_str(), &first), 0);
    ASSERT_TRUE(SaveSessionFile(path, tree, &error)) << error;
    struct stat second {};
    ASSERT_EQ(stat(path.c_str(), &second), 0);
    // A new file took the old one's place: the old one was never opened for writing.
    EXPECT_NE(first.st_ino, second.st_ino);
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files).size(), 1);

    TSessionTree back;
    ASSERT_TRUE(LoadSessionFile(path, back, &error));
    EXPECT_EQ(back.Count(), 2);
    // A folder that does not exist fails cleanly and reports why.
    EXPECT_FALSE(SaveSessionFile(dir.file("no/such/folder/s.vns"), tree, &error));
    EXPECT_FALSE(error.empty());
}

// Titles of up to 247 bytes and descriptions of up to 300 bytes are longer than the 1- and 16-byte
// windows. The 1 MiB window holds the whole file.
TEST(SessionFile, WindowedReaderAgreesWithTheWholeBuffer) {
    // Strings longer than the window, read a few bytes at a time, grow the window mid-record.
    TSessionTree tree;
    TSessionNode* folder = tree.AddItem(nullptr, Folder(std::string(100, 'k')));
    for (int i = 0; i < 20; ++i) {
        TEntryRec r = Record(std::string(static_cast<size_t>(i * 13), 'a' + static_cast<char>(i)));
        r.Description = std::string(static_cast<size_t>(300 - i), 'd');
        tree.AddItem(folder, r);
    }
    std::string bytes;
    tree.SaveToStream(bytes);
    for (size_t window : {size_t(1), size_t(16), size_t(1000), size_t(1) << 20}) {
        size_t offset = 0;
        // The reader is given the total size, a callback that fills at most the requested bytes,
        // and the window size.
        ByteReader reader(
            bytes.size(),
            [&](char* dst, size_t max) {
                // Never more than 7 bytes per call, so even large windows are filled by many short
                // reads.
                const size_t n = std::min<size_t>({max, bytes.size() - offset, 7});
                std::memcpy(dst, bytes.data() + offset, n);
                offset += n;
                return n;
            },
            window);
        TSessionTree back;
        ASSERT_TRUE(back.LoadFromStream(reader)) << window;
        std::string again;
        back.SaveToStream(again);
        // The reloaded tree must save to exactly the original bytes at every window size.
        EXPECT_EQ(again, bytes) << window;
    }
}

// Real files read through the window one after another: a title longer than the window, a file
// shorter than one window, and a cut copy, which fails whole with its reason.
TEST(SessionFile, EachLoadReadsOnlyItsOwnFile) {
    TempDir dir;
    // Writes the tree to disk and also returns its in-memory bytes, which the later loads are
    // compared against.
    const auto save = [&](const std::string& name, int records, size_t titleSize) {
        TSessionTree tree;
        TSessionNode* folder = tree.AddItem(nullptr, Folder(name));
        for (int i = 0; i < records; ++i)
            tree.AddItem(folder, Record(std::string(titleSize, static_cast<char>('a' + i % 26))));
        std::string error;
        EXPECT_TRUE(SaveSessionFile(dir.file(name), tree, &error)) << error;
        std::string bytes;
        tree.SaveToStream(bytes);
        return bytes;
    };
    // Titles of 300000 bytes are longer than the read window.
    const std::string large = save("large.vns", 3, 300000);
    const std::string small = save("small.vns", 5, 10);
    // The cut copy lacks only its last byte.
    WriteFileBytes(dir.file("cut.vns"), small.substr(0, small.size() - 1));
    // The second pass repeats every load after the others have run, so a load may not depend on
    // what an earlier one read.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [name, bytes] : {std::pair{"large.vns", large}, std::pair{"small.vns", small}}) {
            TSessionTree back;
            std::string error;
            ASSERT_TRUE(LoadSessionFile(dir.file(name), back, &error)) << name << ": " << error;
            std::string again;
            back.SaveToStream(again);
            EXPECT_EQ(again, bytes) << name;
        }
        TSessionTree cut;
        std::string error;
        EXPECT_FALSE(LoadSessionFile(dir.file("cut.vns"), cut, &error));
        EXPECT_EQ(cut.Count(), 0);
        // The reported reason must name the file as truncated or corrupt.
        EXPECT_NE(error.find("truncated or corrupt"), std::string::npos);
    }
}

// Counting checks a file as loading does: on a whole file, on every cut of it, on a bad length,
// a count beyond the data and nesting too deep, both give the same verdict and the same numbers.
TEST(SessionFile, CountingAgreesWithLoading) {
    TSessionTree tree;
    TSessionNode* first = tree.AddItem(nullptr, Folder("one"));
    tree.AddItem(first, Record("a"));
    tree.AddItem(first, Record("b"));
    tree.AddItem(nullptr, Folder("empty"));
    tree.AddItem(tree.AddItem(nullptr, Folder("three")), Record("c"));
    std::string bytes;
    tree.SaveToStream(bytes);
    std::string negative = bytes;
    negative.replace(8, 4, I32(-3));
    std::string deep = I32(1);
    for (int i = 0; i < 100; ++i)
        deep += I32(1) + (i == 0 ? FolderPayload("f", "", "", 0, 0)
                                 : RecordPayload("", "", "", "", 0, 0, 0, 0, 0, 0, 0));
    // The files cover the whole file, a negative string length, a huge folder count, too deep a
    // nesting, a folder count of -1, and every cut of the whole file.
    std::vector<std::string> files = {bytes, negative, I32(0x7fffffff), deep, I32(-1)};
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        files.push_back(bytes.substr(0, cut));

    TempDir dir;
    for (size_t i = 0; i < files.size(); ++i) {
        WriteFileBytes(dir.file("s.vns"), files[i]);
        TSessionTree loaded;
        std::string loadError, countError;
        const bool loadedOk = LoadSessionFile(dir.file("s.vns"), loaded, &loadError);
        // The counts start at 7 so the test sees them overwritten. A failed load leaves an empty
        // tree, so a failed count must report 0 and 0.
        TSessionCounts counts{7, 7};
        const bool countedOk = CountSessionFile(dir.file("s.vns"), counts, &countError);
        // Counting must succeed exactly when loading succeeds and give the same error text.
        ASSERT_EQ(countedOk, loadedOk) << i;
        EXPECT_EQ(countError, loadError) << i;
        EXPECT_EQ(counts.folders, loaded.FolderCount()) << i;
        // Records are the items that are not folders.
        EXPECT_EQ(counts.records, loaded.Count() - loaded.FolderCount()) << i;
    }
    TSessionCounts whole;
    WriteFileBytes(dir.file("s.vns"), bytes);
    ASSERT_TRUE(CountSessionFile(dir.file("s.vns"), whole));
    // The whole file holds folders one, empty and three, and records a, b and c.
    EXPECT_EQ(whole.folders, 3);
    EXPECT_EQ(whole.records, 3);
}
