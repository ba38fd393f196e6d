#include "cli/SessionOutput.h"

#include "core/engines/FieldVisitors.h"
#include "core/shell/DateUtil.h"

namespace {
const auto visitFolder = [](auto& f, auto&& v) { VisitFolderFields(f, v); };
const auto visitRecord = [](auto& r, auto&& v) { VisitRecordFields(r, v); };

void writeFolder(JsonWriter& json, const TSessionNode* folder) {
    json.beginObject();
    if (const TEntryPRec* f = folder->Folder())
        RecordToJson(json, *f, visitFolder);
    json.beginArray("records");
    for (const auto& child : folder->Children()) {
        json.beginObject();
        if (const TEntryRec* r = child->Record())
            RecordToJson(json, *r, visitRecord);
        json.endObject();
    }
    json.endArray();
    json.endObject();
}
} // namespace

void WriteFoldersJson(JsonWriter& json, const TNodeList& folders) {
    json.beginArray("folders");
    for (const auto& f : folders)
        writeFolder(json, f.get());
    json.endArray();
}

void WriteFoldersJson(JsonWriter& json, const std::vector<const TSessionNode*>& folders) {
    json.beginArray("folders");
    for (const TSessionNode* f : folders)
        writeFolder(json, f);
    json.endArray();
}

std::string FolderText(const TSessionNode* folder) {
    std::string out;
    const TEntryPRec* f = folder->Folder();
    if (!f)
        return out;
    out += "Folder \"" + ShownText(f->Keywords) + "\"  " + ShownText(f->Package) + "\\" +
           ShownText(f->Category) + "  " + ShortDateText(f->Date) + "  " +
           std::to_string(folder->ChildCount()) + " records\n";
    if (!f->Description.empty())
        out += "  " + ShownText(f->Description) + "\n";
    int n = 0;
    for (const auto& child : folder->Children()) {
        const TEntryRec* r = child->Record();
        if (!r)
            continue;
        ++n;
        out += "  " + std::to_string(n) + ". " + ShownText(r->Title) + "\n";
        out += "     " + ShownText(r->Link) + "\n";
        out += "     score " + std::to_string(std::min(r->Score, 100)) + ", status " +
               std::to_string(r->Status) + ", " + ShortDateText(r->Date) + ", " + ShownText(r->Source) +
               (r->Read ? ", read" : "") + (r->Parked ? ", parked" : "") + "\n";
    }
    return out;
}

std::string FoldersText(const TNodeList& folders) {
    std::string out;
    for (const auto& f : folders)
        out += FolderText(f.get());
    if (folders.empty())
        out = "(empty session)\n";
    return out;
}
