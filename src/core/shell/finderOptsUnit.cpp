// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shell/finderOptsUnit.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>

#include "core/engines/CryptUnit.h"
#include "core/shell/FileUtil.h"
#include "core/shell/LogUnit.h"
#include "core/shell/SecretBox.h"

namespace {
// Surrounding blanks are ignored. Text toLongLong rejects (empty, letters, decimals) returns false
// and leaves `out` unchanged.
bool parseInt(const QString& text, int64_t& out) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    out = v;
    return true;
}

// A colour is 0x00BBGGRR; anything else (a name, a negative number, alpha bits) is unusable.
bool parseColour(const QString& text, TColor& out) {
    int64_t v;
    // Accepts 0 to 0xFFFFFF only; "16777216" or "-1" is refused.
    if (!parseInt(text, v) || v < 0 || v > 0xFFFFFF)
        return false;
    out = static_cast<TColor>(v);
    return true;
}

// Every value Load reads passes through here, so string, bool and number parsing all see the
// joined text.
QString storedText(const QVariant& v) {
    // A hand-edited value with commas comes back from the INI reader as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}
} // namespace

// Every other default comes from the member initializers.
TFinderOpts::TFinderOpts() : DataFileKey(kDefaultDataFileKey) {}

std::string TFinderOpts::DefaultSettingsPath() {
    return (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/Tarnwell/Questrel.conf"))
        .toStdString();
}

bool TFinderOpts::Load(const std::string& path) {
    const QString file = QString::fromStdString(path.empty() ? DefaultSettingsPath() : path);
    QSettings s(file, QSettings::IniFormat);
    // A freshly built object that supplies fallback colours and the reference for the
    // DesktopColors guess below.
    const TFinderOpts defaults;
    std::vector<std::string> notes;
    VisitProperties(*this, [&](const char* name, auto& field) {
        const QString key = QLatin1String(name);
        // A key absent from the file leaves the field as it is, so Load keeps whatever the object
        // held before.
        if (!s.contains(key))
            return;
        const QString text = storedText(s.value(key));
        using T = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<T, std::string>) {
            field = text.toStdString();
        } else if constexpr (std::is_same_v<T, bool>) {
            // Bools accept any integer (nonzero is true) or "true"/"false" in any case; other text
            // leaves the field unchanged without a note.
            int64_t v;
            if (parseInt(text, v))
                field = v != 0;
            else if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                field = true;
            else if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                field = false;
        } else if constexpr (std::is_same_v<T, TColor>) {
            // An unusable colour takes the default of the same property, found by name in
            // `defaults`, and adds a log note. Other types instead keep their current value.
            if (!parseColour(text, field)) {
                VisitProperties(defaults, [&](const char* other, const auto& value) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, TColor>)
                        if (std::strcmp(other, name) == 0)
                            field = value;
                });
                notes.push_back(std::string("Settings: ") + name +
                                " is not a colour; the default colour is used");
            }
        } else {
            // Numbers are clamped to the int32 range first, so "99999999999" becomes INT32_MAX;
            // ClampToRanges may narrow them further.
            int64_t v;
            if (parseInt(text, v))
                field = static_cast<T>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
        }
    });
    // A file written before the desktop's colours were followed: its colours are the user's
    // choice unless they are the defaults.
    if (!s.contains(QLatin1String("DesktopColors")))
        DesktopColors = HTMLBgColor == defaults.HTMLBgColor && HTMLTextColor == defaults.HTMLTextColor &&
                        HTMLLinkColor == defaults.HTMLLinkColor &&
                        HTMLALinkColor == defaults.HTMLALinkColor &&
                        HTMLVLinkColor == defaults.HTMLVLinkColor;
    // Range notes follow the per-field notes, and all are logged together once parsing is done.
    for (std::string& line : ClampToRanges())
        notes.push_back(std::move(line));
    for (const std::string& line : notes)
        PostLogNotice('T', line);
    std::string clear;
    // When decryption fails, `clear` is "", so ProxyPassword becomes empty while the stored form
    // is kept in UndecryptedProxyPassword for Save. A clear-text value succeeds and comes back
    // unchanged.
    UndecryptedProxyPassword.clear();
    if (!UnprotectSecret(ProxyPassword, clear))
        UndecryptedProxyPassword = ProxyPassword;
    ProxyPassword = clear;
    // The result reflects only QSettings' status; unusable values never make it false.
    return s.status() == QSettings::NoError;
}

std::vector<std::string> TFinderOpts::ClampToRanges() {
    struct Range {
        const char* name;
        int32_t TFinderOpts::*field;
        int32_t low, high;
    };
    // Only these six fields have ranges. For example, TimeOutTime 5 becomes 15, with the line
    // "Settings: TimeOutTime 5 is outside 15 to 900; 15 is used".
    static constexpr Range kRanges[] = {
        {"ReadTime", &TFinderOpts::ReadTime, 1, 10},
        {"Priority", &TFinderOpts::Priority, 0, 5},
        {"MaxConnects", &TFinderOpts::MaxConnects, 1, 16},
        {"TimeOutTime", &TFinderOpts::TimeOutTime, 15, 900},
        {"ValidTimeOutTime", &TFinderOpts::ValidTimeOutTime, 1, 300},
        {"HTMLFontSize", &TFinderOpts::HTMLFontSize, 1, 60},
    };
    std::vector<std::string> lines;
    for (const Range& r : kRanges) {
        // The member pointer lets one table reach each field of this object.
        int32_t& value = this->*r.field;
        const int32_t clamped = std::clamp(value, r.low, r.high);
        if (clamped == value)
            continue;
        lines.push_back(std::string("Settings: ") + r.name + " " + std::to_string(value) + " is outside " +
                        std::to_string(r.low) + " to " + std::to_string(r.high) + "; " +
                        std::to_string(clamped) + " is used");
        value = clamped;
    }
    return lines;
}

bool TFinderOpts::Save(const std::string& path, std::string* error) const {
    const std::string file = path.empty() ? DefaultSettingsPath() : path;
    // Without a usable key the password would be written empty: keep the old file instead.
    TFinderOpts copy = *this;
    std::string why;
    // A password that could not be decrypted and has not been replaced is written back exactly as
    // stored. Once the user enters a password, it is protected in the normal way.
    if (!UndecryptedProxyPassword.empty() && ProxyPassword.empty())
        copy.ProxyPassword = UndecryptedProxyPassword;
    else if (!ProtectSecret(ProxyPassword, copy.ProxyPassword, &why)) {
        why = "The settings were not saved: " + why;
        PostLogNotice('T', why); // the window saves at its close and shows no message then
        if (error)
            *error = why;
        return false;
    }
    // `copy`, not *this, is written, so the file gets the protected password while this object
    // keeps the clear one.
    const bool written = EditIniFile(
        file,
        [&](QSettings& s) {
            // Bools are stored as "1"/"0", which Load's integer path reads back. Colours and int32
            // values go through int64 and are written as decimal.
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
        },
        &why);
    if (!written) {
        why = "The settings file " + file + " could not be written: " + why;
        PostLogNotice('T', why);
        if (error)
            *error = why;
        return false;
    }
    return true;
}
