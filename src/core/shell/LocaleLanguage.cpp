// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shell/LocaleLanguage.h"

#include <QString>

QString LocaleLanguageCode(const QString& lcAll, const QString& lcMessages, const QString& lang) {
    // The first one set wins, even when it names a language there is no file for.
    QString locale = !lcAll.isEmpty() ? lcAll : !lcMessages.isEmpty() ? lcMessages : lang;
    // language[_territory][.codeset][@modifier]
    for (const QChar end : {QLatin1Char('.'), QLatin1Char('@'), QLatin1Char('_'), QLatin1Char('-')}) {
        const qsizetype at = locale.indexOf(end);
        if (at >= 0)
            locale.truncate(at);
    }
    locale = locale.trimmed().toLower();
    if (locale == QLatin1String("c") || locale == QLatin1String("posix"))
        return {};
    return locale;
}

QString EnvironmentLanguageCode() {
    return LocaleLanguageCode(qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_MESSAGES"),
                              qEnvironmentVariable("LANG"));
}
