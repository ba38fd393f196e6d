// SPDX-License-Identifier: GPL-3.0-or-later
// The settings object: defaults, stored values, the protected proxy password.

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"
#include "core/shell/LogUnit.h"
#include "core/shell/SecretBox.h"
#include "core/shell/finderOptsUnit.h"

// Loading from a path that does not exist leaves every checked field at its built-in default; the
// data file key is checked only for its length of 42, not for its content.
TEST(Settings, EmptyStoreGivesTheTableDefaults) {
    TempDir dir;
    TFinderOpts o;
    // none.conf is never created in the fresh TempDir, so Load finds no stored keys at all.
    o.Load(dir.file("none.conf"));
    EXPECT_EQ(o.MaxResults, 50);
    EXPECT_EQ(o.HTMLFontSize, 10);
    EXPECT_EQ(o.ResultsPerEngine, 10);
    EXPECT_EQ(o.TimeOutTime, 180);
    EXPECT_EQ(o.ProxyPort, "80");
    EXPECT_EQ(o.Country, "Russian\\");
    EXPECT_EQ(o.HTMLALinkColor, 16711680u);
    EXPECT_EQ(o.HTMLBackgroundKeywordColor, 65535u);
    EXPECT_EQ(o.LocSearchMasks, "*.txt *.htm *.html *.diz");
    EXPECT_EQ(o.DefAuthURL, "http://");
    EXPECT_EQ(o.SpellLanguage, 1049);
    EXPECT_EQ(o.ViewFThreadsBy, 2);
    EXPECT_EQ(o.LogFileSize, 30);
    EXPECT_TRUE(o.OpenLast);
    EXPECT_TRUE(o.OrEnabled);
    EXPECT_FALSE(o.UseProxy);
    EXPECT_EQ(o.DataFileKey.size(), 42u);
}

TEST(Settings, StoredTextsLoadAndBadNumbersKeepTheCurrentValue) {
    TempDir dir;
    const std::string path = dir.file("q.conf");
    {
        // The QSettings object lives in its own block so that its destructor writes the INI file
        // to disk before Load reads it.
        QSettings s(QString::fromStdString(path), QSettings::IniFormat);
        s.setValue(QStringLiteral("MaxResults"), QStringLiteral("10"));
        // "ten" does not parse as a number, so Load must leave TimeOutTime at the 33 set below
        // rather than reset it to the default of 180.
        s.setValue(QStringLiteral("TimeOutTime"), QStringLiteral("ten"));
        s.setValue(QStringLiteral("UseGlobalCategorySet"), QStringLiteral("1"));
        s.setValue(QStringLiteral("OpenLast"), QStringLiteral("0"));
        // A value that contains a comma must come back as the same single string and not be split
        // into a list.
        s.setValue(QStringLiteral("HTMLFontName"), QStringLiteral("DejaVu Sans, bold"));
        s.setValue(QStringLiteral("HTMLBgColor"), QStringLiteral("255"));
    }
    TFinderOpts o;
    // This is set before Load so that the test can tell a kept value from a default.
    o.TimeOutTime = 33;
    o.Load(path);
    EXPECT_EQ(o.MaxResults, 10);
    EXPECT_EQ(o.TimeOutTime, 33);
    EXPECT_TRUE(o.UseGlobalCategorySet);
    EXPECT_FALSE(o.OpenLast);
    EXPECT_EQ(o.HTMLFontName, "DejaVu Sans, bold");
    EXPECT_EQ(o.HTMLBgColor, 255u);
}

// Each case stores a few keys and checks whether Load turns DesktopColors on. With no colours
// stored, or with the three colours of the second case, it follows the desktop. A lone HTMLBgColor
// of 13434828 or HTMLVLinkColor of 26112 keeps it off. An explicit DesktopColors key decides
// whatever colours are stored beside it.
TEST(Settings, AnOlderFileKeepsItsChosenColoursAndDefaultsFollowTheDesktop) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> stored;
        bool desktop;
    };
    const Case cases[] = {
        {{}, true},
        {{{"HTMLBgColor", "16777215"}, {"HTMLTextColor", "0"}, {"HTMLVLinkColor", "255"}}, true},
        {{{"HTMLBgColor", "13434828"}}, false}, // a scheme's background from before
        {{{"HTMLVLinkColor", "26112"}}, false}, // only the score bars' colour
        {{{"HTMLBgColor", "13434828"}, {"DesktopColors", "1"}}, true},
        {{{"DesktopColors", "0"}}, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("q.conf");
        {
            QSettings s(QString::fromStdString(path), QSettings::IniFormat);
            // Every case stores an empty Proxy key, so even the case with nothing else stored
            // loads from a file that exists.
            s.setValue(QStringLiteral("Proxy"), QString());
            for (const auto& [name, value] : c.stored)
                s.setValue(QLatin1String(name), QLatin1String(value));
        }
        TFinderOpts o;
        o.Load(path);
        // The message names the first stored key, so a failing case can be told apart from the
        // others.
        EXPECT_EQ(o.DesktopColors, c.desktop) << (c.stored.empty() ? "" : c.stored.front().first);
    }
}

