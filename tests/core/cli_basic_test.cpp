// SPDX-License-Identifier: GPL-3.0-or-later
// questrel-cli: engine, category and session commands, their exit codes and JSON.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cstring>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/engines/DataFormats.h"
#include "core/session/SessionFile.h"

namespace {
// Text that is not a JSON object parses to an empty QJsonObject.
QJsonObject ParseJson(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}
} // namespace

TEST(CliEngine, WriteThenShowGivesBackEveryField) {
    TempDir dir;
    // Every engine field is set, with the é written as a JSON escape so the writer must decode it.
    const std::string json =
        R"({"MainURL":"https://e.example/","SearchInfo":"Caf\u00e9 search","Script":"https://e.example/s?q=<%SEARCHKEYWORDS%>",
        "Params":"","ExclLinks":"a\r\nb","ResultsPerPage":25,"OnlyLink":true,"SearchOnServer":true,"FilterLinks":true,
        "ExcludeLinksExt":true,"LinksExt":"htm html","Reserved1":"","Reserved2":"","Reserved3":0,"Reserved4":0,
        "Reserved5":0,"ExcludeLinks":true,"Post":true,"Reserved6":false})";
    WriteFileBytes(dir.file("e.json"), json);
    CliResult w = RunCli({"engine", "write", dir.file("e.vse"), "--from", dir.file("e.json")});
    ASSERT_EQ(w.exitCode, 0) << w.err;
    CliResult s = RunCli({"engine", "show", dir.file("e.vse"), "--json"});
    ASSERT_EQ(s.exitCode, 0) << s.err;
    // Parsed objects compare without regard to key order or whitespace.
    EXPECT_EQ(ParseJson(s.out), ParseJson(json));
    // Exactly the 19 fields given come back, none added.
    EXPECT_EQ(ParseJson(s.out).keys().size(), 19);

    CliResult text = RunCli({"engine", "show", dir.file("e.vse")});
    EXPECT_EQ(text.exitCode, 0);
    // The text form prints the description decoded as UTF-8.
    EXPECT_NE(text.out.find("Café search"), std::string::npos);
}

TEST(CliEngine, NewEngineDefaultsAnd55ByteFile) {
    TempDir dir;
    WriteFileBytes(dir.file("zero.json"), R"({"MainURL":"","ResultsPerPage":0})");
    // Explicit empty and zero values produce the fixed 55-byte file.
    ASSERT_EQ(RunCli({"engine", "write", dir.file("z.vse"), "--from", dir.file("zero.json")}).exitCode, 0);
    EXPECT_EQ(ReadFileBytes(dir.file("z.vse")).size(), 55u);

    WriteFileBytes(dir.file("empty.json"), "{}");
    ASSERT_EQ(RunCli({"engine", "write", dir.file("d.vse"), "--from", dir.file("empty.json")}).exitCode, 0);
    const QJsonObject d = ParseJson(RunCli({"engine", "show", dir.file("d.vse"), "--json"}).out);
    EXPECT_EQ(d.value(QStringLiteral("MainURL")).toString(), QStringLiteral("http://"));
    EXPECT_EQ(d.value(QStringLiteral("ResultsPerPage")).toInt(), 10);
}

TEST(CliEngine, FailuresAndUsage) {
    TempDir dir;
    WriteFileBytes(dir.file("empty.json"), "{}");
    ASSERT_EQ(RunCli({"engine", "write", dir.file("e.vse"), "--from", dir.file("empty.json")}).exitCode, 0);
    const std::string bytes = ReadFileBytes(dir.file("e.vse"));
    // One byte short of a valid engine file.
    WriteFileBytes(dir.file("short.vse"), bytes.substr(0, bytes.size() - 1));

    // Usage mistakes exit with 2 and file or content errors with 1; each case also names text that
    // standard error must contain.
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string message;
    } cases[] = {
        {{"engine", "show", dir.file("short.vse")}, 1, "truncated or corrupt"},
        {{"engine", "show", dir.file("missing.vse")}, 1, "missing.vse"},
        {{"engine", "show"}, 2, "usage"},
        {{"engine", "show", "a", "b"}, 2, "usage"},
        {{"engine", "show", dir.file("e.vse"), "--bogus"}, 2, "unknown option"},
        {{"engine", "frobnicate"}, 2, "unknown engine command"},
        {{"nonsense"}, 2, "unknown command"},
        {{"engine", "write", dir.file("x.vse")}, 2, "--from"},
        {{"engine", "write", dir.file("x.vse"), "--from", dir.file("missing.json")}, 1, "missing.json"},
    };
    for (const Case& c : cases) {
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, c.exit) << c.args.back();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }

    // Bad JSON content: wrong types and unknown fields are refused and nothing is written.
    const std::pair<std::string, std::string> bad[] = {{"[1]", "object"},
                                                       {"{", "not valid JSON"},
                                                       {R"({"ResultsPerPage":"ten"})", "ResultsPerPage"},
                                                       {R"({"Post":"yes"})", "Post"},
                                                       {R"({"MainUrl":"x"})", "unknown field"}};
    for (const auto& [content, message] : bad) {
        WriteFileBytes(dir.file("bad.json"), content);
        const CliResult r = RunCli({"engine", "write", dir.file("bad.vse"), "--from", dir.file("bad.json")});
        EXPECT_EQ(r.exitCode, 1) << content;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        // A refused write leaves bad.vse without content.
        EXPECT_TRUE(ReadFileBytes(dir.file("bad.vse")).empty());
    }

    // Help and version requests exit with 0 and print on standard output.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"--version"}, {"engine", "show", "--help"}, {"session", "show", "--help"}}) {
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_FALSE(r.out.empty());
    }
}

