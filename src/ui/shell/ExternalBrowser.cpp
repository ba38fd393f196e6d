// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/ExternalBrowser.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

namespace {
// Reads the value of `key` in section `section` of an INI-like desktop file.
QString desktopValue(const QString& path, const QString& section, const QString& key) {
    // Returns empty when the file cannot be opened, or when the section or key is absent. Lines
    // are trimmed, and a bracketed line switches the current section. The first match wins:
    // "[Desktop Entry]" followed by "Exec = app %u" gives "app %u". A line starting with "=" (eq
    // is 0) never matches.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    QString current;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2);
            continue;
        }
        if (current != section)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

QStringList configDirs() {
    // The user's writable directory comes first; removeDuplicates keeps first occurrences, so it
    // stays ahead of the system directories.
    QStringList dirs{QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)};
    dirs += QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    dirs.removeDuplicates();
    return dirs;
}

// The mimeapps.list files in the order the desktop's rules give them.
QStringList mimeAppsLists() {
    // Lowercased and split on colons: "ubuntu:GNOME" gives ubuntu and gnome. Each directory then
    // contributes ubuntu-mimeapps.list, gnome-mimeapps.list and mimeapps.list, in that order.
    QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QStringList files;
    auto addIn = [&](const QString& dir) {
        for (const QString& d : desktops)
            files << dir + QLatin1Char('/') + d + QStringLiteral("-mimeapps.list");
        files << dir + QStringLiteral("/mimeapps.list");
    };
    // Configuration directories are searched before application directories, so user settings take
    // precedence.
    for (const QString& dir : configDirs())
        addIn(dir);
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        addIn(dir);
    return files;
}

QString defaultDesktopFileFor(const QString& mimeType) {
    // The first file whose entry names a locatable desktop id wins. Within a semicolon list, ids
    // that cannot be located are skipped in favour of the next one.
    for (const QString& list : mimeAppsLists()) {
        if (!QFileInfo::exists(list))
            continue;
        const QString value = desktopValue(list, QStringLiteral("Default Applications"), mimeType);
        for (const QString& id : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id.trimmed());
            if (!path.isEmpty())
                return path;
        }
    }
    // Desktops without a mimeapps.list entry may still answer through their own tool.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!tool.isEmpty()) {
        QProcess p;
        p.start(tool, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
        // Waits at most three seconds; if xdg-mime hangs or prints nothing, the result is empty.
        if (p.waitForFinished(3000)) {
            const QString id = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
            if (!id.isEmpty())
                return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
        }
    }
    return {};
}

QStringList mimeTypesFor(const QString& extension) {
    const QString ext = extension.toLower();
    // Web pages ask first for the http and https link handlers, then text/html, so the program
    // registered for web links is preferred.
    if (ext == QLatin1String("htm") || ext == QLatin1String("html"))
        return {QStringLiteral("x-scheme-handler/http"), QStringLiteral("x-scheme-handler/https"),
                QStringLiteral("text/html")};
    // A dummy name "x.<ext>" is matched by extension only; an extension the database does not know
    // yields its generic default type.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + ext, QMimeDatabase::MatchExtension);
    return {type.name()};
}
} // namespace

bool HasDefaultApplication(const QString& mimeType) {
    return !defaultDesktopFileFor(mimeType).isEmpty();
}

// Inside double quotes, a backslash takes the next character literally and spaces are kept;
// outside quotes, whitespace ends an argument. `has` records that quotes were seen, so "" still
// yields an empty argument. Example: app "a b" %U splits into app, a b, %U, and %U is then
// dropped.
QStringList SplitDesktopExec(const QString& exec) {
    QStringList args;
    QString current;
    bool inQuotes = false;
    bool has = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                current += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            has = true;
        } else if (c.isSpace()) {
            if (has || !current.isEmpty())
                args << current;
            current.clear();
            has = false;
        } else {
            current += c;
        }
    }
    if (has || !current.isEmpty())
        args << current;
    QStringList out;
    for (const QString& a : args) {
        // A field code stands alone; "%%" is a literal percent sign.
        if (a.size() == 2 && a.at(0) == QLatin1Char('%') && a.at(1) != QLatin1Char('%'))
            continue;
        QString arg = a;
        arg.replace(QStringLiteral("%%"), QStringLiteral("%"));
        out << arg;
    }
    return out;
}

bool FindBrowserLaunch(const QString& extension, QString& program, QStringList& arguments) {
    // MIME types are tried in order. The first one whose desktop file gives a nonempty Exec with a
    // findable program wins.
    for (const QString& mime : mimeTypesFor(extension)) {
        const QString desktopFile = defaultDesktopFileFor(mime);
        if (desktopFile.isEmpty())
            continue;
        QStringList parts = SplitDesktopExec(
            desktopValue(desktopFile, QStringLiteral("Desktop Entry"), QStringLiteral("Exec")));
        if (parts.isEmpty())
            continue;
        QString exe = parts.takeFirst();
        // A bare program name is resolved through the search path; if it is not found, the next
        // MIME type is tried.
        if (!QFileInfo(exe).isAbsolute())
            exe = QStandardPaths::findExecutable(exe);
        if (exe.isEmpty())
            continue;
        program = exe;
        arguments = parts;
        return true;
    }
    return false;
}

QString FindBrowserCommand(const QString& extension) {
    QString program;
    QStringList arguments;
    return FindBrowserLaunch(extension, program, arguments) ? program : QString();
}

bool IsSafeExternalUrl(const QString& url) {
    const QString trimmed = url.trimmed();
    // A leading "-" is refused so that the started program cannot read the URL as an option. Only
    // http, https, ftp, file and mailto are accepted, in any letter case.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('-')))
        return false;
    const QUrl u(trimmed);
    if (!u.isValid())
        return false;
    const QString scheme = u.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("ftp") || scheme == QLatin1String("file") ||
           scheme == QLatin1String("mailto");
}

bool StartDefaultBrowser(const QString& url) {
    if (!IsSafeExternalUrl(url))
        return false;
    QString program;
    QStringList arguments;
    // The trimmed URL is appended after the arguments taken from the Exec line. False when no
    // launch is found or the process fails to start.
    return FindBrowserLaunch(QStringLiteral("htm"), program, arguments) &&
           QProcess::startDetached(program, arguments << url.trimmed());
}

bool OpenURLExternal(const QString& url) {
    if (!IsSafeExternalUrl(url))
        return false;
    // When no default browser is found or it fails to start, the desktop's own opener gets the
    // URL.
    return StartDefaultBrowser(url) || QDesktopServices::openUrl(QUrl(url.trimmed()));
}
