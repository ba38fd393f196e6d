// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Field-by-field visitors of the records, in the order their files store them; used by the
// command-line tool's JSON and text forms. v(name, field) for each field.

#include "core/engines/DataFormats.h"
#include "core/session/Records.h"

// clang-format off
template <class E, class V> void VisitEngineFields(E& e, V&& v) {
    // E may be const or not: v gets each field by reference, so one visitor can print fields and
    // another can fill them. v must accept std::string, int32_t, uint32_t and bool. The order
    // matches LoadEngine, Params before ExclLinks included, and the quoted names are the keys of
    // the JSON and text forms, so renaming one changes those forms.
    v("MainURL", e.MainURL); v("SearchInfo", e.SearchInfo); v("Script", e.Script); v("Params", e.Params);
    v("ExclLinks", e.ExclLinks); v("ResultsPerPage", e.ResultsPerPage); v("OnlyLink", e.OnlyLink);
    v("SearchOnServer", e.SearchOnServer); v("FilterLinks", e.FilterLinks); v("ExcludeLinksExt", e.ExcludeLinksExt);
    v("LinksExt", e.LinksExt); v("Reserved1", e.Reserved1); v("Reserved2", e.Reserved2);
    v("Reserved3", e.Reserved3); v("Reserved4", e.Reserved4); v("Reserved5", e.Reserved5);
    v("ExcludeLinks", e.ExcludeLinks); v("Post", e.Post); v("Reserved6", e.Reserved6);
}

// Only the header fields are visited; each entry goes through VisitCatEngineFields. An EngineCount
// set through a visitor is replaced by the list length when SaveCategory writes the file.
template <class C, class V> void VisitCategoryFields(C& c, V&& v) {
    v("Description", c.Description); v("EngineCount", c.EngineCount); v("MaxResultsForSearch", c.MaxResultsForSearch);
    v("MaxResultsPerEngine", c.MaxResultsPerEngine); v("SchemeIndex", c.SchemeIndex);
    v("CatReserved1", c.CatReserved1); v("CatReserved2", c.CatReserved2); v("CatReserved3", c.CatReserved3);
    v("CatReserved4", c.CatReserved4); v("CatReserved5", c.CatReserved5); v("CatReserved6", c.CatReserved6);
    v("CatFlag1", c.CatFlag1); v("CatFlag2", c.CatFlag2); v("CatFlag3", c.CatFlag3);
}

// Same field order as one entry in LoadCategory and SaveCategory; v must also accept uint8_t for
// the flag bytes.
template <class C, class V> void VisitCatEngineFields(C& e, V&& v) {
    v("EngineName", e.EngineName); v("EngineDescription", e.EngineDescription); v("Used", e.Used);
    v("EngineURL", e.EngineURL); v("EngReserved1", e.EngReserved1); v("SourceFile", e.SourceFile);
    v("EngReserved2", e.EngReserved2); v("EngReserved3", e.EngReserved3); v("EngReserved4", e.EngReserved4);
    v("EngFlag1", e.EngFlag1); v("EngFlag2", e.EngFlag2); v("EngFlag3", e.EngFlag3);
}

// The field types come from Records.h, and v must accept each of them.
template <class F, class V> void VisitFolderFields(F& f, V&& v) {
    v("Keywords", f.Keywords); v("Category", f.Category); v("Package", f.Package); v("Description", f.Description);
    v("FolderReserved1", f.FolderReserved1); v("FolderReserved2", f.FolderReserved2);
    v("FolderReserved3", f.FolderReserved3); v("Date", f.Date); v("SchemeIndex", f.SchemeIndex);
    v("LastRecordIndex", f.LastRecordIndex); v("FolderReserved4", f.FolderReserved4);
    v("FolderReserved5", f.FolderReserved5); v("FolderFlag1", f.FolderFlag1); v("FolderFlag2", f.FolderFlag2);
    v("FolderFlag3", f.FolderFlag3);
}

// As with the others, the quoted names are the keys of the JSON and text forms.
template <class R, class V> void VisitRecordFields(R& r, V&& v) {
    v("Title", r.Title); v("Link", r.Link); v("Description", r.Description); v("Source", r.Source);
    v("RecReserved1", r.RecReserved1); v("RecReserved2", r.RecReserved2); v("RecReserved3", r.RecReserved3);
    v("Read", r.Read); v("Parked", r.Parked); v("RecReserved4", r.RecReserved4); v("RecReserved5", r.RecReserved5);
    v("RecReserved6", r.RecReserved6); v("Date", r.Date); v("Score", r.Score); v("Status", r.Status);
    v("DocSize", r.DocSize); v("RecFlag1", r.RecFlag1); v("RecFlag2", r.RecFlag2); v("LocalFile", r.LocalFile);
}
// clang-format on