TEST(CliCategory, WriteAndShow) {
    TempDir dir;
    // beta has no EngineDescription, and neither engine gives EngineCount.
    const std::string json = R"({"Description":"Web engines","SchemeIndex":1,"MaxResultsPerEngine":15,
        "MaxResultsForSearch":100,"engines":[{"EngineName":"alpha","EngineDescription":"Alpha","EngineURL":"http://a/","Used":true},
        {"EngineName":"beta","EngineURL":"http://b/","Used":false}]})";
    WriteFileBytes(dir.file("c.json"), json);
    ASSERT_EQ(RunCli({"category", "write", dir.file("c.vnc"), "--from", dir.file("c.json")}).exitCode, 0);
    const CliResult s = RunCli({"category", "show", dir.file("c.vnc"), "--json"});
    ASSERT_EQ(s.exitCode, 0) << s.err;
    const QJsonObject c = ParseJson(s.out);
    // EngineCount comes from the length of the engines array, not from the input.
    EXPECT_EQ(c.value(QStringLiteral("EngineCount")).toInt(), 2);
    EXPECT_EQ(c.value(QStringLiteral("SchemeIndex")).toInt(), 1);
    const QJsonArray engines = c.value(QStringLiteral("engines")).toArray();
    ASSERT_EQ(engines.size(), 2);
    EXPECT_EQ(engines[1].toObject().value(QStringLiteral("EngineName")).toString(), QStringLiteral("beta"));
    EXPECT_FALSE(engines[1].toObject().value(QStringLiteral("Used")).toBool());

    // Its own output is accepted as input again.
    WriteFileBytes(dir.file("again.json"), s.out);
    ASSERT_EQ(RunCli({"category", "write", dir.file("again.vnc"), "--from", dir.file("again.json")}).exitCode,
              0);
    // Writing from the show output gives a byte-identical file.
    EXPECT_EQ(ReadFileBytes(dir.file("again.vnc")), ReadFileBytes(dir.file("c.vnc")));

    const CliResult text = RunCli({"category", "show", dir.file("c.vnc")});
    // An unused engine is listed with an empty box.
    EXPECT_NE(text.out.find("[ ] beta"), std::string::npos);
    WriteFileBytes(dir.file("bad.vnc"), "\x03\x00\x00\x00ab");
    // Six bytes that do not form a whole category make show exit with 1.
    EXPECT_EQ(RunCli({"category", "show", dir.file("bad.vnc")}).exitCode, 1);
}

