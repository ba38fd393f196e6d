// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/RecordOps.h"

#include "core/session/SessionTree.h"

// Only a new record changes state; any other status is kept, while Read is set in every case.
void MarkRead(TEntryRec& record) {
    record.Read = true;
    if (record.Status == lsNew)
        record.Status = lsVisited;
}

void MarkUnread(TEntryRec& record) {
    record.Read = false;
    if (record.Status == lsVisited)
        record.Status = lsNew;
}

bool HoldsParked(const TSessionNode* folder) {
    if (!folder)
        return false;
    // Searches every depth, records under records included, and the first parked one found ends
    // the search. A null folder holds none.
    for (const auto& child : folder->Children())
        if ((child->Record() && child->Record()->Parked) || HoldsParked(child.get()))
            return true;
    return false;
}

TEntryRec ProposedRecord(const std::string& title, const std::string& description, double today) {
    TEntryRec r;
    r.Title = title;
    // Fields not set here keep the defaults of a fresh TEntryRec.
    r.Link = "http://";
    r.Description = description;
    r.Source = "Usermade";
    r.Date = today;
    r.Score = 100;
    r.Status = lsNew;
    return r;
}

TEntryRec MadeRecord(const TEntryRec& edited) {
    TEntryRec r;
    r.Title = edited.Title;
    r.Link = edited.Link;
    r.Description = edited.Description;
    r.Source = edited.Source;
    r.Date = edited.Date;
    r.Score = edited.Score;
    // The state is reset to new whatever the dialog held. DocSize, Read, Parked and LocalFile are
    // not copied.
    r.Status = lsNew;
    // One-space texts take the shared one-character blocks of TRecordText, so they cost no
    // allocation.
    r.RecReserved1 = " ";
    r.RecReserved2 = " ";
    r.RecReserved3 = " ";
    return r;
}

TEntryPRec ProposedFolder(const std::string& description, double today) {
    TEntryPRec f;
    f.Keywords = "New folder";
    f.Package = "Usermade";
    f.Description = description;
    f.Date = today;
    return f;
}

TEntryPRec MadeFolder(const TEntryPRec& edited) {
    TEntryPRec f;
    f.Keywords = edited.Keywords;
    f.Category = edited.Category;
    f.Package = edited.Package;
    f.Description = edited.Description;
    f.Date = edited.Date;
    return f;
}

TEntryRec DraggedCopy(const TEntryRec& record) {
    TEntryRec r;
    r.Title = record.Title;
    r.Link = record.Link;
    r.Description = record.Description;
    r.Source = record.Source;
    r.Date = record.Date;
    r.Score = record.Score;
    // Status and Read come along. Parked is not copied and keeps the fresh record's default.
    r.Status = record.Status;
    r.DocSize = record.DocSize;
    r.Read = record.Read;
    r.LocalFile = record.LocalFile;
    return r;
}
