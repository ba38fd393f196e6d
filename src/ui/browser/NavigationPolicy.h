// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which addresses a browser tab may go to. Tabs show links of records and pages from strangers,
// so they refuse addresses that would run script or read the user's files: javascript:, vbscript:
// and data: always, and file: unless the program itself opened that file (a local record).

#include <QUrl>

// True when a tab may go to `url`; `openedByProgram` is the file the program itself asked for.
bool MayNavigate(const QUrl& url, const QUrl& openedByProgram);
