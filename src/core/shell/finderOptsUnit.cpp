#include "core/shell/finderOptsUnit.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <type_traits>

#include "core/engines/CryptUnit.h"
#include "core/shell/LogUnit.h"
#include "core/shell/SecretBox.h"

namespace {
bool parseInt(const QString& text, int64_t& out) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    out = v;
    return true;
}

QString storedText(const QVariant& v) {
    // A hand-edited value with commas comes back from the INI reader as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}
} // namespace

TFinderOpts::TFinderOpts() : DataFileKey(kDefaultDataFileKey) {}

std::string TFinderOpts::DefaultSettingsPath() {
    return (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/Tarnwell/Questrel.conf"))
        .toStdString();
}

bool TFinderOpts::Load(const std::string& path) {
    const QString file = QString::fromStdString(path.empty() ? DefaultSettingsPath() : path);
    QSettings s(file, QSettings::IniFormat);
    VisitProperties(*this, [&](const char* name, auto& field) {
        const QString key = QLatin1String(name);
        if (!s.contains(key))
            return;
        const QString text = storedText(s.value(key));
        using T = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<T, std::string>) {
            field = text.toStdString();
        } else if constexpr (std::is_same_v<T, bool>) {
            int64_t v;
            if (parseInt(text, v))
                field = v != 0;
            else if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                field = true;
            else if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                field = false;
        } else {
            int64_t v;
            if (parseInt(text, v))
                field = static_cast<T>(v);
        }
    });
    std::string clear;
    UnprotectSecret(ProxyPassword, clear);
    ProxyPassword = clear;
    return s.status() == QSettings::NoError;
}

bool TFinderOpts::Save(const std::string& path, std::string* error) const {
    const QString file = QString::fromStdString(path.empty() ? DefaultSettingsPath() : path);
    // Without a usable key the password would be written empty: keep the old file instead.
    TFinderOpts copy = *this;
    std::string why;
    if (!ProtectSecret(ProxyPassword, copy.ProxyPassword, &why)) {
        why = "The settings were not saved: " + why;
        PostLogNotice('T', why); // the window saves at its close and shows no message then
        if (error)
            *error = why;
        return false;
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    // QSettings writes through a temporary file renamed over the old one.
    QSettings s(file, QSettings::IniFormat);
    VisitProperties(copy, [&](const char* name, auto& field) {
        const QString key = QLatin1String(name);
        using T = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<T, std::string>)
            s.setValue(key, QString::fromStdString(field));
        else if constexpr (std::is_same_v<T, bool>)
            s.setValue(key, field ? QStringLiteral("1") : QStringLiteral("0"));
        else
            s.setValue(key, QString::number(static_cast<int64_t>(field)));
    });
    s.sync();
    if (s.status() != QSettings::NoError) {
        if (error)
            *error = "The settings file " + file.toStdString() + " could not be written";
        return false;
    }
    return true;
}
