// SPDX-License-Identifier: GPL-3.0-or-later
// Result quality of the default engine library over recorded result pages of present-day engines:
// the links each engine definition returns, compared with the organic results read from each
// page's own markup (serp-truth.tsv). A web engine stays in the library's categories only with
// precision and recall of at least 0.9 over its pages.

#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "TestSupport.h"
#include "core/engines/CategoryLibrary.h"
#include "core/search/PageCharset.h"
#include "core/search/ResultParser.h"
#include "core/search/SerpScore.h"
#include "core/shell/finder_utils.h"

namespace {

const double kBar = 0.9;
const std::string kPackage = "Standard";

std::string PackageDir() {
    return TestPaths::StageDir().toStdString() + "/Data/Engines/" + kPackage + "/";
}

// Which library engine reads the pages of which fixture folder. `ownPages` is false for pages
// the engine's query never receives: the full Google page is what a browser running scripts
// gets, while the engine asks as a simple client and receives the basic page. `pageBase`: the
// engine's results are on its own site, written relative to the page, so they are read against
// the address the page was recorded from (another wiki, another year's scheme or port).
struct EnginePages {
    const char* folder;
    const char* engine;
    bool ownPages;
    bool pageBase;
};
const EnginePages kEnginePages[] = {
    {"duckduckgo-html", "DuckDuckGo", true, false},
    {"duckduckgo-lite", "DuckDuckGo Lite", true, false},
    {"bing", "Bing", true, false},
    {"brave", "Brave Search", true, false},
    {"ecosia", "Ecosia", true, false},
    {"mojeek", "Mojeek", true, false},
    {"startpage", "Startpage", true, false},
    {"yahoo", "Yahoo", true, false},
    {"qwant", "Qwant", true, false},
    {"google-basic", "Google", true, false},
    {"google-full", "Google", false, false},
    {"github-search", "GitHub", true, true},
    {"stackoverflow", "Stack Overflow", true, true},
    {"wikimedia-special-search", "Wikimedia Commons", true, true},
    {"wikipedia-search", "Wikipedia", true, true},
    {"youtube", "YouTube", true, true},
    {"imdb", "IMDb", true, true},
    {"ebay", "eBay", true, true},
    {"amazon", "Amazon", true, true},
    {"baidu", "Baidu", true, true},
    {"sogou", "Sogou", true, true},
    {"so360", "360 Search", true, true},
    {"naver", "Naver", true, true},
    {"yandex", "Yandex", true, true},
    {"ask", "Ask", true, true},
};
// Engines of the library with no recorded pages: they share their rules with a measured engine.
const std::set<std::string> kUnrecorded = {"Wiktionary"};

// "scheme://host[:port]/" of the address a manifest's remarks say the page was captured from.
std::string CaptureOrigin(const std::string& remarks) {
    const size_t capture = remarks.find("capture");
    const size_t scheme = capture == std::string::npos ? capture : remarks.find("://", capture);
    if (scheme == std::string::npos)
        return {};
    const size_t begin = remarks.rfind(' ', scheme) + 1;
    const size_t end = remarks.find_first_of("/?;, ", scheme + 3);
    return remarks.substr(begin, (end == std::string::npos ? remarks.size() : end) - begin) + "/";
}

std::vector<std::vector<std::string>> ReadTsv(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(ReadFileBytes(path));
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> cells;
        std::istringstream cellStream(line);
        std::string cell;
        while (std::getline(cellStream, cell, '\t'))
            cells.push_back(cell);
        if (!cells.empty())
            rows.push_back(cells);
    }
    return rows;
}

std::vector<std::string> ParseWithEngine(const TEngine& engine, const std::string& keywords,
                                         const std::string& page) {
    std::vector<std::string> links;
    for (const TParsedResult& r : ParseResultPage(engine, keywords, page))
        links.push_back(r.Link);
    return links;
}

std::vector<std::string> PageFiles(const std::string& folder) {
    std::vector<std::string> files;
    for (const QString& name :
         QDir(QString::fromStdString(folder)).entryList({QStringLiteral("*.html")}, QDir::Files))
        files.push_back(name.toStdString());
    std::sort(files.begin(), files.end());
    return files;
}

