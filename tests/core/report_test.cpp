// SPDX-License-Identifier: GPL-3.0-or-later
// The HTML report and the HTML export.

#include <QDir>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/report/HtmlExport.h"

namespace {
// Text lookup given to THTMLResult. Returning "T" plus the id lets tests check which text id was
// used without any translation.
std::string Texts(int n) {
    return "T" + std::to_string(n);
}

// Fills every field a record line can show, with fixed source, score, size and date.
TEntryRec Rec(const std::string& title, const std::string& link, const std::string& description) {
    TEntryRec r;
    r.Title = title;
    r.Link = link;
    r.Description = description;
    r.Source = "https://engine.example/";
    r.Score = 250;
    r.DocSize = 2048;
    r.Date = 46000;
    return r;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
} // namespace

TEST(Report, RecordFieldsFollowThePreviewOptions) {
    TReportOptions all;
    // A default TReportOptions shows every field. The 2048-byte size prints as "2KB", and "\r" in
    // a description becomes "<BR>".
    THTMLResult full(all, Texts);
    full.AddRecord(3, true, Rec("Title", "http://a.example/x", "line one\rline two"));
    const std::string on = full.Text();
    EXPECT_TRUE(Has(on, "[3] <A HREF='http://a.example/x'>Title</A>"));
    EXPECT_TRUE(Has(on, "T554 = 250%<BR>")); // the score as stored, not capped
    EXPECT_TRUE(Has(on, "T556 : https://engine.example/<BR>"));
    EXPECT_TRUE(Has(on, "T702 : 2KB<BR>"));
    EXPECT_TRUE(Has(on, "line one<BR>line two<BR>"));
    TEntryRec unsized = Rec("Title", "http://a.example/y", "");
    unsized.DocSize = 0;
    full.AddRecord(4, true, unsized);
    EXPECT_TRUE(Has(full.Text(), "T702 : T2064<BR>")); // "N/A" in the interface language

    TReportOptions none;
    none.ViewScore = none.ViewDate = none.ViewSearchEngine = none.ViewDocSize = none.ViewFullDescription =
        none.ViewLinks = false;
    THTMLResult bare(none, Texts);
    // With the second argument false, the anchor line starts with a space where "[n]" otherwise
    // stands.
    bare.AddRecord(1, false, Rec("Title", "http://a.example/x", "line one http://b.example/"));
    const std::vector<std::string>& lines = bare.Lines();
    EXPECT_FALSE(Has(bare.Text(), "T554"));
    EXPECT_FALSE(Has(bare.Text(), "line one"));
    EXPECT_FALSE(Has(bare.Text(), "b.example"));
    // Lines keep fixed slots, so switched-off fields leave empty lines instead of shifting later
    // lines up.
    EXPECT_EQ(lines[4], " <A HREF='http://a.example/x'>Title</A>");
    EXPECT_EQ(lines[18], ""); // the score line stays, empty
}

TEST(Report, OtherLinksAndKeywordMarking) {
    TReportOptions opts;
    THTMLResult html(opts, Texts);
    // Keywords are trimmed and matched without regard to case. Each marked word keeps its own
    // spelling inside the FONT tag.
    html.Keywords = "  heron Blue ";
    html.AddRecord(0, false,
                   Rec("Great BLUE Heron", "http://a.example/",
                       "See http://a.example/ and https://b.example/p?q=1, or HTTP://C.EXAMPLE/"));
    const std::string text = html.Text();
    EXPECT_TRUE(Has(text, "Great <FONT COLOR=ff0000 STYLE=background:ffff00>BLUE</FONT> "
                          "<FONT COLOR=ff0000 STYLE=background:ffff00>Heron</FONT>"));
    EXPECT_TRUE(Has(text, "<A HREF=\"https://b.example/p?q=1\">https://b.example/p?q=1</A><BR>"));
    EXPECT_FALSE(
        Has(text, "<A HREF=\"http://a.example/\">http://a.example/</A><BR><A")); // own link not listed again
    // Other links in the description are listed as anchors, except the record's own link. An
    // uppercase scheme is not taken as a link.
    EXPECT_FALSE(Has(text, "HREF=\"HTTP://C.EXAMPLE/\""));                       // capitals: not a link

    // Keywords mark whole words only, in any script.
    THTMLResult words(opts, Texts);
    words.Keywords = "me ель";
    // "me" marks the standalone "me" only. "Me_2" and "MEME" continue with word characters, and
    // the Cyrillic "ельник" is likewise left alone.
    words.AddRecord(0, false, Rec("Formed by me, Me_2 and MEME; Ель и ельник", "http://a.example/", ""));
    const std::string marked = words.Text();
    const std::string mark = "<FONT COLOR=ff0000 STYLE=background:ffff00>";
    EXPECT_TRUE(
        Has(marked, "Formed by " + mark + "me</FONT>, Me_2 and MEME; " + mark + "Ель</FONT> и ельник"))
        << marked;

    // Each link found is followed by a comma, and the links come grouped by scheme, not in the
    // order of the text.
    EXPECT_EQ(THTMLResult::ExtractLinks("  ftp://f/x http://h/y,mailto:a@b "),
              "http://h/y,mailto:a@b,ftp://f/x,"); // in the order of the scheme list
}

TEST(Report, TextFromRecordsIsEscaped) {
    TReportOptions opts;
    THTMLResult html(opts, Texts);
    // "amp" and "script" are keywords, to check that marking never lands inside entities made by
    // escaping.
    html.Keywords = "amp script";
    html.Category = "<b>cat</b>";
    html.AddHeader();
    html.AddRecord(1, true,
                   Rec("<script>alert(1)</script> & co", "http://x/'><script>", "a \"quote\" & <i>"));
    const std::string text = html.Text();
    EXPECT_FALSE(Has(text, "<script>"));
    EXPECT_FALSE(Has(text, "<b>cat</b>"));
    EXPECT_TRUE(Has(text, "&lt;b&gt;cat&lt;/b&gt;"));
    // The anchor's attribute is single-quoted, so the quote in the link becomes "&#39;" and cannot
    // close it.
    EXPECT_TRUE(Has(text, "HREF='http://x/&#39;&gt;&lt;script&gt;'"));
    // Marking works on the text, never inside the entities escaping made.
    EXPECT_TRUE(Has(text, "&lt;<FONT COLOR=ff0000 STYLE=background:ffff00>script</FONT>&gt;"));
    EXPECT_FALSE(Has(text, "&<FONT"));
}

TEST(Report, HeaderFillsPlaceholdersAndEmptyValues) {
    TReportOptions opts;
    THTMLResult html(opts, Texts);
    html.Keywords = "heron";
    html.DateText = "12/16/26";
    html.FoundDocCount = "7";
    html.AddHeader();
    const std::string text = html.Text();
    // The keywords appear inside escaped quotes after text 545.
    EXPECT_TRUE(Has(text, "<TITLE> T545 &quot;heron&quot; </TITLE>"));
    EXPECT_TRUE(Has(text, "<BODY BGCOLOR=ffffff TEXT=000000 LINK=0000ff VLINK=ff0000 LINK=0000ff>"));
    EXPECT_TRUE(Has(text, "<STRONG>T544</STRONG>")); // an empty category shows text 544
    EXPECT_TRUE(Has(text, "<SMALL>T549</SMALL>\r\n<STRONG>7</STRONG>"));
    // No "<*" remains, so every placeholder of that form was filled.
    EXPECT_FALSE(Has(text, "<*"));
}

TEST(Export, PageNamesAndNavigation) {
    TempDir dir;
    TSessionTree tree;
    std::vector<const TSessionNode*> folders;
    for (int i = 0; i < 4; ++i) {
        TEntryPRec f;
        f.Keywords = "folder " + std::to_string(i);
        TSessionNode* node = tree.AddItem(nullptr, f);
        if (i != 1) // the second folder is empty and is left out
            tree.AddItem(node, Rec("r" + std::to_string(i), "http://r/" + std::to_string(i), ""));
        folders.push_back(node);
    }
    // Four folders, one of them empty, give three pages. The ".html" of the requested name becomes
    // ".htm", and later pages add "_part_N".
    const auto pages = PlanExport(dir.file("X.html"), folders);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].path, dir.file("X.htm"));
    EXPECT_EQ(pages[1].path, dir.file("X_part_1.htm"));
    EXPECT_EQ(pages[2].path, dir.file("X_part_2.htm"));
    EXPECT_EQ(pages[0].prev, "");
    EXPECT_EQ(pages[0].next, "X_part_1.htm");
    EXPECT_EQ(pages[1].prev, "X.htm");
    EXPECT_EQ(pages[1].next, "X_part_2.htm");
    EXPECT_EQ(pages[2].prev, "X_part_1.htm");
    EXPECT_EQ(pages[2].next, "");

    std::vector<int> progress;
    std::string error;
    ASSERT_TRUE(ExportPages(
        pages, TReportOptions{}, Texts, [&](int i, int) { progress.push_back(i); }, nullptr, &error));
    EXPECT_EQ(progress, (std::vector<int>{0, 1, 2}));
    const std::string first = ReadFileBytes(dir.file("X.htm"));
    EXPECT_TRUE(Has(first, "NEXT PAGE"));
    EXPECT_FALSE(Has(first, "PREV PAGE"));
    EXPECT_TRUE(Has(first, "[1] <A HREF='http://r/0'>"));
    const std::string middle = ReadFileBytes(dir.file("X_part_1.htm"));
    EXPECT_TRUE(Has(middle, "<A HREF=\"X.htm\">PREV PAGE</A>"));
    EXPECT_TRUE(Has(middle, "<A HREF=\"X_part_2.htm\">NEXT PAGE</A>"));
    EXPECT_FALSE(Has(ReadFileBytes(dir.file("X_part_2.htm")), "NEXT PAGE"));
    EXPECT_TRUE(Has(first, "</HTML>\r\n"));

    // One folder: one page without navigation. A folder that cannot be written fails cleanly.
    const auto single = PlanExport(dir.file("one"), {folders[0]});
    ASSERT_TRUE(ExportPages(single, TReportOptions{}, Texts, nullptr, nullptr, &error));
    EXPECT_FALSE(Has(ReadFileBytes(dir.file("one.htm")), "PAGE</A>"));
    EXPECT_FALSE(ExportPages(PlanExport(dir.file("missing/x.htm"), {folders[0]}), TReportOptions{}, Texts,
                             nullptr, nullptr, &error));
    EXPECT_FALSE(error.empty());

    // The name loses its directory and is lowercased. A ".vns" ending in any case becomes ".htm",
    // while a ".html" name is left as is.
    EXPECT_EQ(ProposedExportName("/home/u/My.Session.VNS"), "my.session.htm");
    EXPECT_EQ(ProposedExportName("Untitled.vns"), "untitled.htm");
    EXPECT_EQ(ProposedExportName("page.html"), "page.html");
}

