// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shell/DateUtil.h"

#include <QLocale>
#include <cmath>

static const QDate kEpoch(1899, 12, 30);

double DayNumberFromDate(const QDate& d) {
    return static_cast<double>(kEpoch.daysTo(d));
}

double DayNumberFromDateTime(const QDateTime& dt) {
    const double days = DayNumberFromDate(dt.date());
    const double fraction = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction counts away from zero, as day numbers do.
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime DateTimeFromDayNumber(double day) {
    if (!std::isfinite(day) || std::fabs(day) > 3.0e6)
        return QDateTime(kEpoch, QTime(0, 0));
    const double whole = std::trunc(day);
    const double fraction = std::fabs(day - whole);
    QDate d = kEpoch.addDays(static_cast<qint64>(whole));
    QTime t = QTime(0, 0).addMSecs(static_cast<int>(std::llround(fraction * 86400000.0) % 86400000));
    return QDateTime(d, t);
}

double TodayDayNumber() {
    return DayNumberFromDate(QDate::currentDate());
}

std::string ShortDateText(double day) {
    // The default locale: the interface language's where the windows set it, else the system's.
    return QLocale().toString(DateTimeFromDayNumber(day).date(), QLocale::ShortFormat).toStdString();
}