class SerpQuality : public ::testing::Test {
protected:
    void SetUp() override {
        if (FixturesDir().empty())
            GTEST_SKIP() << "the recorded pages (../shared/fixtures) are absent";
        ASSERT_TRUE(QDir(QString::fromStdString(PackageDir())).exists())
            << "the engine library was not built: " << PackageDir();
        m_fixtures = FixturesDir() + "/";
        std::string error;
        ASSERT_TRUE(m_truth.Load(m_fixtures + "serp-truth.tsv", &error)) << error;
        for (const auto& row : ReadTsv(m_fixtures + "serp-MANIFEST.tsv")) {
            if (row.size() >= 3)
                m_keywords["serp/" + row[0]] = row[2];
            if (row.size() >= 10)
                m_origins["serp/" + row[0]] = CaptureOrigin(row[9]);
        }
    }

    TEngine Engine(const std::string& name) {
        TEngine engine;
        std::string error;
        EXPECT_TRUE(LoadEngineFile(PackageDir() + name + ".vse", engine, kDefaultDataFileKey, &error))
            << name << ": " << error;
        return engine;
    }

    enum class Reader { Rules, Structure, Search };

    TSerpFigures Measure(const EnginePages& row, Reader by = Reader::Rules) {
        const TEngine engine = Engine(row.engine);
        TSerpFigures f;
        const std::string folder = std::string("serp/") + row.folder;
        for (const std::string& file : PageFiles(m_fixtures + folder)) {
            const std::string page = folder + "/" + file;
            const std::string bytes = ReadFileBytes(m_fixtures + page);
            const auto* truth = m_truth.LinksFor(page);
            TEngine reader = engine;
            if (row.pageBase && !m_origins[page].empty())
                reader.MainURL = m_origins[page];
            const std::vector<TParsedResult> results =
                by == Reader::Rules ? ParseResultPage(reader, m_keywords[page], bytes)
                : by == Reader::Structure
                    ? ReadPageByStructure(reader, bytes)
                    : ReadResultPage(reader, m_keywords[page], PageToUtf8(bytes)).Results;
            ScoreResultPage(results, truth ? *truth : std::vector<std::string>(), bytes, f, reader.MainURL);
        }
        return f;
    }

    // Engine name -> the category that uses it.
    std::map<std::string, std::string> CategorisedEngines() {
        std::map<std::string, std::string> used;
        for (const QString& name :
             QDir(QString::fromStdString(PackageDir())).entryList({QStringLiteral("*.vnc")}, QDir::Files)) {
            TCatEntry category;
            TCatEngineList entries;
            EXPECT_TRUE(LoadCategoryFile(PackageDir() + name.toStdString(), category, entries));
            for (const auto& e : entries)
                if (e->Used)
                    used[e->EngineName] = QFileInfo(name).completeBaseName().toStdString();
        }
        return used;
    }

    std::string m_fixtures;
    TSerpTruth m_truth;
    std::map<std::string, std::string> m_keywords;
    std::map<std::string, std::string> m_origins; // page -> "scheme://host[:port]/" it was recorded from
};

TEST_F(SerpQuality, LibraryEnginesReachTheBar) {
    const auto categorised = CategorisedEngines();
    std::set<std::string> measured;
    std::printf("%-26s %-18s %5s %8s %6s %9s %7s %6s %6s %6s  %s\n", "pages", "engine", "files", "returned",
                "truth", "precision", "recall", "titled", "titles", "descr", "library");
    for (const EnginePages& row : kEnginePages) {
        const TSerpFigures f = Measure(row);
        const auto category = categorised.find(row.engine);
        const bool inLibrary = category != categorised.end();
        std::printf("%-26s %-18s %5d %8d %6d %9.3f %7.3f %6d %6.2f %6.2f  %s\n", row.folder, row.engine,
                    f.pages, f.returned, f.truth, f.Precision(), f.Recall(), f.titled, f.TitleShare(),
                    f.DescriptionShare(),
                    !row.ownPages ? "(pages the engine's query does not receive)"
                    : inLibrary   ? (kPackage + "\\" + category->second).c_str()
                                  : "left out");
        EXPECT_GT(f.pages, 0) << row.folder;
        if (!row.ownPages)
            continue;
        measured.insert(row.engine);
        if (inLibrary) {
            EXPECT_GE(f.Precision(), kBar) << row.engine << " is in " << category->second;
            EXPECT_GE(f.Recall(), kBar) << row.engine << " is in " << category->second;
        }
    }
    // Every engine of a category has been measured.
    for (const auto& [engine, category] : categorised) {
        if (!kUnrecorded.count(engine)) {
            EXPECT_TRUE(measured.count(engine)) << engine << " (" << category << ") has no recorded pages";
        }
    }
}

