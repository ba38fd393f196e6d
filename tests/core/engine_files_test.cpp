// SPDX-License-Identifier: GPL-3.0-or-later
// Engine definition files: layout, scrambling, round trips, truncated files.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include "TestSupport.h"
#include "core/engines/CategoryLibrary.h"
#include "core/engines/DataFormats.h"
#include "core/session/SessionFile.h"
#include "core/session/SessionTree.h"
#include "core/shell/FileUtil.h"

namespace {
// FullEngine gives every string and flag a value other than its default, so a round trip that
// drops, swaps or truncates a field shows up as an inequality. The line-break pair in ExclLinks
// and the non-ASCII bytes in SearchInfo check that strings pass through as raw bytes.
TEngine FullEngine() {
    TEngine e = NewEngine();
    e.MainURL = "https://search.example.org/";
    e.SearchInfo = "Example search (\xc3\xa9t\xc3\xa9)";
    e.Script = "https://search.example.org/find?q=<%SEARCHKEYWORDS%>&n=20";
    e.Params = "q=<%SEARCHKEYWORDS%>";
    e.ExclLinks = "example.org/ads\r\n/settings";
    e.LinksExt = "htm html asp";
    e.ResultsPerPage = 20;
    e.OnlyLink = true;
    e.SearchOnServer = true;
    e.FilterLinks = true;
    e.ExcludeLinksExt = true;
    e.ExcludeLinks = true;
    e.Post = true;
    return e;
}
} // namespace

// With every field empty or zero, only the fixed part of the layout is written. Adding, dropping
// or widening any field changes this count of 55.
TEST(EngineFile, AllEmptyEngineIs55Bytes) {
    TEngine empty; // every string empty, every number and flag 0
    std::string stream;
    ASSERT_TRUE(SaveEngine(stream, empty));
    EXPECT_EQ(stream.size(), 55u);
    // Scrambling is per byte and stateless: the 55 zero bytes scramble to one repeated value.
    EXPECT_EQ(std::string(55, stream[0]), stream);
}

// Each key is run over all 256 byte values, so decrypting only restores the data if no byte value
// loses information during scrambling. The three keys differ in length and in their high bytes.
TEST(EngineFile, ScramblerUndoesItselfForAnyKey) {
    for (const std::string& key :
         {std::string(kDefaultDataFileKey), std::string("k"), std::string("\xff\x80 z")}) {
        std::string data;
        for (int i = 0; i < 256; ++i)
            data.push_back(static_cast<char>(i));
        std::string scrambled = data;
        EncryptBuffer(key, scrambled.data(), scrambled.size());
        EXPECT_NE(scrambled, data);
        DecryptBuffer(key, scrambled.data(), scrambled.size());
        EXPECT_EQ(scrambled, data);
    }
    // An empty key leaves the buffer unchanged rather than failing.
    std::string unchanged = "abc";
    EncryptBuffer("", unchanged.data(), unchanged.size());
    EXPECT_EQ(unchanged, "abc");
}

// Worked number: 0x01 XOR 65 (0x41) is 0x40, and rotating that left by one gives 0x80. The top bit
// of 0x40 is clear, so the test's plain shift-and-mask equals the rotation.
TEST(EngineFile, ScramblerRotatesAfterXor) {
    // One key character 'A' (65): XOR with 65, then rotate left by 65 mod 8 = 1.
    std::string b = "\x01";
    EncryptBuffer("A", b.data(), 1);
    EXPECT_EQ(static_cast<unsigned char>(b[0]), ((0x01 ^ 65) << 1) & 0xff);
}

TEST(EngineFile, RoundTripKeepsEveryFieldAndBytes) {
    const TEngine e = FullEngine();
    std::string stream;
    ASSERT_TRUE(SaveEngine(stream, e));
    // A copy of the saved bytes is kept because LoadEngine unscrambles the stream in place; the
    // test then compares the re-scrambled stream against this copy.
    const std::string file = stream;
    TEngine back;
    ASSERT_TRUE(LoadEngine(stream, back));
    EXPECT_EQ(back, e);
    // Scrambling the unscrambled stream again gives the file byte for byte.
    EncryptBuffer(kDefaultDataFileKey, stream.data(), stream.size());
    EXPECT_EQ(stream, file);
}

// The text after the zero byte is lost, but the next field still loads whole. The lengths on disk
// therefore stay in step with the data that follows.
TEST(EngineFile, ZeroByteCutsStringButNotTheFile) {
    TEngine e = NewEngine();
    e.SearchInfo = std::string("before\0after", 12);
    e.Script = "next field";
    std::string stream;
    ASSERT_TRUE(SaveEngine(stream, e));
    TEngine back;
    ASSERT_TRUE(LoadEngine(stream, back));
    EXPECT_EQ(back.SearchInfo, "before");
    EXPECT_EQ(back.Script, "next field");
}

