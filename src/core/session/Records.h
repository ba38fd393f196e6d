// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three record types of a session: folder, record and session properties.

#include <cstdint>
#include <string>

#include "core/session/RecordText.h"

// A folder: one search, local search, import or hand-made folder.
struct TEntryPRec {
    TRecordText Keywords;
    TRecordText Package;
    TRecordText Category;
    TRecordText Description;
    TRecordText FolderReserved1;
    TRecordText FolderReserved2;
    TRecordText FolderReserved3;
    double Date = 0;
    int32_t SchemeIndex = 0;
    int32_t LastRecordIndex = 0; // memory only: the file stores 0
    int32_t FolderReserved4 = 0;
    int32_t FolderReserved5 = 0;
    uint8_t FolderFlag1 = 0;
    uint8_t FolderFlag2 = 0;
    uint8_t FolderFlag3 = 0;

    bool operator==(const TEntryPRec&) const = default;
};

// Link states of a record.
enum TLinkStatus : int32_t { lsVisited = 0, lsReachable = 1, lsUnreachable = 2, lsNew = 3 };

// One result, local file, bookmark or hand-made entry.
struct TEntryRec {
    TRecordText Title;
    TRecordText Link;
    TRecordText Source;
    TRecordText Description;
    TRecordText RecReserved1;
    TRecordText RecReserved2;
    TRecordText RecReserved3;
    uint8_t RecFlag1 = 0;
    uint8_t RecFlag2 = 0;
    bool LocalFile = false;
    bool Parked = false;
    bool Read = false;
    double Date = 0;
    int32_t Score = 0;
    int32_t Status = 0;
    int32_t DocSize = 0;
    int32_t RecReserved4 = 0;
    int32_t RecReserved5 = 0;
    int32_t RecReserved6 = 0;

    bool operator==(const TEntryRec&) const = default;
};

// Session properties: held for the running program only.
struct TSesEntry {
    std::string Description;
    std::string Author;
    std::string URL;
    std::string Comments;
    std::string Password;
    std::string SesReserved1;
    std::string SesReserved2;
    std::string SesReserved3;
    int32_t SesReserved4 = 0;
    int32_t SesReserved5 = 0;
    int32_t SesReserved6 = 0;
    int32_t SesReserved7 = 0;
    bool PasswordProtected = false;
    uint8_t SesFlag1 = 0;
    uint8_t SesFlag2 = 0;
    uint8_t SesFlag3 = 0;
};
