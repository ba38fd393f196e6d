// SPDX-License-Identifier: GPL-3.0-or-later
// Plural rules as the language files write them, and the language the locale variables ask for.

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "TestPaths.h"
#include "core/shell/LocaleLanguage.h"
#include "core/shell/PluralRule.h"

namespace {
// The Plural line of a shipped language file.
TPluralRule ShippedRule(const char* language) {
    // The language file is read from the source tree at data/lng/<language>.lng.
    QFile f(TestPaths::SourceDir() + QStringLiteral("/data/lng/") + QLatin1String(language) +
            QStringLiteral(".lng"));
    // EXPECT rather than ASSERT: a missing file gives empty text, no matching line and a failed
    // Parse, each reported, and the rule stays the default.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << language;
    const QString text = QString::fromUtf8(f.readAll());
    // MultilineOption makes ^ and $ match at each line, so the first line that starts with
    // "Plural=" is taken; trimming also drops a trailing \r.
    const QRegularExpressionMatch line =
        QRegularExpression(QStringLiteral("^Plural=(.*)$"), QRegularExpression::MultilineOption).match(text);
    EXPECT_TRUE(line.hasMatch()) << language << " has no Plural line";
    TPluralRule rule;
    EXPECT_TRUE(rule.Parse(line.captured(1).trimmed())) << language;
    return rule;
}
} // namespace

TEST(PluralRule, ShippedRulesPickTheFormsOfTheirLanguage) {
    const TPluralRule english = ShippedRule("English");
    const TPluralRule russian = ShippedRule("Russian");
    const QString englishForms = QStringLiteral("%d file|%d files");
    const QString russianForms = QString::fromUtf8("%d файл|%d файла|%d файлов");
    struct TCase {
        long long n;
        int englishForm, russianForm;
    } cases[] = {{0, 1, 2},  {1, 0, 0},  {2, 1, 1},   {5, 1, 2},   {11, 1, 2},   {21, 1, 0},
                 {22, 1, 1}, {25, 1, 2}, {111, 1, 2}, {101, 1, 0}, {1004, 1, 1}, {12, 1, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(english.Form(c.n), c.englishForm);
        EXPECT_EQ(russian.Form(c.n), c.russianForm);
        EXPECT_EQ(english.Pick(englishForms, c.n), PluralForms(englishForms)[c.englishForm]);
        EXPECT_EQ(russian.Pick(russianForms, c.n), PluralForms(russianForms)[c.russianForm]);
    }
    // A text with fewer forms than the rule gives takes its last one.
    EXPECT_EQ(russian.Pick(QStringLiteral("one|other"), 5), QStringLiteral("other"));
    // A text with one form gives that form for any count.
    EXPECT_EQ(russian.Pick(QStringLiteral("only"), 5), QStringLiteral("only"));
}

TEST(PluralRule, WhatIsNotARuleLeavesTheRuleAsItWas) {
    TPluralRule rule; // English's until a rule parses
    // Empty, unfinished, unbalanced and unknown expressions fail, and so does a parenthesis
    // nesting the parser refuses.
    for (const char* bad :
         {"", "n ?", "n ? 1", "(n", "n == ", "x", "n = 1", "1 2", "n %% 2",
          "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((n))))))))))))))))))))"
          "))))))))))))))))))))))))))))))))))))))))))))))))"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(rule.Parse(QLatin1String(bad)));
        // After each refusal the rule still gives English forms: 0 for one, 1 for two.
        EXPECT_EQ(rule.Form(1), 0);
        EXPECT_EQ(rule.Form(2), 1);
    }
    // Sound rules that would fault in C end in a form all the same.
    for (const char* odd : {"n / 0", "n % 0", "n * 999999999 * 999999999 * 999999999", "-n", "!n ? 0 : 1"}) {
        SCOPED_TRACE(odd);
        // Division or remainder by zero, overflowing products and negative counts still parse, and
        // Form must return a non-negative index for 7 and for -7.
        ASSERT_TRUE(rule.Parse(QLatin1String(odd)));
        EXPECT_GE(rule.Form(7), 0);
        EXPECT_GE(rule.Form(-7), 0);
    }
    // A four-form rule that replaces the odd ones above: 0 gives 3, 1 gives 0, 2 gives 1, 3 and 10
    // give 2, and 11 gives 3.
    ASSERT_TRUE(rule.Parse(QStringLiteral("n==1 ? 0 : n==2 ? 1 : n<=10 && n>=3 ? 2 : 3")));
    const int forms[] = {3, 0, 1, 2, 2, 3};
    const long long counts[] = {0, 1, 2, 3, 10, 11};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rule.Form(counts[i]), forms[i]) << counts[i];
}

TEST(LocaleLanguage, TheFirstVariableSetNamesTheLanguage) {
    struct TCase {
        const char *lcAll, *lcMessages, *lang, *code;
    } cases[] = {
        {"", "", "ru_RU.UTF-8", "ru"},
        {"", "", "ru", "ru"},
        {"", "", "sr_RS@latin", "sr"},
        {"", "ru_RU.UTF-8", "en_US.UTF-8", "ru"},
        {"en_GB.UTF-8", "ru_RU.UTF-8", "ru_RU.UTF-8", "en"},
        {"de_DE.UTF-8", "", "ru_RU.UTF-8", "de"}, // LC_ALL wins even without a file for it
        {"", "", "C.UTF-8", ""},
        {"POSIX", "", "ru_RU.UTF-8", ""},
        {"", "", "", ""},
    };
    // The first non-empty of LC_ALL, LC_MESSAGES and LANG decides; the code is the part before
    // "_", "." or "@", and C or POSIX give no code.
    for (const TCase& c : cases)
        EXPECT_EQ(
            LocaleLanguageCode(QLatin1String(c.lcAll), QLatin1String(c.lcMessages), QLatin1String(c.lang)),
            QLatin1String(c.code))
            << c.lcAll << "|" << c.lcMessages << "|" << c.lang;
}
