// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shell/StateFile.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>

#include "core/shell/FileUtil.h"

namespace {
// Far above any real state file, far below a memory hazard.
constexpr int64_t kMaxStateFileBytes = 16 * 1024 * 1024;

// The new name adds local time to the second (yyyyMMdd-HHmmss). Any file already under that name
// is removed first so the rename can take its place.
void SetAside(const std::string& path, const std::string& why, std::string* note) {
    const QString from = QString::fromStdString(path);
    const QString to = from + QStringLiteral(".damaged-") +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QFile::remove(to);
    const bool moved = QFile::rename(from, to);
    if (note)
        *note = path + " is damaged (" + why + "): " +
                (moved ? "set aside as " + to.toStdString() : std::string("it could not be set aside")) +
                "; starting afresh";
}
} // namespace

bool ReadStateFile(const std::string& path, QJsonObject& object, std::string* note) {
    // Emptied first, so every return leaves either an empty object or the parsed one.
    object = QJsonObject();
    if (!QFile::exists(QString::fromStdString(path)))
        return true;
    std::string bytes, error;
    // Files over 16 MiB fail here the same way as unreadable ones and are set aside.
    if (!ReadWholeFile(path, bytes, &error, kMaxStateFileBytes)) {
        SetAside(path, error, note);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &parseError);
    // Valid JSON that is not an object, such as an array, is set aside too.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        SetAside(path,
                 parseError.error != QJsonParseError::NoError ? parseError.errorString().toStdString()
                                                              : std::string("not a JSON object"),
                 note);
        return false;
    }
    object = document.object();
    return true;
}

bool ReadEngineObjects(const std::string& path, QJsonObject& engines, std::string* note) {
    QJsonObject root;
    const bool read = ReadStateFile(path, root, note);
    // Read even when ReadStateFile failed: root is then empty, so engines is empty. A missing or
    // non-object "engines" also gives an empty object.
    engines = root.value(QStringLiteral("engines")).toObject();
    return read;
}

bool WriteEngineObjects(const std::string& path, const QJsonObject& engines, std::string* error) {
    QJsonObject root;
    // Root is built fresh, so any other top-level keys in the old file are not written back.
    root.insert(QStringLiteral("format"), 1);
    root.insert(QStringLiteral("engines"), engines);
    return WriteStateFile(path, root, error);
}

bool WriteStateFile(const std::string& path, const QJsonObject& object, std::string* error) {
    // Written as indented JSON through WriteFileAtomic, with its error passed on.
    return WriteFileAtomic(path, QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString(), error);
}
