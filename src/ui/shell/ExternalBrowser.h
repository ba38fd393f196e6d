// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's external web browser: the desktop's default application for a file type,
// started with the URL as one argument (never through a shell command line).

#include <QString>
#include <QStringList>

// The desktop's default program for files of the extension (without dot), as a program
// path; empty when the desktop names none. "htm" and "html" ask for the web browser.
QString FindBrowserCommand(const QString& extension);

// Whether the desktop names a default application for the MIME type or URL scheme
// ("x-scheme-handler/mailto").
bool HasDefaultApplication(const QString& mimeType);

// Program and arguments (field codes removed) of the default application of the
// extension; false when there is none.
bool FindBrowserLaunch(const QString& extension, QString& program, QStringList& arguments);

// Whether a URL may be handed to an outside program: an absolute web, ftp, file or mail
// address that cannot be taken for a command-line option.
bool IsSafeExternalUrl(const QString& url);

// Starts the desktop's default browser with the URL as its one extra argument. False when
// the desktop names no browser, the URL is refused or the browser could not be started.
bool StartDefaultBrowser(const QString& url);

// Shows the URL in the external browser: the default browser started with the URL as
// its one extra argument, else the desktop's own URL opener. False when the URL is
// refused or nothing could be started.
bool OpenURLExternal(const QString& url);

// Splits a desktop file's Exec value into arguments (quoting rules of the desktop entry
// format) and drops the field codes (%u, %U, %f, ...).
QStringList SplitDesktopExec(const QString& exec);