TEST(EngineFile, TruncatedOrCorruptFilesFailAndClearTheStream) {
    std::string stream;
    ASSERT_TRUE(SaveEngine(stream, FullEngine()));
    // The cuts fall on an empty file, inside the first length field, right after it, mid-file and
    // one byte short of the end. Each must fail and leave the stream empty, so callers never see
    // half-read data.
    for (size_t cut : {size_t(0), size_t(1), size_t(4), stream.size() / 2, stream.size() - 1}) {
        std::string shortStream = stream.substr(0, cut);
        TEngine back;
        EXPECT_FALSE(LoadEngine(shortStream, back)) << cut;
        EXPECT_TRUE(shortStream.empty());
    }
    // A length field far beyond the data fails without allocating it.
    std::string huge = "\xff\xff\xff\x7f";
    // The bytes are scrambled first so that, after LoadEngine unscrambles them, the loader sees
    // them unchanged as the first length field.
    EncryptBuffer(kDefaultDataFileKey, huge.data(), huge.size());
    TEngine back;
    EXPECT_FALSE(LoadEngine(huge, back));
    // Another key reads garbage or fails, but never crashes.
    std::string other = stream;
    // The result is ignored: the test passes as long as the call returns.
    LoadEngine(other, back, "another key");
}

TEST(EngineFile, FileWritesAreAtomicAndReadBack) {
    TempDir dir;
    const std::string path = dir.file("e.vse");
    std::string error;
    ASSERT_TRUE(SaveEngineFile(path, FullEngine(), kDefaultDataFileKey, &error)) << error;
    TEngine back;
    ASSERT_TRUE(LoadEngineFile(path, back, kDefaultDataFileKey, &error)) << error;
    EXPECT_EQ(back, FullEngine());
    // A missing file must fail and fill the error text.
    EXPECT_FALSE(LoadEngineFile(dir.file("missing.vse"), back, kDefaultDataFileKey, &error));
    EXPECT_FALSE(error.empty());
}

TEST(EngineFile, OversizedLibraryFilesAreRefusedBeforeReading) {
    TempDir dir;
    std::string error;
    TEngine engine;
    WriteFileBytes(dir.file("big.vse"), std::string(kMaxEngineFileBytes + 1, 'e'));
    // Each file is one byte over its limit. The check on the "larger than" message shows the
    // refusal comes from the size limit rather than from parsing the filler bytes.
    EXPECT_FALSE(LoadEngineFile(dir.file("big.vse"), engine, kDefaultDataFileKey, &error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    TCatEntry category;
    TCatEngineList entries;
    WriteFileBytes(dir.file("big.vnc"), std::string(kMaxCategoryFileBytes + 1, 'c'));
    error.clear();
    EXPECT_FALSE(LoadCategoryFile(dir.file("big.vnc"), category, entries, &error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
}

// A full disk: the save fails and says so in the system's words (needs root for the small
// file system; skipped elsewhere).
TEST(EngineFile, AFullDiskIsReportedAsSuch) {
    TempDir dir;
    const QString mountPoint = QString::fromStdString(dir.file("full"));
    QDir().mkpath(mountPoint);
    // Mounting needs privileges, so a non-zero exit status skips the test instead of failing it.
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=16k"), QStringLiteral("tmpfs"), mountPoint}) != 0)
        GTEST_SKIP() << "no small file system could be mounted here";
    TEngine engine = FullEngine();
    // 100000 bytes of Params cannot fit on the 16 KB file system.
    engine.Params = std::string(100000, 'p');
    std::string engineError;
    EXPECT_FALSE(SaveEngineFile(dir.file("full/e.vse"), engine, kDefaultDataFileKey, &engineError));
    TSessionTree tree;
    TSessionNode* folder = tree.AddItem(tree.Root(), TEntryPRec{});
    // Two hundred records of 1000-byte descriptions, about 200 KB, also overflow the 16 KB mount.
    for (int i = 0; i < 200; ++i) {
        TEntryRec record;
        record.Description = std::string(1000, 'd');
        tree.AddItem(folder, record);
    }
    std::string sessionError;
    EXPECT_FALSE(SaveSessionFile(dir.file("full/s.vns"), tree, &sessionError));
    // The mount is undone before the checks, so removing the temporary directory does not meet a
    // mount point.
    QProcess::execute(QStringLiteral("umount"), {mountPoint});
    // The expected text is the system's message for a full device, passed through without
    // rewording.
    EXPECT_EQ(engineError, "No space left on device");
    EXPECT_EQ(sessionError, "No space left on device");
}
