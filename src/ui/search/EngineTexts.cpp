// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/search/EngineTexts.h"

#include <QRegularExpression>

#include "core/search/BotCheck.h"
#include "core/search/EngineHealth.h"
#include "core/search/EngineRest.h"
#include "core/shell/TextCodec.h"
#include "ui/shell/LangUnit.h"

// Translates the English texts of search runs into the interface language. KnownEngineTexts pairs
// each English text with its interface text number. Patterns builds, once, an anchored regular
// expression for each plural form of every text containing %s or %d. Translate tries the table in
// order: fixed texts must match exactly, varying ones match a pattern, and each captured part is
// translated once more as a fixed text. EngineStatusText and RunFinishLine pick interface texts
// for a state or an outcome, AllEnginesFailedText lists each engine's reason, and EngineStanding
// decides whether an engine rests, fails or is normal.
const std::vector<TKnownEngineText>& KnownEngineTexts() {
    static const std::vector<TKnownEngineText> texts = {
        {2020, "Loading engine information ..."},
        {2021, "Loading, please wait  ..."},
        {2022, "Engine initialization..."},
        {2023, "Start downloading results page (%s)"},
        {2024, "unknown size"},
        {2025, "Downloading: %s of %s done "},
        {2026, "%d result was found|%d results were found"},
        {2027, "Completed. %d result was found|Completed. %d results were found"},
        {2028, "Connecting.."},
        {2029, "Analyzer started.."},
        {2030, "HTTP thread closed."},
        {2031, "Engine file not found or corrupted."},
        {2032, "Unable to connect!"},
        {2033, "Connection timeout!"},
        {2034, "General timeout!"},
        {2035, "No answer within %d s"},
        {2036, "Cancelled"},
        {2037, "Stopped before the engine finished"},
        {2038, "Failed : %s"},
        {2039, kBotCheckMessage},
        {2040, "Transfer too slow"},
        {2041, "Page larger than %s"},
        {2200, kNeedsBrowserMessage},
        {2201, kNoResultsMessage},
        {2210, kEmptyPageMessage},
        {2212, kLayoutChangedMessage},
        {2300, "resting until %s (%s)"},
    };
    return texts;
}

namespace {
// The pattern of a known text: its fixed parts literally, %s as any text, %d as a number.
QRegularExpression PatternOf(const QString& format) {
    // Escaping makes every literal character safe, including %, so the two replacements below find
    // "\%s" and "\%d". "Downloading: %s of %s done " thus gives two captures.
    QString pattern = QRegularExpression::escape(format);
    pattern.replace(QStringLiteral("\\%s"), QStringLiteral("(.*)"));
    pattern.replace(QStringLiteral("\\%d"), QStringLiteral("(-?[0-9]+)"));
    // Anchored so the whole text must match, not a part of it; DotMatchesEverythingOption lets a
    // %s capture span line breaks.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::DotMatchesEverythingOption);
}

struct TPattern {
    const TKnownEngineText* known;
    QRegularExpression pattern; // invalid for texts without varying parts
};

const std::vector<TPattern>& Patterns() {
    // Built on first use and kept for the program's life; the `known` pointers point into the
    // static vector of KnownEngineTexts, which never changes.
    static const std::vector<TPattern> patterns = [] {
        std::vector<TPattern> out;
        for (const TKnownEngineText& known : KnownEngineTexts()) {
            // Known texts are UTF-8 ("page layout changed \u2014 read by structure"); a counting
            // text gives a pattern for each of its English plural forms.
            for (const QString& format : PluralForms(QString::fromUtf8(known.english)))
                out.push_back(
                    {&known, format.contains(QLatin1Char('%')) ? PatternOf(format) : QRegularExpression()});
        }
        return out;
    }();
    return patterns;
}

// The count a counting text's form is chosen by: its first number.
long long countOf(const QRegularExpressionMatch& match) {
    // For "7 results were found" the first capture "7" parses and gives 7; when no capture is a
    // number, the count is 0.
    for (int i = 1; i <= match.lastCapturedIndex(); ++i) {
        bool ok = false;
        const long long n = match.captured(i).toLongLong(&ok);
        if (ok)
            return n;
    }
    return 0;
}

// A reason phrase after "Failed : " is the server's and stays; an argument that is a known text
// ("unknown size") is translated, one level deep.
QString Translate(const QString& text, bool inner) {
    for (const TPattern& p : Patterns()) {
        // Texts without % have a default-constructed expression whose pattern is empty; they are
        // compared whole instead of matched.
        if (p.pattern.pattern().isEmpty()) {
            if (text == QString::fromUtf8(p.known->english))
                return LangText(p.known->number);
            continue;
        }
        // Inner calls skip varying texts, so recursion stops after one level: in "Downloading:
        // unknown size of 5 MB done " the part "unknown size" is translated and "5 MB" stays.
        if (inner)
            continue;
        const QRegularExpressionMatch match = p.pattern.match(text);
        if (!match.hasMatch())
            continue;
        QVariantList args;
        for (int i = 1; i <= match.lastCapturedIndex(); ++i)
            args << Translate(match.captured(i), true);
        // A counting text picks its form by the first number captured, so "7 results were found"
        // gives LangPlural with count 7 and the args translated.
        if (QString::fromUtf8(p.known->english).contains(QLatin1Char('|')))
            return LangPlural(p.known->number, countOf(match), args);
        return FormatText(LangText(p.known->number), args);
    }
    // A text matching no known text is returned unchanged.
    return text;
}
} // namespace

