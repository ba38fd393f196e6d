// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/browser/NavigationPolicy.h"

// A tab may go to any address except a script or data scheme, and a file only when it is the exact
// file the program opened for this load.
bool MayNavigate(const QUrl& url, const QUrl& openedByProgram) {
    // The scheme is lowered first, so "JavaScript:" or "FILE:" meet the same checks as their
    // lower-case spelling.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("javascript") || scheme == QLatin1String("vbscript") ||
        scheme == QLatin1String("data"))
        return false;
    if (scheme == QLatin1String("file"))
        return url == openedByProgram;
    return true;
}
