// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts and conventions that follow the interface language beyond the numbered texts.

#include <QLocale>
#include <QString>
#include <cstdint>

// The locale that dates and numbers follow while `name` is the interface language.
QLocale LocaleForLanguage(const QString& name);

// A size as the windows show it: FormatSize, its "N/A" in the interface language.
QString LangSizeText(int32_t bytes);

// The viewer's text when no record is shown.
QString NoRecordsHtml();