// Every engine's pages read by their structure alone, the engine's rules left out: what a search
// gets from an engine after a redesign. And the pages as a search reads them (the rules, and the
// structure where they find nothing): never worse than the rules.
TEST_F(SerpQuality, StructureReaderAloneReachesTheBar) {
    std::printf("%-26s %-18s %8s %6s %9s %7s %6s %6s | %s\n", "pages", "engine", "returned", "truth",
                "precision", "recall", "titled", "titles", "as a search reads: precision recall");
    for (const EnginePages& row : kEnginePages) {
        const TSerpFigures f = Measure(row, Reader::Structure);
        const TSerpFigures rules = Measure(row, Reader::Rules);
        const TSerpFigures search = Measure(row, Reader::Search);
        std::printf("%-26s %-18s %8d %6d %9.3f %7.3f %6d %6.2f | %9.3f %7.3f\n", row.folder, row.engine,
                    f.returned, f.truth, f.Precision(), f.Recall(), f.titled, f.TitleShare(),
                    search.Precision(), search.Recall());
        if (!row.ownPages)
            continue;
        EXPECT_GE(f.Precision(), kBar) << row.folder;
        EXPECT_GE(f.Recall(), kBar) << row.folder;
        // Titles as the page shows them, on the pages that show most of their results under one.
        if (f.titled * 2 >= f.returnedInTruth) {
            EXPECT_GE(f.TitleShare(), kBar) << row.folder;
        }
        EXPECT_GE(search.Precision() + 1e-9, rules.Precision()) << row.folder;
        EXPECT_GE(search.Recall() + 1e-9, rules.Recall()) << row.folder;
    }
}

TEST_F(SerpQuality, BotCheckPageYieldsNoResults) {
    const std::string page = m_fixtures + "serp/duckduckgo-lite-challenge/1.html";
    const std::string bytes = ReadFileBytes(page);
    ASSERT_FALSE(bytes.empty());
    for (const QString& file :
         QDir(QString::fromStdString(PackageDir())).entryList({QStringLiteral("*.vse")}, QDir::Files)) {
        const TEngine engine = Engine(QFileInfo(file).completeBaseName().toStdString());
        EXPECT_TRUE(ParseWithEngine(engine, "test", bytes).empty()) << file.toStdString();
    }
    const CliResult cli = RunCli({"parse", "--engine", PackageDir() + "DuckDuckGo Lite.vse", page, "--json"});
    EXPECT_EQ(cli.exitCode, 0) << cli.err;
    EXPECT_EQ(cli.out, "{\"results\":[]}\n");
}

TEST_F(SerpQuality, CliParseGivesTheParsersResults) {
    const std::string page = m_fixtures + "serp/ecosia/2.html";
    const auto links = ParseWithEngine(Engine("Ecosia"), "", ReadFileBytes(page));
    ASSERT_FALSE(links.empty());
    const CliResult cli = RunCli({"parse", "--engine", PackageDir() + "Ecosia.vse", page, "--json"});
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    size_t at = 0;
    for (const std::string& link : links) {
        at = cli.out.find("\"Link\":\"" + link + "\"", at);
        EXPECT_NE(at, std::string::npos) << link;
    }
}

} // namespace

TEST_F(SerpQuality, CharacterReferencesInTitlesAndDescriptionsAreDecodedOnce) {
    // Bing writes "Aug 12, 2022&nbsp;&#0183;&#32;The ..." before its descriptions.
    const std::string page = "serp/bing/3.html";
    const std::string bytes = ReadFileBytes(m_fixtures + page);
    ASSERT_NE(bytes.find("&#0183;"), std::string::npos);
    const std::vector<TParsedResult> results = ParseResultPage(Engine("Bing"), m_keywords[page], bytes);
    ASSERT_FALSE(results.empty());
    int dotted = 0;
    for (const TParsedResult& r : results)
        for (const std::string* text : {&r.Title, &r.Description}) {
            EXPECT_EQ(text->find("&#"), std::string::npos) << *text;
            for (const char* named : {"&amp;", "&quot;", "&nbsp;", "&middot;", "&rsquo;"})
                EXPECT_EQ(text->find(named), std::string::npos) << *text;
            dotted += text->find("2022 \xC2\xB7 ") != std::string::npos;
        }
    EXPECT_GT(dotted, 0) << "the middle dot of the news dates";
}
