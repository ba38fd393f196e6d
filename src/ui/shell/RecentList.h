// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A most-recently-used list (recent sessions, recent categories), stored in the settings
// group "Recent" as one value per list.

#include <QString>
#include <QStringList>

class QSettings;

class TRecentList {
public:
    TRecentList(QString name, int capacity) : m_name(std::move(name)), m_capacity(capacity) {}

    // Puts the entry first; an entry already present (letter case ignored) moves up.
    void Add(const QString& entry);
    void Remove(const QString& entry);
    void Clear() { m_items.clear(); }
    const QStringList& Items() const { return m_items; }
    bool IsEmpty() const { return m_items.isEmpty(); }

    // `settings` is positioned at the file; the list lives under Recent/<name>.
    void Load(QSettings& settings);
    void Save(QSettings& settings) const;

private:
    QString m_name;
    int m_capacity;
    QStringList m_items;
};
