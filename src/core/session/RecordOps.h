// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the record and folder commands do to the payloads: reading marks, the parked rule,
// and the payloads of hand-made records and folders and of dragged copies.

#include "core/session/Records.h"

class TSessionNode;

// Read: a new record becomes visited; reachable and unreachable ones keep their state.
void MarkRead(TEntryRec& record);
// Unread: a visited record becomes new again.
void MarkUnread(TEntryRec& record);

// A folder holding a parked record cannot be deleted.
bool HoldsParked(const TSessionNode* folder);

// The fields a new record is proposed with in the properties dialog.
TEntryRec ProposedRecord(const std::string& title, const std::string& description, double today);
// The payload stored for a record the user made: the dialog's fields, a new state, no size.
TEntryRec MadeRecord(const TEntryRec& edited);
// The fields a new folder is proposed with.
TEntryPRec ProposedFolder(const std::string& description, double today);
// The payload stored for a folder the user made: the dialog's fields, the rest zero.
TEntryPRec MadeFolder(const TEntryPRec& edited);
// A record dropped as a copy: what the user sees of it, never parked.
TEntryRec DraggedCopy(const TEntryRec& record);
