// SPDX-License-Identifier: GPL-3.0-or-later
// Throughput of the tokenizer and the result page parser over the recorded result pages, printed
// beside two other HTML parsers over the same bytes in the same run: libxml2's HTML parser in SAX
// mode, and Gumbo (a full HTML5 tree) followed by picking out the anchors and their text, the way
// a tree-building scraper reads a result page. Also: the parser's cost per byte on pages from
// 40 KB to 30 MB, and the most memory one parse holds beside the page.
//
//   bench_parser [FIXTURES_DIR] [ROUNDS]

#include <gumbo.h>
#include <libxml/HTMLparser.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../AllocationCounter.h"
#include "core/engines/CategoryLibrary.h"
#include "core/search/HTMLPars.h"
#include "core/search/ResultParser.h"
#include "core/shell/FileUtil.h"

namespace {

// Processor time of this thread: the machine may be shared, and waiting for a core is no work.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The recorded pages each read by the library engine that asks for them.
const std::map<std::string, std::string> kEngineOfFolder = {
    {"duckduckgo-html", "DuckDuckGo"},
    {"duckduckgo-lite", "DuckDuckGo Lite"},
    {"bing", "Bing"},
    {"brave", "Brave Search"},
    {"ecosia", "Ecosia"},
    {"mojeek", "Mojeek"},
    {"startpage", "Startpage"},
    {"yahoo", "Yahoo"},
    {"qwant", "Qwant"},
    {"google-basic", "Google"},
    {"github-search", "GitHub"},
    {"wikimedia-special-search", "Wikimedia Commons"},
};

struct Page {
    std::string name; // the engine's
    std::string bytes;
    TEngine engine;
    std::string keywords;
};

std::vector<Page> LoadPages(const std::string& fixtures, const std::string& engines) {
    std::map<std::string, std::string> keywords; // "folder/n.html" -> query
    std::string manifestBytes;
    ReadWholeFile(fixtures + "/serp-MANIFEST.tsv", manifestBytes);
    std::istringstream manifest(manifestBytes);
    for (std::string line; std::getline(manifest, line);) {
        const size_t a = line.find('\t');
        const size_t b = line.find('\t', a + 1);
        const size_t c = line.find('\t', b + 1);
        if (c != std::string::npos)
            keywords[line.substr(0, a)] = line.substr(b + 1, c - b - 1);
    }
    std::vector<Page> pages;
    for (const auto& [folder, engineName] : kEngineOfFolder) {
        TEngine engine;
        if (!LoadEngineFile(engines + "/" + engineName + ".vse", engine)) {
            std::fprintf(stderr, "engine %s not found below %s\n", engineName.c_str(), engines.c_str());
            continue;
        }
        const QDir dir(QString::fromStdString(fixtures + "/serp/" + folder));
        for (const QString& name : dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
            Page page;
            if (!ReadWholeFile(dir.filePath(name).toStdString(), page.bytes))
                continue;
            page.name = engineName;
            page.engine = engine;
            page.keywords = keywords[folder + "/" + name.toStdString()];
            pages.push_back(std::move(page));
        }
    }
    return pages;
}

// Work counters keep the compiler from dropping the runs.
size_t g_sink = 0;

void Tokenize(const Page& page) {
    THTMLParser parser(page.bytes.data(), page.bytes.size());
    parser.Execute();
    g_sink += parser.Tokens.size();
}

// One parser may be kept for all pages, as a search thread keeps its own.
void TokenizeAndParseWith(TResultParser& parser, const Page& page) {
    SetupParserForEngine(parser, page.engine, page.keywords);
    parser.PageData = page.bytes.data();
    parser.PageSize = page.bytes.size();
    if (parser.Prepare())
        while (parser.FindNext())
            g_sink += parser.Link.size() + parser.Title.size() + parser.Description.size();
}

void TokenizeAndParse(const Page& page) {
    TResultParser parser;
    TokenizeAndParseWith(parser, page);
}

void OnStart(void*, const xmlChar*, const xmlChar**) {
    ++g_sink;
}
void OnEnd(void*, const xmlChar*) {
    ++g_sink;
}
void OnText(void*, const xmlChar*, int len) {
    g_sink += static_cast<size_t>(len);
}

void LibXml2Sax(const Page& page) {
    htmlSAXHandler sax{};
    sax.startElement = OnStart;
    sax.endElement = OnEnd;
    sax.characters = OnText;
    htmlParserCtxtPtr ctxt =
        htmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
    htmlCtxtUseOptions(ctxt,
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    htmlParseChunk(ctxt, page.bytes.data(), static_cast<int>(page.bytes.size()), 1);
    htmlFreeParserCtxt(ctxt);
}

void GumboText(const GumboNode* node, std::string& out) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE) {
        out += node->v.text.text;
        return;
    }
    if (node->type != GUMBO_NODE_ELEMENT)
        return;
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        GumboText(static_cast<const GumboNode*>(children.data[i]), out);
}

// Every anchor with a link, its link and its text: what a tree-building scraper selects.
void GumboSelectAnchors(const GumboNode* node) {
    if (node->type != GUMBO_NODE_ELEMENT)
        return;
    if (node->v.element.tag == GUMBO_TAG_A) {
        if (const GumboAttribute* href = gumbo_get_attribute(&node->v.element.attributes, "href")) {
            std::string text;
            GumboText(node, text);
            g_sink += std::string(href->value).size() + text.size();
        }
    }
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        GumboSelectAnchors(static_cast<const GumboNode*>(children.data[i]));
}

