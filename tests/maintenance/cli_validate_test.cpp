// SPDX-License-Identifier: GPL-3.0-or-later
// questrel-cli validate: validates a session file in place against servers on 127.0.0.1.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

#include "ValidationTestSupport.h"
#include "core/session/SessionFile.h"

namespace {
TSessionNode* AddFolder(TSessionTree& tree, const std::string& keywords) {
    TEntryPRec f;
    f.Keywords = keywords;
    return tree.AddItem(nullptr, f);
}

void AddLink(TSessionTree& tree, TSessionNode* folder, const std::string& link, bool local = false) {
    TEntryRec r;
    r.Title = link;
    r.Link = link;
    r.LocalFile = local;
    r.Status = lsNew;
    r.DocSize = 5;
    tree.AddItem(folder, r);
}

QJsonObject ParseJson(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

class CliValidate : public ::testing::Test {
protected:
    void SetUp() override {
        TSessionNode* web = AddFolder(tree, "web");
        AddLink(tree, web, site.url("/ok"));
        AddLink(tree, web, site.url("/moved"));
        AddLink(tree, web, site.url("/missing"));
        AddLink(tree, web, site.url("/busy"));
        TSessionNode* local = AddFolder(tree, "local");
        AddLink(tree, local, dir.file("gone.txt"), true);
        ASSERT_TRUE(SaveSessionFile(path, tree));
    }
    const TEntryRec& Saved(TSessionTree& loaded, int folder, int record) {
        return *loaded.Root()->Child(folder)->Child(record)->Record();
    }

    TLinkSite site;
    TempDir dir;
    std::string path = dir.file("links.vns");
    TSessionTree tree;
};

TEST_F(CliValidate, JsonReportsEveryLinkAndTheSessionKeepsTheResults) {
    const CliResult r = RunCli({"validate", path, "--json", "--connects", "3", "--timeout", "10"});
    EXPECT_EQ(r.exitCode, 1) << "a bad link fails the run: " << r.err;
    EXPECT_NE(r.err.find("2 of 5 links are bad"), std::string::npos) << r.err;
    const QJsonObject out = ParseJson(r.out);
    EXPECT_EQ(out.value(QStringLiteral("format")).toInt(), 1);
    const QJsonArray links = out.value(QStringLiteral("links")).toArray();
    ASSERT_EQ(links.size(), 5);
    // The verdicts in the words of a record's Status.
    const char* statuses[] = {"reachable", "reachable", "unreachable", "not-checked", "unreachable"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(links[i].toObject().value(QStringLiteral("Status")).toString().toStdString(), statuses[i])
            << i;
    const QJsonObject moved = links[1].toObject();
    EXPECT_EQ(moved.value(QStringLiteral("Link")).toString().toStdString(), site.url("/moved"));
    EXPECT_EQ(moved.value(QStringLiteral("Code")).toInt(), 200);
    EXPECT_EQ(moved.value(QStringLiteral("DocSize")).toInt(), 11);
    EXPECT_EQ(moved.value(QStringLiteral("Location")).toString().toStdString(), site.url("/ok"));
    EXPECT_EQ(links[2].toObject().value(QStringLiteral("Code")).toInt(), 404);
    EXPECT_EQ(out.value(QStringLiteral("good")).toInt(), 2);
    EXPECT_EQ(out.value(QStringLiteral("bad")).toInt(), 2);
    EXPECT_EQ(out.value(QStringLiteral("changed")).toInt(), 1);
    EXPECT_EQ(out.value(QStringLiteral("notChecked")).toInt(), 1);

    TSessionTree loaded;
    ASSERT_TRUE(LoadSessionFile(path, loaded));
    EXPECT_EQ(Saved(loaded, 0, 0).Status, lsReachable);
    EXPECT_EQ(Saved(loaded, 0, 0).DocSize, 11);
    EXPECT_EQ(Saved(loaded, 0, 1).Link, site.url("/ok"));
    EXPECT_EQ(Saved(loaded, 0, 2).Status, lsUnreachable);
    EXPECT_EQ(Saved(loaded, 0, 2).DocSize, 5); // a failed check leaves the size
    EXPECT_EQ(Saved(loaded, 0, 3).Status, lsNew);
    EXPECT_EQ(Saved(loaded, 1, 0).Status, lsUnreachable);
}

TEST_F(CliValidate, ChosenFoldersOnlyAndTextLines) {
    const CliResult r = RunCli({"validate", path, "--folder", "2"});
    EXPECT_EQ(r.exitCode, 1) << r.err; // its one link is bad
    EXPECT_NE(r.out.find("bad"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("gone.txt"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("0 good, 1 bad links, 0 links locations changed"), std::string::npos) << r.out;
    TSessionTree loaded;
    ASSERT_TRUE(LoadSessionFile(path, loaded));
    EXPECT_EQ(Saved(loaded, 0, 0).Status, lsNew); // the first folder was left alone
    EXPECT_EQ(Saved(loaded, 1, 0).Status, lsUnreachable);
}

TEST_F(CliValidate, WrongInputIsRefusedAndTheFileKept) {
    const std::string before = ReadFileBytes(path);
    struct {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"validate"}, 2},
        {{"validate", path, "--folder", "0"}, 2},
        {{"validate", path, "--connects", "none"}, 2},
        {{"validate", path, "--folder", "3"}, 1},
        {{"validate", dir.file("missing.vns")}, 1},
    };
    for (const auto& c : cases) {
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.back() << ": " << r.err;
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_EQ(ReadFileBytes(path), before);
}

TEST(CliValidateStopped, ASignalWritesWhatWasCheckedAndExits130) {
    TLinkSite site;
    TSilentServer silent;
    for (const int signal : {SIGTERM, SIGINT}) {
        TempDir dir;
        const std::string path = dir.file("s.vns");
        TSessionTree tree;
        TSessionNode* folder = AddFolder(tree, "web");
        AddLink(tree, folder, site.url("/ok"));
        AddLink(tree, folder, "http://127.0.0.1:" + std::to_string(silent.port()) + "/never");
        ASSERT_TRUE(SaveSessionFile(path, tree));

        QProcess cli;
        cli.start(TestPaths::Cli(), {QStringLiteral("validate"), QString::fromStdString(path),
                                     QStringLiteral("--timeout"), QStringLiteral("120")});
        ASSERT_TRUE(cli.waitForStarted());
        // The first link's line comes out while the second check waits on a server that never answers.
        std::string out;
        while (out.find("good") == std::string::npos && cli.waitForReadyRead(60000))
            out += cli.readAllStandardOutput().toStdString();
        ASSERT_NE(out.find("good"), std::string::npos) << out;
        ::kill(static_cast<pid_t>(cli.processId()), signal);
        ASSERT_TRUE(cli.waitForFinished(60000));
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(cli.exitCode(), 130) << signal;
        EXPECT_NE(cli.readAllStandardError().toStdString().find("interrupted"), std::string::npos);

        TSessionTree loaded;
        ASSERT_TRUE(LoadSessionFile(path, loaded));
        EXPECT_EQ(loaded.Root()->Child(0)->Child(0)->Record()->Status, lsReachable) << signal;
        EXPECT_EQ(loaded.Root()->Child(0)->Child(1)->Record()->Status, lsNew) << signal;
    }
}

TEST(CliValidateLocal, NamesThatAreNotUtf8FindTheirFiles) {
    TempDir dir;
    const std::string latin1 = dir.file("caf\xe9.txt"); // "café" in Latin-1: not UTF-8
    std::FILE* f = std::fopen(latin1.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("12345", f);
    std::fclose(f);
    const std::string path = dir.file("s.vns");
    TSessionTree tree;
    AddLink(tree, AddFolder(tree, "local"), latin1, true);
    ASSERT_TRUE(SaveSessionFile(path, tree));

    const CliResult r = RunCli({"validate", path, "--json"});
    ASSERT_EQ(r.exitCode, 0) << "every link is good: " << r.err;
    const QJsonArray links = ParseJson(r.out).value(QStringLiteral("links")).toArray();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].toObject().value(QStringLiteral("Status")).toString(), QStringLiteral("reachable"))
        << r.out;
    TSessionTree loaded;
    ASSERT_TRUE(LoadSessionFile(path, loaded));
    const TEntryRec& record = *loaded.Root()->Child(0)->Child(0)->Record();
    EXPECT_EQ(record.Link, latin1) << "the path's bytes are kept";
    EXPECT_EQ(record.Status, lsReachable);
    EXPECT_EQ(record.DocSize, 5);
}
} // namespace
