// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/SessionOutput.h"

#include "core/shell/DateUtil.h"

namespace {
// The fields people and scripts use; the reserved fields and flags of the file stay inside.
void writeFolderFields(JsonWriter& json, const TEntryPRec& f) {
    json.field("Keywords", f.Keywords);
    json.field("Category", f.Category);
    json.field("Package", f.Package);
    json.field("Description", f.Description);
    // Goes through WriteJsonDate, so a folder without a date gets null rather than a number.
    WriteJsonDate(json, "Date", f.Date);
    json.field("SchemeIndex", f.SchemeIndex);
}

void writeRecordFields(JsonWriter& json, const TEntryRec& r) {
    json.field("Title", r.Title);
    json.field("Link", r.Link);
    json.field("Description", r.Description);
    json.field("Source", r.Source);
    json.field("Read", r.Read);
    json.field("Parked", r.Parked);
    WriteJsonDate(json, "Date", r.Date);
    json.field("Score", r.Score);
    json.field("Status", LinkStatusName(r.Status));
    json.field("DocSize", r.DocSize);
    json.field("LocalFile", r.LocalFile);
}

// Writes one JSON object per folder: its fields when the node carries folder data, then a
// "records" array with one object per child.
void writeFolder(JsonWriter& json, const TSessionNode* folder) {
    json.beginObject();
    if (const TEntryPRec* f = folder->Folder())
        writeFolderFields(json, *f);
    json.beginArray("records");
    for (const auto& child : folder->Children()) {
        json.beginObject();
        // A child without record data still yields an empty object, so the array keeps one entry
        // per child and positions line up with the children.
        if (const TEntryRec* r = child->Record())
            writeRecordFields(json, *r);
        json.endObject();
    }
    json.endArray();
    json.endObject();
}
} // namespace

void BeginJsonOutput(JsonWriter& json) {
    json.beginObject();
    json.field("format", kJsonFormat);
}

void WriteJsonDate(JsonWriter& json, const std::string& name, double day) {
    json.key(name);
    // Day 0 is the empty date and becomes JSON null; every other value, negative ones too, is
    // converted.
    if (day == 0) {
        json.null();
        return;
    }
    const QDateTime local = DateTimeFromDayNumber(day);
    // Re-expressing the same instant at a fixed offset from UTC makes the ISO text end with that
    // offset, as in "+01:00".
    json.string(local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate).toStdString());
}

std::string LinkStatusName(int32_t status) {
    switch (status) {
    case lsVisited:
        return "visited";
    case lsReachable:
        return "reachable";
    case lsUnreachable:
        return "unreachable";
    case lsNew:
        return "new";
    }
    // Any value outside the four known statuses prints as "unknown" instead of failing.
    return "unknown";
}

void WriteFoldersJson(JsonWriter& json, const TNodeList& folders) {
    json.beginArray("folders");
    for (const auto& f : folders)
        writeFolder(json, f.get());
    json.endArray();
}

// Gives the same output as the overload above, for a chosen subset of folders held by plain
// pointers.
void WriteFoldersJson(JsonWriter& json, const std::vector<const TSessionNode*>& folders) {
    json.beginArray("folders");
    for (const TSessionNode* f : folders)
        writeFolder(json, f);
    json.endArray();
}

std::string FolderText(const TSessionNode* folder) {
    std::string out;
    const TEntryPRec* f = folder->Folder();
    // A node without folder data gives no text at all.
    if (!f)
        return out;
    // The count comes from ChildCount, so children without record data are counted in the header
    // but not listed below.
    out += "Folder \"" + ShownText(f->Keywords) + "\"  " + ShownText(f->Package) + "\\" +
           ShownText(f->Category) + "  " + ShortDateText(f->Date) + "  " +
           CountText(folder->ChildCount(), "record", "records") + "\n";
    if (!f->Description.empty())
        out += "  " + ShownText(f->Description) + "\n";
    int n = 0;
    for (const auto& child : folder->Children()) {
        const TEntryRec* r = child->Record();
        if (!r)
            continue;
        // Numbering counts only children with a record, so with children record, non-record,
        // record the lines read "1." and "2.".
        ++n;
        out += "  " + std::to_string(n) + ". " + ShownText(r->Title) + "\n";
        out += "     " + ShownText(r->Link) + "\n";
        // The shown score is capped at 100: a score of 140 prints as "score 100", and lower values
        // print as they are.
        out += "     score " + std::to_string(std::min(r->Score, 100)) + ", " + LinkStatusName(r->Status) +
               ", " + ShortDateText(r->Date) + ", " + ShownText(r->Source) + (r->Read ? ", read" : "") +
               (r->Parked ? ", parked" : "") + "\n";
    }
    return out;
}

std::string FoldersText(const TNodeList& folders) {
    std::string out;
    for (const auto& f : folders)
        out += FolderText(f.get());
    // With no folders the placeholder replaces the empty output; a non-empty list whose nodes all
    // lack folder data still gives an empty string.
    if (folders.empty())
        out = "(empty session)\n";
    return out;
}
