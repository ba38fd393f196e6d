// SPDX-License-Identifier: GPL-3.0-or-later
// `questrel-cli package`: a package made from two categories of a library, shown, installed
// into a fresh user folder and searched there against engines served on 127.0.0.1; a
// crafted package refused with a message and nothing installed.

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>
#include <zip.h>

#include "SearchTestSupport.h"
#include "core/shell/FileUtil.h"

namespace {
QJsonObject ParseJson(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

std::vector<std::string> Strings(const QJsonValue& array) {
    std::vector<std::string> out;
    for (const QJsonValue& v : array.toArray())
        out.push_back(v.toString().toStdString());
    return out;
}
} // namespace

TEST(CliPackage, MadeShownInstalledAndSearched) {
    TTestServer server;
    server.http().Get(R"(/e\d)", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(ResultsPage(2, req.path.substr(1) + "-"), "text/html");
    });
    server.start();
    TEngineLibrary lib("Authored");
    for (const std::string name : {"e1", "e2", "e3"})
        lib.addEngine(name, TEngineLibrary::GetEngine(server.base(), "/" + name));
    lib.addCategory("Web", {"e1", "e2"});
    lib.addCategory("News", {"e3"});
    TempDir work;
    const std::string package = work.file("authored");

    const CliResult made = RunCli({"package", "make", "--data-dir", lib.appPath(), "--category",
                                   "Authored\\Web", "--category", "Authored\\News", "-o", package, "--name",
                                   "Shared pack", "--version", "4", "--comments", "two categories"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ASSERT_TRUE(FileExists(package + ".vnp"));

    const CliResult shown = RunCli({"package", "show", package + ".vnp", "--json"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const QJsonObject json = ParseJson(shown.out);
    EXPECT_EQ(json.value(QStringLiteral("Name")).toString(), QStringLiteral("Shared pack"));
    EXPECT_EQ(json.value(QStringLiteral("Version")).toString(), QStringLiteral("4"));
    EXPECT_EQ(json.value(QStringLiteral("Comments")).toString(), QStringLiteral("two categories"));
    EXPECT_EQ(Strings(json.value(QStringLiteral("Categories"))), (std::vector<std::string>{"News", "Web"}));
    EXPECT_EQ(
        Strings(json.value(QStringLiteral("entries"))),
        (std::vector<std::string>{"News.vnc", "e3.vse", "Web.vnc", "e2.vse", "e1.vse", "vtpackage.ini"}));

    TempDir fresh;
    const CliResult installed = RunCli({"package", "install", package + ".vnp", "--data-dir", fresh.path()});
    ASSERT_EQ(installed.exitCode, 0) << installed.err;
    EXPECT_NE(installed.out.find("Shared pack\\Web"), std::string::npos) << installed.out;
    // Once more only with --replace, which keeps the replaced folder aside.
    const CliResult again = RunCli({"package", "install", package + ".vnp", "--data-dir", fresh.path()});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("installed already (--replace installs over it)"), std::string::npos)
        << again.err;
    const CliResult replaced =
        RunCli({"package", "install", package + ".vnp", "--replace", "--data-dir", fresh.path()});
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_NE(replaced.out.find("The replaced package folder is kept in "), std::string::npos)
        << replaced.out;

    const CliResult searched = RunCli({"search", "--data-dir", fresh.path(), "--keywords", "k", "--category",
                                       "Shared pack\\Web", "--category", "Shared pack\\News", "--json"});
    ASSERT_EQ(searched.exitCode, 0) << searched.err;
    const QJsonArray folders = ParseJson(searched.out).value(QStringLiteral("folders")).toArray();
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folders[0].toObject().value(QStringLiteral("records")).toArray().size(), 6);
}

TEST(CliPackage, RefusalsAndWrongUsage) {
    TempDir work;
    const std::string crafted = work.file("link.vnp");
    const std::string descriptor = "[Package]\r\nName=Linked\r\n";
    const std::string target = "/etc/passwd";
    int error = 0;
    zip_t* archive = zip_open(crafted.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    const zip_int64_t link =
        zip_file_add(archive, "a.vse", zip_source_buffer(archive, target.data(), target.size(), 0), 0);
    zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(link), 0, ZIP_OPSYS_UNIX,
                                     (S_IFLNK | 0777u) << 16);
    zip_file_add(archive, "vtpackage.ini",
                 zip_source_buffer(archive, descriptor.data(), descriptor.size(), 0), 0);
    ASSERT_EQ(zip_close(archive), 0);

    TempDir fresh;
    const CliResult refused = RunCli({"package", "install", crafted, "--data-dir", fresh.path()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("is not a plain file"), std::string::npos) << refused.err;
    EXPECT_TRUE(QDir(QString::fromStdString(fresh.path())).isEmpty()) << "nothing is written";
    EXPECT_EQ(RunCli({"package", "show", crafted}).exitCode, 1);

    WriteFileBytes(work.file("text.vnp"), "no archive");
    const CliResult notZip = RunCli({"package", "show", work.file("text.vnp")});
    EXPECT_EQ(notZip.exitCode, 1);
    EXPECT_NE(notZip.err.find("not a readable zip archive"), std::string::npos) << notZip.err;

    EXPECT_EQ(RunCli({"package", "install"}).exitCode, 2);
    EXPECT_EQ(RunCli({"package", "make", "-o", work.file("x.vnp")}).exitCode, 2);
    EXPECT_EQ(RunCli({"package", "make", "--category", "A\\B", "-o", work.file("x.vnp"), "--version", "0"})
                  .exitCode,
              2);
    EXPECT_EQ(
        RunCli({"package", "make", "--category", "A\\B", "-o", work.file("x.vnp"), "--name", "a|b"}).exitCode,
        2);
    EXPECT_EQ(RunCli({"package", "make", "--category", "A\\Absent", "-o", work.file("x.vnp"), "--data-dir",
                      fresh.path()})
                  .exitCode,
              1);
}
