// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/ErrorTexts.h"

#include <QDir>

#include "core/shell/TextCodec.h"
#include "ui/shell/LangUnit.h"

// Each error kind maps to its text in the interface language. System passes the stored Value bytes
// through as the system's own wording. FileTooLarge and LineTooLong put Value into their formatted
// text. None gives an empty string.
QString ErrorReasonText(const TErrorDetail& error) {
    switch (error.Kind) {
    case TErrorKind::None:
        return {};
    case TErrorKind::System: // the system's own words: no kind of ours fits
        return BytesToQString(error.Value);
    case TErrorKind::NotWebLink:
        return LangText(2510);
    case TErrorKind::NotFound:
        return LangText(2511);
    case TErrorKind::AccessDenied:
        return LangText(2512);
    case TErrorKind::IsFolder:
        return LangText(2513);
    case TErrorKind::NotRegularFile:
        return LangText(2514);
    case TErrorKind::FileTooLarge:
        return LangFormat(2515, {BytesToQString(error.Value)});
    case TErrorKind::DiskFull:
        return LangText(2516);
    case TErrorKind::ReadOnlyDisk:
        return LangText(2517);
    case TErrorKind::NoTempFile:
        return LangText(2518);
    case TErrorKind::BadEngineFile:
        return LangText(2519);
    case TErrorKind::BadCategoryFile:
        return LangText(2520);
    case TErrorKind::EngineNotWritten:
        return LangText(2521);
    case TErrorKind::CategoryNotWritten:
        return LangText(2522);
    case TErrorKind::GrewWhileRead:
        return LangText(2523);
    case TErrorKind::Unreadable:
        return LangText(2525);
    case TErrorKind::NotBookmarksFile:
        return LangText(2526);
    case TErrorKind::LineTooLong:
        return LangFormat(2527, {BytesToQString(error.Value)});
    case TErrorKind::NotAFolderThere:
        return LangText(2528);
    case TErrorKind::FolderNotMade:
        return LangText(2529);
    }
    // Reached only for a kind value outside the listed cases; like System, it then shows the raw
    // Value text.
    return BytesToQString(error.Value);
}

QString ErrorDetailText(const TErrorDetail& error) {
    // The subject is shown with the platform's separators, so on Windows "C:/data/x.txt" appears
    // as "C:\data\x.txt".
    const QString subject = QDir::toNativeSeparators(BytesToQString(error.Subject));
    // Without a subject only the reason is returned; otherwise subject and reason are combined by
    // the formatted text.
    if (subject.isEmpty())
        return ErrorReasonText(error);
    return LangFormat(2524, {subject, ErrorReasonText(error)});
}