QString EngineText(const std::string& english) {
    return Translate(BytesToQString(english), false);
}

QString EngineStatusText(TEngineReport::TState state) {
    switch (state) {
    case TEngineReport::TState::Ok:
        return LangText(2010);
    case TEngineReport::TState::Blocked:
        return LangText(2012);
    case TEngineReport::TState::Cancelled:
        return LangText(2013);
    case TEngineReport::TState::Error:
        return LangText(2011);
    case TEngineReport::TState::NeedsBrowser:
        return LangText(2202);
    case TEngineReport::TState::NoResults:
        return LangText(2203);
    case TEngineReport::TState::Empty:
        return LangText(2211);
    case TEngineReport::TState::LayoutChanged:
        return LangText(2213);
    case TEngineReport::TState::Resting:
        return LangText(2302);
    default:
        // States without an interface text show their plain name from EngineStatusName.
        return QString::fromLatin1(EngineStatusName(state));
    }
}

QString RunFinishLine(const TSearchOutcome& outcome) {
    // A stopped run takes this line even when engines failed; the failure line is used only for
    // runs that were not stopped.
    if (outcome.Stopped)
        return LangPlural(2002, outcome.Results, {outcome.Results});
    if (outcome.Failed > 0)
        return LangPlural(2003, outcome.Results, {outcome.Results, outcome.Failed, outcome.Engines});
    return LangPlural(2001, outcome.Results, {outcome.Results});
}

QString AllEnginesFailedText(const std::vector<TEngineReport>& reports) {
    // Only Engines and Succeeded of this outcome are used here.
    const TSearchOutcome outcome = SearchOutcome(reports, 0, 0, false);
    QStringList lines;
    for (const TEngineReport& r : reports)
        lines << LangFormat(2005, {BytesToQString(EngineShownName(r)), EngineText(r.Message)});
    // The first line counts the failed engines as all engines minus those that succeeded: 4
    // engines with 1 success give 3 of 4.
    return LangFormat(2004, {outcome.Engines - outcome.Succeeded, outcome.Engines}) + QStringLiteral("\n") +
           lines.join(QStringLiteral("\n"));
}

TEngineStanding EngineStanding(const std::string& engine, const TEngineRest& rest,
                               const TEngineHealth& health, const QDateTime& now, QString* text) {
    // Resting is checked before failing, so a resting engine never reports Failing even if its
    // figures say so.
    if (const TEngineRestEntry* resting = rest.Resting(engine, now)) {
        if (text)
            *text = LangFormat(2300, {QLocale().toString(resting->Until.toLocalTime(), QLocale::ShortFormat),
                                      BytesToQString(resting->Reason)});
        return TEngineStanding::Resting;
    }
    if (health.FiguresOf(engine, now).Failing) {
        if (text)
            *text = LangText(2301);
        return TEngineStanding::Failing;
    }
    if (text)
        text->clear();
    return TEngineStanding::Normal;
}
