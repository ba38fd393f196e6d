// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why reading or writing a file failed, as a kind rather than as words: the windows put each kind
// into the interface language, the command line and the log use its English text.

#include <string>
#include <utility>

enum class TErrorKind {
    None,
    System,         // the system's own words, in Value
    NotFound,       // the file or a folder on its path does not exist
    AccessDenied,   // no permission
    IsFolder,       // a folder where a file was expected
    NotRegularFile, // a device, a pipe or a socket
    FileTooLarge,   // larger than the limit in Value ("8 MB")
    GrewWhileRead,  // the file grew while it was read
    DiskFull,
    ReadOnlyDisk,
    NoTempFile,         // no temporary file could be made beside the target
    BadEngineFile,      // not a valid engine file
    BadCategoryFile,    // not a valid category file
    EngineNotWritten,   // the engine record could not be turned into a file
    CategoryNotWritten, // the category could not be turned into a file
    NotWebLink,         // a bookmark whose link is not http, https or ftp
    Unreadable,         // the file exists but cannot be read
    NotBookmarksFile,   // not the bookmarks file the import expects (the reader's words in Value)
    LineTooLong,        // a line longer than the import takes; its number in Value
    NotAFolderThere,    // something other than a folder stands where a folder is to go
    FolderNotMade,      // a folder could not be created
};

struct TErrorDetail {
    TErrorDetail() = default;
    TErrorDetail(TErrorKind kind, std::string value = {}, std::string subject = {})
        : Kind(kind), Value(std::move(value)), Subject(std::move(subject)) {}

    TErrorKind Kind = TErrorKind::None;
    // The system's words (for every kind taken from a system error), the size limit (FileTooLarge).
    std::string Value;
    std::string Subject; // the file or link the detail is about, when it names one

    bool Failed() const { return Kind != TErrorKind::None; }
    // "path: reason", or the reason alone without a subject; in English.
    std::string Text() const;
    // The reason alone, in English.
    std::string Reason() const;
};

// The kind of a system error number (errno); System with the system's words when no kind fits.
TErrorDetail SystemErrorDetail(int errorNumber);

// For callers that take the English text: `ok`, and when it is false, `error` (when given) set
// to the detail's text.
bool WithErrorText(bool ok, const TErrorDetail& detail, std::string* error);
