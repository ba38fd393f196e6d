// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Purging duplicated records from a folder or from the whole session.
//
// Two records are duplicates when their links are equal once every space is removed and
// letter case is ignored. Of a group of duplicates the parked records all stay; when none of
// them is parked the first in walk order stays, otherwise every unparked one goes. The walk
// order is the folder's order, or the session's pre-order for a whole-session purge.
//
// The groups are found through a hash of the duplicate key, so a purge costs one pass over
// the records however many duplicates there are. The walk can be taken in slices and
// stopped between them: the records passed so far are decided, the rest stay.

#include <string>
#include <vector>

class TSessionNode;
class TSessionTree;

// The link with every space removed and letter case folded: equal keys, duplicate records.
std::string DuplicateKey(const std::string& link);

class TDuplicatePurge {
public:
    // The records of `folder`, or of every folder of the tree when `folder` is null.
    TDuplicatePurge(TSessionTree& tree, TSessionNode* folder);

    // Records in the walk, and how many of them have had their turn.
    int Total() const { return static_cast<int>(m_records.size()); }
    int Position() const { return m_position; }
    bool Done() const { return m_position >= Total(); }
    // The record whose turn is next (null when done).
    TSessionNode* Current() const;

    // Gives the next `count` records their turn; each that has to go is marked.
    void Advance(int count);
    // Deletes the marked records from the tree, once the walk is over or stopped; returns how
    // many went in all.
    int Commit();
    int Purged() const { return m_purged; }

private:
    struct Entry {
        TSessionNode* node;
        int group;
    };
    struct Group {
        int first; // walk position of the first member
        bool anyParked;
    };

    TSessionTree& m_tree;
    std::vector<Entry> m_records;
    std::vector<Group> m_groups;
    std::vector<TSessionNode*> m_parents; // folders touched, in walk order
    std::vector<bool> m_doomed;           // by walk position
    int m_position = 0;
    int m_marked = 0;
    int m_purged = 0;
};
