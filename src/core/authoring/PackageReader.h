// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading an engine package from strangers. Opening lists and checks every entry before
// anything is extracted: at most kMaxPackageEntries entries, plain files only (no links,
// folders or devices), bare names that are usable and do not repeat, the descriptor present
// and its package name a single folder name. Reading counts the bytes that really come out,
// whatever sizes the archive declares.

#include <memory>
#include <string>
#include <vector>

#include "core/authoring/PackageFormat.h"
#include "core/shell/ErrorDetail.h"

struct zip;

enum class TPackageProblem {
    None,
    NotFound,         // no file at the path
    NotZip,           // not a readable zip archive (Detail: the zip reader's message)
    Damaged,          // no descriptor, or its package name is not a single folder name
    TooManyEntries,   // more than kMaxPackageEntries entries
    NotAFile,         // a link, folder, device or encrypted entry (Subject: its name)
    BadEntryName,     // nothing usable is left of the name (Subject: the name)
    RepeatedName,     // two entries with the same bare name (Subject: the bare name)
    EntryTooLarge,    // more than kMaxPackageEntryBytes (Subject: the name)
    PackageTooLarge,  // more than kMaxPackageTotalBytes in all
    ReadFailed,       // an entry could not be read or written out (Subject, Detail)
    DefaultLibrary,   // the package would go into the installed default library (Subject: its name)
    InstallFailed,    // the files could not be put into the package folder (Subject, Detail)
    UserLibraryName,  // the package is named like a part of the user's own library (Subject: its name)
    AlreadyInstalled, // a package of this name is installed; replacing it was not asked for (Subject)
};

struct TPackageFailure {
    TPackageProblem Problem = TPackageProblem::None;
    std::string Subject;
    std::string Detail;
    // What Detail says, for the windows to put into the interface language; System: the words
    // of the system or the zip library, shown as they are.
    TErrorKind DetailKind = TErrorKind::System;
    // One English line for the command line and the log.
    std::string Describe() const;
};

struct TPackageEntry {
    std::string ArchiveName; // as stored
    std::string Name;        // bare name
    uint64_t Index = 0;
};

class TPackageReader {
public:
    TPackageReader();
    ~TPackageReader();
    TPackageReader(const TPackageReader&) = delete;
    TPackageReader& operator=(const TPackageReader&) = delete;

    bool OpenFile(const std::string& path);
    // The archive image in memory (kept by the reader).
    bool OpenBytes(std::string bytes);

    const TPackageInfo& Info() const { return m_info; }
    const std::vector<TPackageEntry>& Entries() const { return m_entries; }
    const TPackageFailure& Failure() const { return m_failure; }

    // Reads one entry whole, within the per-entry limit and the running total.
    bool ReadEntry(const TPackageEntry& entry, std::string& bytes);
    // Writes every entry under its bare name into `folder`, which must exist and be empty.
    bool ExtractAll(const std::string& folder);

private:
    bool checkEntries();
    bool readDescriptor();
    bool fail(TPackageProblem problem, const std::string& subject = {}, const std::string& detail = {});
    template <class Sink> bool readInto(const TPackageEntry& entry, Sink&& sink);

    std::string m_bytes;
    zip* m_zip = nullptr;
    TPackageInfo m_info;
    std::vector<TPackageEntry> m_entries;
    TPackageFailure m_failure;
    uint64_t m_totalRead = 0;
};
