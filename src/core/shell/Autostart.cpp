// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shell/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/shell/FileUtil.h"
#include "core/shell/TextCodec.h"

std::string AutostartFilePath() {
    // The file name is fixed, so switching autostart on twice rewrites the same entry.
    return (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/autostart/questrel.desktop"))
        .toStdString();
}

std::string AutostartExecLine(const std::string& executable) {
    // Inside the double quotes of an argument: \ " ` $ take a backslash; then the string value
    // itself escapes every backslash once more, and % is doubled to stay out of field codes.
    std::string quoted = "\"";
    // First pass: e.g. /opt/a"b becomes "/opt/a\"b" with its surrounding quotes.
    for (char c : executable) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string line;
    // Second pass over the quoted text: that same example becomes "/opt/a\\"b", and 50% becomes
    // 50%%.
    for (char c : quoted) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '%')
            line += "%%";
        else
            line += c;
    }
    return line;
}

bool SetAutostart(bool on, const std::string& executable, std::string* error) {
    const QString path = QString::fromStdString(AutostartFilePath());
    // Stores the message only when `error` is given, and always yields false.
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!on) {
        // Switching off when no file is present counts as success.
        if (QFile::exists(path) && !QFile::remove(path))
            return fail("The file " + path.toStdString() + " could not be removed");
        return true;
    }
    // A line break would end the Exec key and start a new line of the entry.
    if (executable.find_first_of("\r\n") != std::string::npos)
        return fail("The program's path holds a line break and cannot be started at log-in");
    // Creates the autostart folder when it is missing.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail("The folder of " + path.toStdString() + " could not be created");
    const std::string text =
        "[Desktop Entry]\nType=Application\nName=Questrel\nExec=" + AutostartExecLine(executable) +
        "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    std::string why;
    // The entry is replaced as a whole, so a failed write leaves any previous entry as it was.
    if (!WriteFileAtomic(QStringToBytes(path), text, &why))
        return fail("The file " + path.toStdString() + " could not be written: " + why);
    return true;
}