TEST(CliSession, ShowJsonTextAndSummary) {
    TempDir dir;
    TSessionTree tree;
    TEntryPRec f;
    f.Keywords = "heron";
    f.Category = "Web";
    f.Package = "Standard";
    f.Date = 46000;
    TSessionNode* folder = tree.AddItem(nullptr, f);
    for (int i = 0; i < 3; ++i) {
        TEntryRec r;
        r.Title = "Result " + std::to_string(i);
        r.Link = "https://Example.org/" + std::to_string(i);
        r.Status = 3;
        r.Score = 10 * i;
        tree.AddItem(folder, r);
    }
    // A second, empty folder whose default date must come out as null.
    tree.AddItem(nullptr, TEntryPRec{});
    ASSERT_TRUE(SaveSessionFile(dir.file("s.vns"), tree));

    const CliResult summary = RunCli({"session", "show", dir.file("s.vns"), "--summary"});
    EXPECT_EQ(summary.exitCode, 0);
    // The summary counts folders and records over the whole tree.
    EXPECT_EQ(summary.out, "2 folders, 3 records\n");

    const CliResult json = RunCli({"session", "show", dir.file("s.vns"), "--json"});
    ASSERT_EQ(json.exitCode, 0);
    const QJsonArray folders = ParseJson(json.out).value(QStringLiteral("folders")).toArray();
    ASSERT_EQ(folders.size(), 2);
    const QJsonObject first = folders[0].toObject();
    EXPECT_EQ(first.value(QStringLiteral("Keywords")).toString(), QStringLiteral("heron"));
    EXPECT_EQ(ParseJson(json.out).value(QStringLiteral("format")).toInt(), 1);
    // Dates as ISO-8601 local time with its offset; the empty date as null.
    EXPECT_TRUE(
        first.value(QStringLiteral("Date")).toString().startsWith(QStringLiteral("2025-12-09T00:00:00")))
        << json.out;
    EXPECT_EQ(QDateTime::fromString(first.value(QStringLiteral("Date")).toString(), Qt::ISODate),
              QDateTime(QDate(2025, 12, 9), QTime(0, 0)));
    // The empty folder's default date is written as JSON null.
    EXPECT_TRUE(folders[1].toObject().value(QStringLiteral("Date")).isNull()) << json.out;
    const QJsonArray records = first.value(QStringLiteral("records")).toArray();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[2].toObject().value(QStringLiteral("Link")).toString(),
              QStringLiteral("https://Example.org/2"));
    EXPECT_EQ(records[2].toObject().value(QStringLiteral("Score")).toInt(), 20);

    const CliResult text = RunCli({"session", "show", dir.file("s.vns")});
    EXPECT_NE(text.out.find("Result 1"), std::string::npos);

    const std::string bytes = ReadFileBytes(dir.file("s.vns"));
    // Dropping the last three bytes makes the file unreadable; nothing goes to standard output, so
    // no partial JSON is printed.
    WriteFileBytes(dir.file("cut.vns"), bytes.substr(0, bytes.size() - 3));
    const CliResult cut = RunCli({"session", "show", dir.file("cut.vns"), "--json"});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_NE(cut.err.find("truncated or corrupt"), std::string::npos);
    EXPECT_TRUE(cut.out.empty());
}

TEST(CliSession, JsonEscapesControlCharactersAsTheTextDoes) {
    TempDir dir;
    TSessionTree tree;
    TSessionNode* folder = tree.AddItem(nullptr, TEntryPRec{});
    TEntryRec r;
    // C1 controls (CSI U+009B, NEL U+0085) act like ESC on some terminals; DEL and ESC too.
    r.Title = "a\xc2\x9b"
              "31mred\xc2\x85"
              "b\x7f\x1b"
              "c \xc3\xa9";
    r.Link = "https://example.org/";
    tree.AddItem(folder, r);
    ASSERT_TRUE(SaveSessionFile(dir.file("s.vns"), tree));
    const CliResult json = RunCli({"session", "show", dir.file("s.vns"), "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("a\\u009b31mred\\u0085b\\u007f\\u001bc \xc3\xa9"), std::string::npos) << json.out;
    // No raw byte below 0x20 is left except the newline.
    for (unsigned char c : json.out)
        EXPECT_TRUE(c >= 0x20 || c == '\n') << int(c);
    EXPECT_EQ(json.out.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(json.out.find("\xc2\x85"), std::string::npos);
    const QJsonArray records = ParseJson(json.out)
                                   .value(QStringLiteral("folders"))
                                   .toArray()[0]
                                   .toObject()
                                   .value(QStringLiteral("records"))
                                   .toArray();
    // Parsing the escaped JSON gives back the original title byte for byte.
    EXPECT_EQ(records[0].toObject().value(QStringLiteral("Title")).toString().toStdString(), r.Title);
}

// The quick program runs the commands that only read and write files without the HTTP client's
// libraries; everything else, help included, goes to the program holding every command.
TEST(CliStartUp, FileCommandsRunWithoutTheNetworkLibrariesTheRestIsHandedOver) {
    // ldd lists the shared libraries the program loads; the test is skipped where ldd cannot run.
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {TestPaths::Cli()});
    if (!ldd.waitForFinished(10000) || ldd.exitCode() != 0)
        GTEST_SKIP() << "ldd did not run";
    const QByteArray libraries = ldd.readAllStandardOutput();
    EXPECT_TRUE(libraries.contains("libQt6Core")) << libraries.constData();
    // The quick program must not link the HTTP client's curl library.
    EXPECT_FALSE(libraries.contains("libcurl")) << libraries.constData();

    struct TCase {
        std::vector<std::string> args;
        int exitCode;
        const char* output; // in standard output, or standard error for wrong usage
    } cases[] = {
        {{"--help"}, 0, "questrel-cli search"},  {{"engine", "--help"}, 0, "engine test"},
        {{"search", "--help"}, 0, "--keywords"}, {{"frobnicate"}, 2, "unknown command"},
        {{}, 2, "questrel-cli validate"},        {{"--version"}, 0, "questrel-cli "},
    };
    for (const TCase& c : cases) {
        const CliResult r = RunCli(c.args);
        // The first argument and standard error are printed on failure to tell the cases apart.
        EXPECT_EQ(r.exitCode, c.exitCode) << (c.args.empty() ? "" : c.args[0]) << r.err;
        EXPECT_NE((r.out + r.err).find(c.output), std::string::npos) << r.out << r.err;
    }
}
