// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Day numbers (days since 1899-12-30, the fraction being the time of day) and Qt dates.

#include <QDateTime>
#include <string>

double DayNumberFromDateTime(const QDateTime& dt);
double DayNumberFromDate(const QDate& d);
QDateTime DateTimeFromDayNumber(double day);
// Whole days: today's date at midnight.
double TodayDayNumber();
// The locale's short date format.
std::string ShortDateText(double day);
