// Throughput of the tokenizer and the result page parser over the recorded result pages, printed
// beside libxml2's HTML parser in SAX mode over the same bytes in the same run.
//
//   bench_parser [FIXTURES_DIR] [ROUNDS]

#include <libxml/HTMLparser.h>

#include <QDir>
#include <QDirIterator>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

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

std::vector<std::string> LoadPages(const std::string& fixtures) {
    std::vector<std::string> pages;
    QDirIterator it(QString::fromStdString(fixtures + "/serp"), {QStringLiteral("*.html")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        std::string bytes;
        if (ReadWholeFile(it.next().toStdString(), bytes))
            pages.push_back(std::move(bytes));
    }
    return pages;
}

// Work counters keep the compiler from dropping the runs.
size_t g_sink = 0;

void Tokenize(const std::string& page) {
    THTMLParser parser(page.data(), page.size());
    parser.Execute();
    g_sink += parser.Tokens.size();
}

void TokenizeAndParse(const std::string& page) {
    TEngine engine = NewEngine();
    engine.MainURL = "https://www.engine.example/";
    engine.Script = "https://www.engine.example/search?q=<%SEARCHKEYWORDS%>";
    TResultParser parser;
    SetupParserForEngine(parser, engine, "query");
    parser.PageData = page.data();
    parser.PageSize = page.size();
    if (parser.Prepare())
        while (parser.FindNext())
            g_sink += parser.Link.size();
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

void LibXml2Sax(const std::string& page) {
    htmlSAXHandler sax{};
    sax.startElement = OnStart;
    sax.endElement = OnEnd;
    sax.characters = OnText;
    htmlParserCtxtPtr ctxt =
        htmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
    htmlCtxtUseOptions(ctxt,
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    htmlParseChunk(ctxt, page.data(), static_cast<int>(page.size()), 1);
    htmlFreeParserCtxt(ctxt);
}

// MB/s of one pass of `run` over every page, best of `rounds` passes.
double Throughput(const std::vector<std::string>& pages, size_t bytes, int rounds,
                  const std::function<void(const std::string&)>& run) {
    double best = 1e100;
    for (int r = 0; r < rounds; ++r) {
        const double start = ThreadSeconds();
        for (const std::string& page : pages)
            run(page);
        best = std::min(best, ThreadSeconds() - start);
    }
    return static_cast<double>(bytes) / (1024.0 * 1024.0) / best;
}

} // namespace

int main(int argc, char** argv) {
    const std::string fixtures = argc > 1 ? argv[1] : QUESTREL_FIXTURES_DIR;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const std::vector<std::string> pages = LoadPages(fixtures);
    if (pages.empty()) {
        std::fprintf(stderr, "no recorded pages below %s/serp\n", fixtures.c_str());
        return 1;
    }
    size_t bytes = 0;
    for (const std::string& page : pages)
        bytes += page.size();
    xmlInitParser();
    std::printf("%zu pages, %.2f MB, best of %d passes each, in processor time of the thread\n", pages.size(),
                bytes / (1024.0 * 1024.0), rounds);
    // Interleaved, so that both see the same machine load.
    double tokenize = 0, parse = 0, libxml = 0;
    for (int i = 0; i < 3; ++i) {
        tokenize = std::max(tokenize, Throughput(pages, bytes, rounds, Tokenize));
        parse = std::max(parse, Throughput(pages, bytes, rounds, TokenizeAndParse));
        libxml = std::max(libxml, Throughput(pages, bytes, rounds, LibXml2Sax));
    }
    std::printf("THTMLParser (tokenize)            %8.1f MB/s\n", tokenize);
    std::printf("TResultParser (tokenize + parse)  %8.1f MB/s\n", parse);
    std::printf("libxml2 HTML parser, SAX mode     %8.1f MB/s\n", libxml);
    std::printf("tokenize + parse / libxml2 SAX    %8.2fx (goal: at least 2x)\n", parse / libxml);
    xmlCleanupParser();
    return g_sink == 0 ? 1 : 0;
}
