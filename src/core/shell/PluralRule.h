// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plural forms of a language, chosen by a rule written in its language file the way gettext
// catalogues write theirs: a C expression of n giving the index of the form.
//   English  n != 1
//   Russian  n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2
// The expression knows n, whole numbers, ( ), ?:, ||, &&, ==, !=, <, <=, >, >=, +, -, *, / and %.

#include <QString>
#include <QStringList>
#include <memory>

class TPluralRule {
public:
    // English's rule: one form for 1, the other for every other number.
    TPluralRule();
    ~TPluralRule();
    TPluralRule(const TPluralRule& other);
    TPluralRule& operator=(const TPluralRule& other);

    // False (and the rule unchanged) when `expression` is not a rule.
    bool Parse(const QString& expression);
    // The form for n: 0 for the first, never negative.
    int Form(long long n) const;
    // The form of `forms` ("%d file|%d files") for n; the last form when the text has fewer.
    QString Pick(const QString& forms, long long n) const;

    struct TNode;

private:
    std::shared_ptr<const TNode> m_root;
};

// The text's plural forms, separated by "|".
QStringList PluralForms(const QString& text);