void GumboParseAndSelect(const Page& page) {
    GumboOutput* output =
        gumbo_parse_with_options(&kGumboDefaultOptions, page.bytes.data(), page.bytes.size());
    GumboSelectAnchors(output->root);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Contender {
    const char* name;
    std::function<void(const Page&)> run;
    std::vector<double> seconds;
};

// Medians of interleaved rounds: every round runs every contender once over all pages, so that
// all see the same machine load.
void RunRounds(std::vector<Contender>& contenders, const std::vector<Page>& pages, int rounds) {
    for (int r = 0; r < rounds; ++r)
        for (Contender& c : contenders) {
            const double start = ThreadSeconds();
            for (const Page& page : pages)
                c.run(page);
            c.seconds.push_back(ThreadSeconds() - start);
        }
}

// A page of `size` bytes made of the recorded pages one after another, read by one engine.
Page PageOfSize(const std::vector<Page>& pages, size_t size) {
    Page big;
    big.name = pages.front().name;
    big.engine = pages.front().engine;
    big.keywords = pages.front().keywords;
    for (size_t k = 0; big.bytes.size() < size; ++k)
        big.bytes += pages[k % pages.size()].bytes;
    big.bytes.resize(size);
    return big;
}

// The most memory one parse of `page` holds, beside the page itself and the engine's settings,
// in bytes.
size_t PeakParseBytes(const Page& page) {
    TResultParser parser;
    SetupParserForEngine(parser, page.engine, page.keywords);
    parser.PageData = page.bytes.data();
    parser.PageSize = page.bytes.size();
    allocation_counter::Start();
    if (parser.Prepare())
        while (parser.FindNext())
            g_sink += parser.Link.size();
    allocation_counter::Stop();
    return static_cast<size_t>(std::max<int64_t>(0, allocation_counter::PeakBytes()));
}

} // namespace

int main(int argc, char** argv) {
    const std::string fixtures = argc > 1 ? argv[1] : QUESTREL_FIXTURES_DIR;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const std::vector<Page> pages =
        LoadPages(fixtures, std::string(QUESTREL_STAGE_DIR) + "/Data/Engines/Standard");
    if (pages.empty()) {
        std::fprintf(stderr, "no recorded pages below %s/serp\n", fixtures.c_str());
        return 1;
    }
    size_t bytes = 0;
    for (const Page& page : pages)
        bytes += page.bytes.size();
    const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
    xmlInitParser();
    std::printf("%zu recorded pages, %.2f MB, each read by its engine's own definition;\n"
                "median of %d interleaved rounds, in processor time of the thread\n\n",
                pages.size(), mb, rounds);

    TResultParser kept;
    std::vector<Contender> contenders = {
        {"THTMLParser (tokenize)", Tokenize, {}},
        {"TResultParser (tokenize + parse)", TokenizeAndParse, {}},
        {"TResultParser, one kept for all pages", [&](const Page& p) { TokenizeAndParseWith(kept, p); }, {}},
        {"libxml2 HTML parser, SAX mode", LibXml2Sax, {}},
        {"Gumbo HTML5 tree + anchor selection", GumboParseAndSelect, {}},
    };
    RunRounds(contenders, pages, rounds);
    std::map<std::string, double> rate;
    for (const Contender& c : contenders) {
        rate[c.name] = mb / Median(c.seconds);
        std::printf("%-40s %8.1f MB/s\n", c.name, rate[c.name]);
    }
    const double parse = rate["TResultParser (tokenize + parse)"];
    std::printf("\ntokenize + parse / libxml2 SAX            %6.2fx (goal: at least 5x)\n",
                parse / rate["libxml2 HTML parser, SAX mode"]);
    std::printf("tokenize + parse / Gumbo tree + selection %6.2fx (goal: at least 3x)\n",
                parse / rate["Gumbo HTML5 tree + anchor selection"]);

    // The cost per byte must not grow with the page: one long page is as cheap as many short ones.
    // The longer pages repeat the shortest, so that only the size differs.
    const std::vector<Page> unit = {PageOfSize(pages, size_t(40) << 10)};
    std::printf("\ntokenize + parse by page size (40 KB of the recorded pages, repeated; read by %s):\n",
                pages.front().name.c_str());
    for (size_t size : {size_t(40) << 10, size_t(1) << 20, size_t(30) << 20}) {
        const Page big = PageOfSize(unit, size);
        const size_t repeat = std::max<size_t>(1, (size_t(30) << 20) / size);
        std::vector<double> nsPerByte;
        for (int r = 0; r < rounds; ++r) {
            const double start = ThreadSeconds();
            for (size_t k = 0; k < repeat; ++k)
                TokenizeAndParse(big);
            nsPerByte.push_back((ThreadSeconds() - start) * 1e9 / static_cast<double>(size * repeat));
        }
        std::printf("  %8zu KB  %6.2f ns/byte  (%7.1f MB/s)\n", size >> 10, Median(nsPerByte),
                    1e3 / Median(nsPerByte) / 1.048576);
    }

    // Memory: the most one parse holds beside its page, as a share of the page.
    double worst = 0;
    size_t sum = 0;
    for (const Page& page : pages) {
        const size_t peak = PeakParseBytes(page);
        sum += peak;
        worst = std::max(worst, static_cast<double>(peak) / static_cast<double>(page.bytes.size()));
    }
    const Page big = PageOfSize(pages, size_t(30) << 20);
    const double bigShare = static_cast<double>(PeakParseBytes(big)) / static_cast<double>(big.bytes.size());
    std::printf("\npeak memory of a parse beside the page: %.2fx the page over all pages, %.2fx at worst, "
                "%.2fx on a 30 MB page (goal: at most 1.5x)\n",
                static_cast<double>(sum) / static_cast<double>(bytes), worst, bigShare);
    xmlCleanupParser();
    return g_sink == 0 ? 1 : 0;
}
