// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/RecentList.h"

#include <QSettings>

// Example with capacity 3: [A, B, C] plus "b" gives [b, A, C], because the old "B" is removed
// first; then adding "D" gives [D, b, A] after the trim.
void TRecentList::Add(const QString& entry) {
    if (entry.isEmpty())
        return;
    Remove(entry);
    m_items.prepend(entry);
    while (m_items.size() > m_capacity)
        m_items.removeLast();
}

// Walking backwards keeps removeAt from skipping the item after a match, so every case-insensitive
// duplicate goes.
void TRecentList::Remove(const QString& entry) {
    for (qsizetype i = m_items.size() - 1; i >= 0; --i)
        if (m_items[i].compare(entry, Qt::CaseInsensitive) == 0)
            m_items.removeAt(i);
}

void TRecentList::Load(QSettings& settings) {
    settings.beginGroup(QStringLiteral("Recent"));
    // An absent array gives 0, so the list is emptied; more stored items than the capacity are
    // ignored and empty ones skipped.
    const int count = settings.beginReadArray(m_name);
    m_items.clear();
    for (int i = 0; i < count && i < m_capacity; ++i) {
        settings.setArrayIndex(i);
        const QString item = settings.value(QStringLiteral("Item")).toString();
        if (!item.isEmpty())
            m_items << item;
    }
    settings.endArray();
    settings.endGroup();
}

void TRecentList::Save(QSettings& settings) const {
    settings.beginGroup(QStringLiteral("Recent"));
    // Removing the old array first keeps a longer earlier list from leaving stale items behind the
    // new size.
    settings.remove(m_name);
    settings.beginWriteArray(m_name, int(m_items.size()));
    for (int i = 0; i < m_items.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("Item"), m_items[i]);
    }
    settings.endArray();
    settings.endGroup();
}