// Each visited property gets a value that differs from its default in a way that fits its type.
// Strings carry their index, a backslash and two non-ASCII bytes, bools are flipped, and numbers
// become 1000 plus their index. Each field is then compared after a Save and a Load.
TEST(Settings, EveryPropertySurvivesSaveAndLoad) {
    TempDir dir;
    const std::string path = dir.file("q.conf");
    TFinderOpts o;
    int i = 0;
    VisitProperties(o, [&](const char*, auto& field) {
        using T = std::decay_t<decltype(field)>;
        ++i;
        // std::decay_t strips the reference from decltype(field), so these branches test the bare
        // field type.
        if constexpr (std::is_same_v<T, std::string>)
            field = "value " + std::to_string(i) + " \\ \xd0\xb9";
        else if constexpr (std::is_same_v<T, bool>)
            field = !field;
        else
            field = static_cast<T>(1000 + i);
    });
    // Clamping before the Save makes the expected values the clamped ones, so fields with a narrow
    // range still compare equal after Load applies its own limits.
    o.ClampToRanges(); // a few of them have narrow ranges
    ASSERT_TRUE(o.Save(path));
    TFinderOpts back;
    back.Load(path);
    // The nested walk pairs the fields of o and back by name, for example MaxResults with
    // MaxResults. The if constexpr instantiates the comparison only where both fields have the
    // same type.
    VisitProperties(o, [&](const char* name, auto& field) {
        VisitProperties(back, [&](const char* other, auto& otherField) {
            if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::decay_t<decltype(otherField)>>) {
                if (std::string(name) == other) {
                    EXPECT_EQ(field, otherField) << name;
                }
            }
        });
    });
}

TEST(Settings, ProxyPasswordIsNeverStoredInClear) {
    TempDir dir;
    const std::string path = dir.file("q.conf");
    TFinderOpts o;
    o.ProxyUserName = "alice";
    o.ProxyPassword = "s3cret-Pa55";
    ASSERT_TRUE(o.Save(path));
    const std::string file = ReadFileBytes(path);
    // The clear password must appear nowhere in the raw bytes of the file, while the protected
    // prefix must appear.
    EXPECT_EQ(file.find("s3cret-Pa55"), std::string::npos);
    EXPECT_NE(file.find(kProtectedPrefix), std::string::npos);
    TFinderOpts back;
    back.Load(path);
    // Load reverses the protection, so the round trip gives back the exact text.
    EXPECT_EQ(back.ProxyPassword, "s3cret-Pa55");

    // The key lives outside the settings file, readable by the user only.
    struct stat st {};
    ASSERT_EQ(stat(DefaultSecretKeyPath().c_str(), &st), 0);
    // The mask 0777 keeps only the permission bits, so 0600 means read and write for the owner and
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A password found in clear is accepted and protected at the next save.
    {
        QSettings s(QString::fromStdString(path), QSettings::IniFormat);
        // Writing the key directly replaces the protected form with a clear one, as a hand-edited
        // or older file would hold it.
        s.setValue(QStringLiteral("ProxyPassword"), QStringLiteral("plain-old"));
    }
    TFinderOpts legacy;
    legacy.Load(path);
    EXPECT_EQ(legacy.ProxyPassword, "plain-old");
    // Saving the object that loaded the clear value writes the password back in protected form, so
    // the clear text is gone from the file.
    ASSERT_TRUE(legacy.Save(path));
    EXPECT_EQ(ReadFileBytes(path).find("plain-old"), std::string::npos);

    // A protected value that was tampered with gives no password rather than garbage.
    std::string clear = "x";
    // UnprotectSecret must return false and also empty its output argument, which starts as "x" so
    // that the clearing can be seen.
    EXPECT_FALSE(
        UnprotectSecret(std::string(kProtectedPrefix) + "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", clear));
    EXPECT_EQ(clear, "");
}

