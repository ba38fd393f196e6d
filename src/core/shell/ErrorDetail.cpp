// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shell/ErrorDetail.h"

#include <cerrno>
#include <cstring>

std::string TErrorDetail::Reason() const {
    // A kind that came from a system error keeps the system's words for English readers.
    if (!Value.empty() && Kind != TErrorKind::FileTooLarge && Kind != TErrorKind::LineTooLong)
        return Value;
    switch (Kind) {
    case TErrorKind::None:
        return {};
    case TErrorKind::System:
        // System carries its text only in Value, so an empty Value gives an empty reason.
        return Value;
    case TErrorKind::NotFound:
        return "the file or folder does not exist";
    case TErrorKind::AccessDenied:
        return "access is denied";
    case TErrorKind::IsFolder:
        return "it is a folder, not a file";
    case TErrorKind::NotRegularFile:
        return "it is not a regular file (a device, a pipe or a socket)";
    case TErrorKind::FileTooLarge:
        // E.g. Value "8 MB" gives "the file is larger than 8 MB".
        return "the file is larger than " + Value;
    case TErrorKind::GrewWhileRead:
        return "the file grew while it was read";
    case TErrorKind::DiskFull:
        return "there is no space left on the disk";
    case TErrorKind::ReadOnlyDisk:
        return "the disk is read-only";
    case TErrorKind::NoTempFile:
        return "no temporary file could be made beside it";
    case TErrorKind::BadEngineFile:
        return "not a valid engine file (truncated or corrupt)";
    case TErrorKind::BadCategoryFile:
        return "not a valid category file (truncated or corrupt)";
    case TErrorKind::EngineNotWritten:
        return "the engine could not be written";
    case TErrorKind::CategoryNotWritten:
        return "the category could not be written";
    case TErrorKind::NotWebLink:
        return "not a web link";
    case TErrorKind::Unreadable:
        return "the file cannot be read";
    case TErrorKind::NotBookmarksFile:
        return "not a bookmarks file of this browser";
    case TErrorKind::LineTooLong:
        return "line " + Value + " is longer than 1 MB";
    case TErrorKind::NotAFolderThere:
        return "something other than a folder is there";
    case TErrorKind::FolderNotMade:
        return "the folder cannot be created";
    }
    // Reached only for a value outside the listed enumerators.
    return Value;
}

std::string TErrorDetail::Text() const {
    // An empty Subject gives the reason alone, with no ": " in front.
    return Subject.empty() ? Reason() : Subject + ": " + Reason();
}

bool WithErrorText(bool ok, const TErrorDetail& detail, std::string* error) {
    // Nothing is written on success or without a pointer; `ok` passes through, so a caller can
    // wrap a call and return its result.
    if (!ok && error)
        *error = detail.Text();
    return ok;
}

TErrorDetail SystemErrorDetail(int errorNumber) {
    const auto kind = [errorNumber] {
        // ENOTDIR counts as NotFound, since a non-folder part of the path means the path does not
        // exist as given; ENOSPC and EDQUOT both report DiskFull.
        switch (errorNumber) {
        case ENOENT:
        case ENOTDIR:
            return TErrorKind::NotFound;
        case EACCES:
        case EPERM:
            return TErrorKind::AccessDenied;
        case EISDIR:
            return TErrorKind::IsFolder;
        case ENOSPC:
        case EDQUOT:
            return TErrorKind::DiskFull;
        case EROFS:
            return TErrorKind::ReadOnlyDisk;
        default:
            return TErrorKind::System;
        }
    };
    // Value always gets the strerror text, so Reason returns the system's words for every detail
    // made here, not the fixed sentences.
    return {kind(), std::strerror(errorNumber)};
}