TEST(Report, OnlyWebLinksAndLocalFilesOfLocalRecordsAreAnchors) {
    TReportOptions opts;
    struct TCase {
        const char* link;
        bool localFile;
        bool anchor;
    } cases[] = {
        {"http://a.example/x", false, true},        {"FTP://f.example/pub", false, true},
        {"javascript:alert(%68ttp)", false, false}, {"data:text/html,<b>http</b>", false, false},
        {"vbscript:msgbox(1)", false, false},       {"file:///etc/passwd", false, false},
        {"file:///home/u/notes.txt", true, true},   {"/home/u/notes.txt", true, true},
        {"javascript:alert(1)", true, false},
    };
    for (const TCase& c : cases) {
        THTMLResult html(opts, Texts);
        TEntryRec record = Rec("Title", c.link, "text");
        record.LocalFile = c.localFile;
        html.AddRecord(1, false, record);
        const std::string text = html.Text();
        EXPECT_EQ(Has(text, "HREF"), c.anchor) << c.link << "\n" << text;
        EXPECT_TRUE(Has(text, "Title")) << c.link;
    }
    // Links found in a description: only web links are clickable, the rest stays text.
    THTMLResult html(opts, Texts);
    // Inside a description only web links become anchors, so the file: link stays plain text.
    html.AddRecord(1, false,
                   Rec("Title", "http://a.example/", "see file:///etc/shadow and https://b.example/"));
    const std::string text = html.Text();
    EXPECT_TRUE(Has(text, "<A HREF=\"https://b.example/\">"));
    EXPECT_FALSE(Has(text, "HREF=\"file:"));
    EXPECT_TRUE(Has(text, "file:///etc/shadow<BR>"));
}
