// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Exporting folders as linked HTML pages: one page per folder with records, chained by
// PREV PAGE / NEXT PAGE links. Each page is written atomically.

#include <functional>
#include <string>
#include <vector>

#include "core/report/HTMLResult.h"
#include "core/session/SessionTree.h"

struct TExportPage {
    const TSessionNode* folder = nullptr;
    std::string path; // the page file
    std::string prev; // file name of the previous page, empty for none
    std::string next; // file name of the next page, empty for none
};

// The name the save dialog proposes for a session file name.
std::string ProposedExportName(const std::string& sessionFileName);

// The pages for the chosen file: folders without records are left out; page 0 is the chosen
// path without its extension plus ".htm", page i is that base plus "_part_i.htm".
std::vector<TExportPage> PlanExport(const std::string& chosenPath,
                                    const std::vector<const TSessionNode*>& folders);

// The whole page of one folder.
std::string RenderExportPage(const TExportPage& page, const TReportOptions& options,
                             const TInterfaceText& texts);

// Writes one page through a temporary file. False with `error` when it cannot be written.
bool ExportPage(const TExportPage& page, const TReportOptions& options, const TInterfaceText& texts,
                std::string* error);

// Writes the pages in order; `progress(i, count)` before each page; `stop` polled between
// pages (pages already written stay). False with `error` when a page cannot be written.
bool ExportPages(const std::vector<TExportPage>& pages, const TReportOptions& options,
                 const TInterfaceText& texts, const std::function<void(int, int)>& progress, const bool* stop,
                 std::string* error);
