// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/search/SearchLogText.h"

#include <QRegularExpression>

#include "core/search/SearchRun.h"
#include "ui/search/EngineTexts.h"
#include "ui/shell/LangUnit.h"

namespace {
// The state an engine's end line names ("ok", "no-results", ...), as the windows say it.
QString StatusWord(const QString& name) {
    using S = TEngineReport::TState;
    // Each known state is turned into its name with EngineStatusName and compared with the
    // captured word; the first state whose name matches gives the translated text.
    for (S state : {S::Ok, S::Error, S::Blocked, S::Cancelled, S::NeedsBrowser, S::NoResults, S::Empty,
                    S::LayoutChanged, S::Resting})
        if (name == QLatin1String(EngineStatusName(state)))
            return EngineStatusText(state);
    // A word that no listed state names is shown as written, untranslated.
    return name;
}

// The parts after an engine's end line figures: its message, the cut by the result limit, a rest.
QString EndLineRest(const QString& rest) {
    // The parts are split at ", " and each is appended with its own leading ", ", except the
    // result-limit part, which adds a numbered text with no separator. Example: "timeout, cut
    // short by the result limit" gives ", " + EngineText("timeout") followed by LangText(2056).
    QString out;
    for (const QString& part : rest.split(QStringLiteral(", "))) {
        if (part == QLatin1String("cut short by the result limit"))
            out += LangText(2056);
        else
            out += QStringLiteral(", ") + EngineText(part.toStdString());
    }
    return out;
}

// Example: "Foo : ok, 12 results, 340 ms, timeout" captures "Foo", "ok", "12", "340" and ",
// timeout". Any other message returns false so that the caller tries the next form.
bool EngineEndLine(const QString& message, QString& shown) {
    static const QRegularExpression line(
        QStringLiteral("^(.*) : ([a-z-]+), ([0-9]+) results, ([0-9]+) ms(, .*)?$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = line.match(message);
    if (!m.hasMatch())
        return false;
    shown = LangFormat(2702, {m.captured(1), StatusWord(m.captured(2)), m.captured(3).toLongLong(),
                              m.captured(4).toLongLong()});
    // Capture 5 includes its leading ", ", so a length over 2 means text follows it; mid(2) drops
    // the separator before EndLineRest splits the rest.
    if (m.capturedLength(5) > 2)
        shown += EndLineRest(m.captured(5).mid(2));
    return true;
}

// Example: "10 good, 2 bad links, 1 links locations changed, 3 links not checked; cancelled, 4
// links left" gives the three figures, then the not-checked and the left counts as two more
// numbered texts. An absent optional group has length 0 and adds nothing.
bool ValidationLine(const QString& message, QString& shown) {
    static const QRegularExpression line(
        QStringLiteral("^([0-9]+) good, ([0-9]+) bad links, ([0-9]+) links locations changed"
                       "(?:, ([0-9]+) links not checked)?(?:; cancelled, ([0-9]+) links left)?$"));
    const QRegularExpressionMatch m = line.match(message);
    if (!m.hasMatch())
        return false;
    shown = LangFormat(2703,
                       {m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).toLongLong()});
    if (m.capturedLength(4) > 0)
        shown += LangFormat(2704, {m.captured(4).toLongLong()});
    if (m.capturedLength(5) > 0)
        shown += LangFormat(2705, {m.captured(5).toLongLong()});
    return true;
}

// "<engine>:<status>" and "<engine> : <status or error>": the engine's main URL holds colons of
// its own, so each colon is tried until what follows is a known text.
bool PanelLine(const QString& message, QString& shown) {
    static const QString completed = QStringLiteral(" : download completed");
    // A completion line is recognised by its suffix alone, so the engine part before it is kept as
    // it is, whatever colons it holds.
    if (message.endsWith(completed)) {
        shown = message.chopped(completed.size()) + QStringLiteral(" : ") + LangText(2701);
        return true;
    }
    // Colons are tried from the left. The first colon whose tail EngineText changes wins, so a
    // colon inside a URL is passed over when its tail is not a known text.
    for (qsizetype colon = message.indexOf(QLatin1Char(':')); colon >= 0;
         colon = message.indexOf(QLatin1Char(':'), colon + 1)) {
        // Only " : " counts as the spaced form, which skips two characters; any other colon skips
        // one. mid() rather than at() keeps a colon at the very end from reading past the string.
        const bool spaced = colon > 0 && message.at(colon - 1) == QLatin1Char(' ') &&
                            message.mid(colon + 1, 1) == QStringLiteral(" ");
        const QString tail = message.mid(colon + (spaced ? 2 : 1));
        const QString translated = EngineText(tail.toStdString());
        // EngineText gives back an unknown text unchanged, and that is taken as no match for this
        // colon.
        if (translated != tail) {
            shown = message.left(colon + (spaced ? 2 : 1)) + translated;
            return true;
        }
    }
    // No colon was followed by a known text, so the caller keeps the message untranslated.
    return false;
}
} // namespace

QString SearchLogMessage(const QString& message) {
    static const QRegularExpression loading(QStringLiteral("^Loading info for \\[(.*)\\] (.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    // The loading form is tried first, then the end-line, validation and panel forms in that
    // order; the first form that matches gives the shown text.
    if (const QRegularExpressionMatch m = loading.match(message); m.hasMatch())
        return LangFormat(2700, {m.captured(1), m.captured(2)});
    QString shown;
    if (EngineEndLine(message, shown) || ValidationLine(message, shown) || PanelLine(message, shown))
        return shown;
    return message;
}

QString SearchLogLine(const QString& line) {
    // The first ": " ends the date-and-time prefix, which is kept as it is. A line without that
    // pair is returned unchanged.
    const qsizetype at = line.indexOf(QStringLiteral(": "));
    if (at < 0)
        return line;
    return line.left(at + 2) + SearchLogMessage(line.mid(at + 2));
}
