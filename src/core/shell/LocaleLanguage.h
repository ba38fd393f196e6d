// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The language the locale settings of the environment ask for, as the C library reads them:
// LC_ALL when set, else LC_MESSAGES, else LANG ("ru_RU.UTF-8" asks for "ru").

#include <QString>

// The language code of the first variable that is set; empty for "C", "POSIX" or none.
QString LocaleLanguageCode(const QString& lcAll, const QString& lcMessages, const QString& lang);
// The same from this process's environment.
QString EnvironmentLanguageCode();
