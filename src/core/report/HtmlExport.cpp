// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/report/HtmlExport.h"

#include <QFileInfo>

#include "core/session/RecordGrouping.h"
#include "core/shell/DateUtil.h"
#include "core/shell/FileUtil.h"

namespace {
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Builds the file name of part `i` from the bare base name, with no folder. For example, with base
// "report", part 0 is "report.htm" and part 2 is "report_part_2.htm".
std::string PartName(const std::string& baseName, int i) {
    return i == 0 ? baseName + ".htm" : baseName + "_part_" + std::to_string(i) + ".htm";
}

// Emits one table row of navigation. The table opens with whichever link comes first and closes
// after the last link, so with both links the row holds PREV at the left and NEXT at the right in
// two cells. With neither link nothing is added. The targets are the bare file names stored in the
// page.
void AddNavigation(THTMLResult& page, const std::string& prev, const std::string& next) {
    const std::string table = "<TABLE WIDTH=100% CELLSPACING=3 CELLPADDING=0>\n\r<TR>";
    if (!prev.empty()) {
        page.AddLine(table + "\n\r<TD><DIV ALIGN=left><B><A HREF=\"" + HtmlEscape(prev) +
                     "\">PREV PAGE</A></B></DIV></TD>");
        if (next.empty())
            page.AddLine("</TR></TABLE>\n\r<HR>\n\r");
    }
    if (!next.empty()) {
        if (prev.empty())
            page.AddLine(table);
        page.AddLine("\n\r<TD>\n\r<DIV ALIGN=right><B><A HREF=\"" + HtmlEscape(next) +
                     "\">NEXT PAGE</A></B></DIV></TD>");
        page.AddLine("</TR></TABLE>\n\r<HR>\n\r");
    }
}
} // namespace

std::string ProposedExportName(const std::string& sessionFileName) {
    // QFileInfo keeps only the last path component, and the name is lower-cased before the tests
    // below. The ".htm" test is case-sensitive, so it relies on this lower-casing.
    std::string name = LowerText(QFileInfo(QString::fromStdString(sessionFileName)).fileName().toStdString());
    // Every ".vns" is removed, wherever it stands, not only at the end. For example, "My.VNS"
    // becomes "my", then "my.htm", while "a.vns.html" becomes "a.html" and keeps its extension.
    for (size_t at; (at = name.find(".vns")) != std::string::npos;)
        name.erase(at, 4);
    if (!EndsWith(name, ".htm") && !EndsWith(name, ".html"))
        name += ".htm";
    return name;
}

std::vector<TExportPage> PlanExport(const std::string& chosenPath,
                                    const std::vector<const TSessionNode*>& folders) {
    const QFileInfo chosen(QString::fromStdString(chosenPath));
    const QString suffix = chosen.suffix();
    QString base = QString::fromStdString(chosenPath);
    // Drops the last extension and its dot. For example, "/out/r.html" gives base "/out/r",
    // baseName "r" and folderPart "/out/". A path without an extension is kept whole as the base.
    if (!suffix.isEmpty())
        base.chop(suffix.size() + 1);
    const std::string basePath = base.toStdString();
    const std::string baseName = QFileInfo(base).fileName().toStdString();
    const std::string folderPart = basePath.substr(0, basePath.size() - baseName.size());

    std::vector<TExportPage> pages;
    // Null folders and folders without children are skipped before numbering, so the part numbers
    // and the prev/next chain have no gaps.
    for (const TSessionNode* f : folders)
        if (f && f->ChildCount() > 0)
            pages.push_back({f, {}, {}, {}});
    const int count = static_cast<int>(pages.size());
    for (int i = 0; i < count; ++i) {
        TExportPage& p = pages[static_cast<size_t>(i)];
        p.path = folderPart + PartName(baseName, i);
        // The links are bare file names, relative to the folder that all parts share.
        if (i > 0)
            p.prev = PartName(baseName, i - 1);
        if (i + 1 < count)
            p.next = PartName(baseName, i + 1);
    }
    return pages;
}

std::string RenderExportPage(const TExportPage& page, const TReportOptions& options,
                             const TInterfaceText& texts) {
    THTMLResult html(options, texts);
    // page.folder is dereferenced without a check. Folder() may be null, and then the header
    // fields stay empty.
    const TEntryPRec* f = page.folder->Folder();
    if (f) {
        html.Keywords = f->Keywords;
        html.Category = f->Category;
        html.Package = f->Package;
        html.DateText = ShortDateText(f->Date);
        html.MainDescription = f->Description;
    }
    // The count covers every child, while the numbering below covers only children with a record,
    // so the two can differ.
    html.FoundDocCount = std::to_string(page.folder->ChildCount());
    html.AddHeader();
    // The rule and the navigation appear both above and below the records.
    html.AddLine("\n\r<HR>\n\r");
    AddNavigation(html, page.prev, page.next);
    int k = 0;
    for (const auto& child : page.folder->Children())
        if (const TEntryRec* r = child->Record())
            html.AddRecord(++k, true, *r);
    html.AddLine("\n\r<HR>\n\r");
    AddNavigation(html, page.prev, page.next);
    html.AddFooter();
    return html.Text("\r\n");
}

bool ExportPage(const TExportPage& page, const TReportOptions& options, const TInterfaceText& texts,
                std::string* error) {
    std::string why;
    // On failure, `error` gets the page path and the reason from WriteFileAtomic.
    if (WriteFileAtomic(page.path, RenderExportPage(page, options, texts), &why))
        return true;
    if (error)
        *error = page.path + ": " + why;
    return false;
}

bool ExportPages(const std::vector<TExportPage>& pages, const TReportOptions& options,
                 const TInterfaceText& texts, const std::function<void(int, int)>& progress, const bool* stop,
                 std::string* error) {
    const int count = static_cast<int>(pages.size());
    for (int i = 0; i < count; ++i) {
        // A stop is checked before each page and returns true, not an error. Pages written so far
        // stay on disk.
        if (stop && *stop)
            break;
        // progress is called before its page is written, so the last call is (count - 1, count).
        // With no pages it is never called.
        if (progress)
            progress(i, count);
        // The first page that cannot be written ends the run, and later pages are not attempted.
        if (!ExportPage(pages[static_cast<size_t>(i)], options, texts, error))
            return false;
    }
    return true;
}