TEST(Settings, SaveReplacesTheFileAtomically) {
    TempDir dir;
    const std::string path = dir.file("q.conf");
    TFinderOpts o;
    ASSERT_TRUE(o.Save(path));
    struct stat first {};
    ASSERT_EQ(stat(path.c_str(), &first), 0);
    o.MaxResults = 77;
    ASSERT_TRUE(o.Save(path));
    struct stat second {};
    ASSERT_EQ(stat(path.c_str(), &second), 0);
    // A different inode after the second Save shows that the path now names a new file, not the
    // old one rewritten in place.
    EXPECT_NE(first.st_ino, second.st_ino);
}

TEST(Settings, ADamagedKeyRefusesToSaveAndALostKeyIsNoted) {
    TempDir dir;
    const std::string path = dir.file("q.conf");
    const QString key = QString::fromStdString(DefaultSecretKeyPath());
    TFinderOpts o;
    o.ProxyPassword = "s3cret-Pa55";
    o.MaxResults = 11;
    // This first Save with a good key gives the baseline bytes that the refused save further down
    // must leave untouched.
    ASSERT_TRUE(o.Save(path));
    const std::string saved = ReadFileBytes(path);

    // A key file readable by others is taken back to its owner when it is used, and the log hears of it.
    ASSERT_TRUE(QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Loading with the key readable by group and others still decrypts the password, and
    // afterwards the key's mode is back to 0600.
    TFinderOpts shared;
    shared.Load(path);
    EXPECT_EQ(shared.ProxyPassword, "s3cret-Pa55");
    struct stat st {};
    ASSERT_EQ(stat(DefaultSecretKeyPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A damaged key: the save is refused, says why, and the old file stays as it was.
    const std::string goodKey = ReadFileBytes(DefaultSecretKeyPath());
    // Ten bytes replace the key. Save must then fail, give a reason that contains "damaged", and
    // leave the settings file byte for byte as saved.
    WriteFileBytes(DefaultSecretKeyPath(), "ten bytes!");
    o.MaxResults = 22;
    std::string error;
    EXPECT_FALSE(o.Save(path, &error));
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    EXPECT_EQ(ReadFileBytes(path), saved);

    // Loading with it gives no password, and one notice for the log, not one per load.
    TFinderOpts lost;
    // Loading twice checks that the failed decryption is noted once, not once per Load.
    lost.Load(path);
    lost.Load(path);
    EXPECT_EQ(lost.ProxyPassword, "");
    TempDir logDir;
    // The notice from the loads above is expected in this new log after its first write. It must
    // appear exactly once and without any part of the password.
    TLogFile log(logDir.file("questrel.log"));
    ASSERT_TRUE(log.Write('T', "Loging started"));
    const std::string text = ReadFileBytes(logDir.file("questrel.log"));
    const size_t notice = text.find("could not be decrypted");
    EXPECT_NE(notice, std::string::npos) << text;
    EXPECT_EQ(text.find("could not be decrypted", notice + 1), std::string::npos) << text;
    EXPECT_EQ(text.find("s3cret"), std::string::npos);

    // With the original key bytes written back, Save succeeds again.
    WriteFileBytes(DefaultSecretKeyPath(), goodKey);
    EXPECT_TRUE(o.Save(path, &error)) << error;
}

// Reads the raw stored ProxyPassword value straight from the INI file, bypassing TFinderOpts, so
// the protected form itself can be compared.
std::string StoredPassword(const std::string& path) {
    return QSettings(QString::fromStdString(path), QSettings::IniFormat)
        .value(QStringLiteral("ProxyPassword"))
        .toString()
        .toStdString();
}

TEST(Settings, APasswordThatCannotBeDecryptedIsKeptUntilANewOneIsTyped) {
    TempDir dir;
    const std::string path = dir.file("q.conf");
    TFinderOpts o;
    o.ProxyPassword = "s3cret-Pa55";
    ASSERT_TRUE(o.Save(path));
    const std::string stored = StoredPassword(path);
    ASSERT_NE(stored, "");
    const std::string goodKey = ReadFileBytes(DefaultSecretKeyPath());

    // The key lost: the next start and save keep the stored form, so that restoring the key
    // brings the password back.
    ASSERT_EQ(std::remove(DefaultSecretKeyPath().c_str()), 0);
    TFinderOpts lost;
    lost.Load(path);
    EXPECT_EQ(lost.ProxyPassword, "");
    lost.MaxResults = 33;
    std::string error;
    ASSERT_TRUE(lost.Save(path, &error)) << error;
    // A Save after the failed decryption writes the stored protected form back unchanged, while
    // the MaxResults change to 33 still reaches the file.
    EXPECT_EQ(StoredPassword(path), stored);
    WriteFileBytes(DefaultSecretKeyPath(), goodKey);
    TFinderOpts restored;
    restored.Load(path);
    // With the original key bytes back, a fresh Load decrypts the form that was kept.
    EXPECT_EQ(restored.ProxyPassword, "s3cret-Pa55");
    EXPECT_EQ(restored.MaxResults, 33);

    // A new password typed by the user replaces it.
    ASSERT_EQ(std::remove(DefaultSecretKeyPath().c_str()), 0);
    TFinderOpts retyped;
    retyped.Load(path);
    retyped.ProxyPassword = "n3w-one";
    ASSERT_TRUE(retyped.Save(path, &error)) << error;
    EXPECT_NE(StoredPassword(path), stored);
    TFinderOpts back;
    back.Load(path);
    EXPECT_EQ(back.ProxyPassword, "n3w-one");
}

// Each case stores one key alone and checks the number that loads. A number out of range snaps to
// the nearer bound: MaxConnects 0 becomes 1 and 10000 becomes 16, and TimeOutTime 99999999999
// becomes 900 even though it is beyond the range of int. A colour that does not parse or is out of
// range gives a fixed value, here 16777215, 0 or 255.
TEST(Settings, HandEditedValuesAreClampedAndBadColoursFallBack) {
    struct Case {
        const char* name;
        const char* stored;
        int64_t expected;
    };
    const Case cases[] = {
        {"MaxConnects", "0", 1},
        {"MaxConnects", "10000", 16},
        {"MaxConnects", "8", 8},
        {"TimeOutTime", "-5", 15},
        {"TimeOutTime", "99999999999", 900},
        {"ValidTimeOutTime", "0", 1},
        {"ReadTime", "11", 10},
        {"Priority", "-1", 0},
        {"Priority", "6", 5},
        {"HTMLFontSize", "0", 1},
        {"HTMLFontSize", "61", 60},
        {"HTMLBgColor", "blue", 16777215},
        {"HTMLTextColor", "-1", 0},
        {"HTMLKeywordColor", "16777216", 255},
        {"HTMLLinkColor", "65280", 65280},
    };
    TempDir dir;
    const std::string path = dir.file("q.conf");
    {
        QSettings s(QString::fromStdString(path), QSettings::IniFormat);
        for (const Case& c : cases) {
            // clear and sync turn the file into one that holds only this case's key, so earlier
            // cases do not carry over into later ones.
            s.clear();
            s.setValue(QLatin1String(c.name), QLatin1String(c.stored));
            s.sync();
            TFinderOpts o;
            o.HTMLTextColor = 0x123456; // a bad colour gives the default, not the value before
            o.Load(path);
            // got starts at -1, below every expected value, so a name that VisitProperties never
            // reaches shows up as a mismatch.
            int64_t got = -1;
            VisitProperties(o, [&](const char* name, auto& field) {
                // A string cannot be cast to int64_t, so if constexpr keeps the cast away from
                // string fields.
                if constexpr (!std::is_same_v<std::decay_t<decltype(field)>, std::string>)
                    if (std::string(name) == c.name)
                        got = static_cast<int64_t>(field);
            });
            EXPECT_EQ(got, c.expected) << c.name << "=" << c.stored;
        }
    }
    // Each change is told to the log with the value found.
    TempDir logDir;
    // The loads above leave one notice per changed value, giving the value found, the range and
    // the value used; an in-range value such as MaxConnects 8 gives none.
    TLogFile log(logDir.file("questrel.log"));
    ASSERT_TRUE(log.Write('T', "Loging started"));
    const std::string text = ReadFileBytes(logDir.file("questrel.log"));
    EXPECT_NE(text.find("MaxConnects 10000 is outside 1 to 16; 16 is used"), std::string::npos) << text;
    EXPECT_NE(text.find("HTMLBgColor is not a colour"), std::string::npos) << text;
    EXPECT_EQ(text.find("MaxConnects 8"), std::string::npos) << text;
}
