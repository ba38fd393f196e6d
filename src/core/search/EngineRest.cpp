// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/EngineRest.h"

#include <QJsonObject>
#include <algorithm>

#include "core/shell/AppPaths.h"
#include "core/shell/StateFile.h"

// Clamping treats zero or less as a first block (1 hour) and keeps four or more repeats at 24
// hours; two repeats give 6 hours.
int RestHours(int repeats) {
    static constexpr int kHours[] = {1, 6, 24};
    return kHours[std::clamp(repeats, 1, 3) - 1];
}

// Both times are compared as local dates; the reason is added in parentheses only when it is
// non-empty.
std::string RestingLine(const TEngineRestEntry& entry, const QDateTime& now) {
    const QDateTime until = entry.Until.toLocalTime();
    const QString format = until.date() == now.toLocalTime().date() ? QStringLiteral("HH:mm")
                                                                    : QStringLiteral("yyyy-MM-dd HH:mm");
    return "resting until " + until.toString(format).toStdString() +
           (entry.Reason.empty() ? std::string() : " (" + entry.Reason + ")");
}

// A bot check takes precedence over any status. Every other status gives an empty reason, which
// means no rest.
std::string RestReason(bool botCheck, int httpStatus) {
    if (botCheck)
        return "bot check";
    if (httpStatus == 429 || httpStatus == 403)
        return "HTTP " + std::to_string(httpStatus);
    return {};
}

std::string TEngineRest::DefaultPath() {
    return StatePath() + "EngineRest.json";
}

// Entries with neither a valid time nor a positive repeat count are dropped; negative repeats
// clamp to zero.
bool TEngineRest::Load(std::string* note) {
    m_entries.clear();
    QJsonObject engines;
    if (!ReadEngineObjects(m_path, engines, note))
        return false;
    for (auto it = engines.begin(); it != engines.end(); ++it) {
        const QJsonObject e = it.value().toObject();
        TEngineRestEntry entry;
        entry.Until = QDateTime::fromString(e.value(QStringLiteral("until")).toString(), Qt::ISODate);
        entry.Repeats = std::max(0, e.value(QStringLiteral("repeats")).toInt());
        entry.Reason = e.value(QStringLiteral("reason")).toString().toStdString();
        if (entry.Until.isValid() || entry.Repeats > 0)
            m_entries[it.key().toStdString()] = entry;
    }
    return true;
}

bool TEngineRest::Save(std::string* error) const {
    QJsonObject engines;
    for (const auto& [name, entry] : m_entries) {
        QJsonObject e;
        e.insert(QStringLiteral("until"), entry.Until.toUTC().toString(Qt::ISODateWithMs));
        e.insert(QStringLiteral("repeats"), entry.Repeats);
        e.insert(QStringLiteral("reason"), QString::fromStdString(entry.Reason));
        engines.insert(QString::fromStdString(name), e);
    }
    return WriteEngineObjects(m_path, engines, error);
}

// Rests only while `now` is strictly before Until; from Until on, the engine is asked again.
const TEngineRestEntry* TEngineRest::Resting(const std::string& engine, const QDateTime& now) const {
    const auto it = m_entries.find(engine);
    return it != m_entries.end() && it->second.Until.isValid() && now < it->second.Until ? &it->second
                                                                                         : nullptr;
}

// Repeats stops at 99. Each block counts from `now` and replaces the earlier Until: a third block
// at 10:00 UTC rests until 10:00 the next day.
const TEngineRestEntry& TEngineRest::Blocked(const std::string& engine, const std::string& reason,
                                             const QDateTime& now) {
    TEngineRestEntry& entry = m_entries[engine];
    entry.Repeats = std::min(entry.Repeats + 1, 99);
    entry.Reason = reason;
    entry.Until = now.toUTC().addSecs(static_cast<qint64>(RestHours(entry.Repeats)) * 3600);
    return entry;
}

// Erasing the entry resets Repeats, so the next block rests only 1 hour.
void TEngineRest::Succeeded(const std::string& engine) {
    m_entries.erase(engine);
}

// Repeats is kept and Until becomes `now`, so Resting returns null from then on.
bool TEngineRest::Wake(const std::string& engine, const QDateTime& now) {
    const auto it = m_entries.find(engine);
    if (it == m_entries.end() || !Resting(engine, now))
        return false;
    it->second.Until = now.toUTC();
    return true;
}
