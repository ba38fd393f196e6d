// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/LangUnit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QToolBar>
#include <QTranslator>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "core/shell/finder_utils.h"
#include "ui/shell/LangTexts.h"

namespace {
// Prefix of the dynamic properties that keep each object's first-seen value, such as
// "_lngOriginal_Caption". TranslateWindow writes them and reads them back to restore texts;
// WindowTexts reads them to report native texts.
const char* const kOriginalPrefix = "_lngOriginal_";
// Separates the items of list-valued properties (combo items, header captions, tab texts), both
// when they are read and when they are written back.
const QChar kListSeparator = QLatin1Char('|');
// Dynamic property on a control whose accessible name nameControlsByHints filled in. It lets that
// name be recomputed after each switch and keeps it out of the translatable properties.
const char* const kNamedByHint = "lngNamedByHint";

QString unescape(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar n = value.at(++i);
        if (n == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (n == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (n == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else
            out += n;
    }
    return out;
}

// True for a top-level window living as a child (a dialog), which translates itself, and for
// `o` inside a frame with a section of its own (a browser frame in the engine editor).
bool translatesItself(const QObject* o, const QObject* window) {
    // A menu is a window in Qt's sense but stays part of the window holding it, so it is not
    // excluded here.
    if (auto* w = qobject_cast<const QWidget*>(o); w && w->isWindow() && !qobject_cast<const QMenu*>(w))
        return true;
    // Walks from `o` up to the window. If `o` or any ancestor carries "lngOwnSection", the object
    // belongs to another section and is left out.
    for (; o && o != window; o = o->parent())
        if (o->property("lngOwnSection").toBool())
            return true;
    return false;
}

// Objects of a window that carry texts: the window itself, its named children and actions.
QList<QObject*> translatableObjects(QWidget* window) {
    // The window itself is listed first so that its caption is handled as a window property.
    // findChildren searches the whole tree, not only direct children.
    QList<QObject*> out{window};
    for (QObject* o : window->findChildren<QObject*>()) {
        // An object without a name has no key a language file could use, and names starting with
        // "qt_" belong to Qt's internal children.
        if (o->objectName().isEmpty() || o->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // Texts the program sets at run time (status lines, version labels) are not the
        // language file's business.
        if (o->property("lngSkip").toBool())
            continue;
        // Another window living as a child, or a frame with a section of its own, translates
        // itself.
        if (translatesItself(o, window))
            continue;
        out.append(o);
    }
    return out;
}

// Example: a combo with items "Any" and "All" gives "Any|All".
QString joinItems(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items.join(kListSeparator);
}

// The properties a language file can set on an object, with their current values.
QMap<QString, QString> readProperties(QObject* o, bool isWindow) {
    // The type checks run in order, so each object gets at most one caption-like property. QAction
    // comes first because actions are not widgets.
    QMap<QString, QString> p;
    if (isWindow) {
        // A window whose caption the program writes (the main window's session name)
        // keeps it across language switches.
        if (!o->property("lngSkipCaption").toBool() && !static_cast<QWidget*>(o)->windowTitle().isEmpty())
            p[QStringLiteral("Caption")] = static_cast<QWidget*>(o)->windowTitle();
        return p;
    }
    if (auto* a = qobject_cast<QAction*>(o)) {
        p[QStringLiteral("Caption")] = a->text();
        // Only a hint of its own: without one Qt shows the caption as the tool tip.
        p[QStringLiteral("Hint")] = a->statusTip();
    } else if (auto* m = qobject_cast<QMenu*>(o)) {
        p[QStringLiteral("Caption")] = m->title();
    } else if (auto* t = qobject_cast<QToolBar*>(o)) {
        p[QStringLiteral("Caption")] = t->windowTitle();
    } else if (auto* l = qobject_cast<QLabel*>(o)) {
        p[QStringLiteral("Caption")] = l->text();
    } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
        if (!b->text().isEmpty())
            p[QStringLiteral("Caption")] = b->text();
    } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
        p[QStringLiteral("Caption")] = g->title();
    } else if (auto* c = qobject_cast<QComboBox*>(o)) {
        // Only a non-editable combo's item list is offered for translation.
        if (!c->isEditable())
            p[QStringLiteral("Items")] = joinItems(c);
    } else if (auto* tree = qobject_cast<QTreeView*>(o); tree && tree->model()) {
        QStringList captions;
        for (int i = 0; i < tree->model()->columnCount(); ++i)
            captions << tree->model()->headerData(i, Qt::Horizontal).toString();
        p[QStringLiteral("Header")] = captions.join(kListSeparator);
    } else if (auto* tb = qobject_cast<QTabBar*>(o)) {
        QStringList tabs;
        for (int i = 0; i < tb->count(); ++i)
            tabs << tb->tabText(i);
        p[QStringLiteral("Tabs")] = tabs.join(kListSeparator);
    }
    // A menu's tool tip is not read. Since an action is not a widget, its status tip stays its
    // only "Hint".
    if (auto* w = qobject_cast<QWidget*>(o); w && !qobject_cast<QMenu*>(o) && !w->toolTip().isEmpty())
        p[QStringLiteral("Hint")] = w->toolTip();
    // What a screen reader says of a control without a label of its own (a view, a viewer); a
    // name taken from the hint follows the hint. Buttons speak by their texts (and Qt names the
    // buttons it makes itself, a tab bar's scroll buttons, in its own translations).
    if (auto* w = qobject_cast<QWidget*>(o);
        w && !qobject_cast<QAbstractButton*>(o) && !w->property(kNamedByHint).toBool()) {
        p[QStringLiteral("AccessibleName")] = w->accessibleName();
        p[QStringLiteral("AccessibleDescription")] = w->accessibleDescription();
    }
    // Empty values are dropped. An object with nothing to show therefore stores no original and
    // has no key in WindowTexts.
    p.removeIf([](const auto& entry) { return entry.value().isEmpty(); });
    return p;
}

void writeProperty(QObject* o, bool isWindow, const QString& prop, const QString& value) {
    // Mirrors readProperties: a window only takes "Caption", and an action's hint sets both its
    // tool tip and its status tip.
    if (isWindow) {
        if (prop == QLatin1String("Caption"))
            static_cast<QWidget*>(o)->setWindowTitle(value);
        return;
    }
    if (prop == QLatin1String("Hint")) {
        if (auto* a = qobject_cast<QAction*>(o)) {
            a->setToolTip(value);
            a->setStatusTip(value);
        } else if (auto* w = qobject_cast<QWidget*>(o)) {
            w->setToolTip(value);
        }
        return;
    }
    if (prop == QLatin1String("Caption")) {
        if (auto* a = qobject_cast<QAction*>(o))
            a->setText(value);
        else if (auto* m = qobject_cast<QMenu*>(o))
            m->setTitle(value);
        else if (auto* t = qobject_cast<QToolBar*>(o))
            t->setWindowTitle(value);
        else if (auto* l = qobject_cast<QLabel*>(o))
            l->setText(value);
        else if (auto* b = qobject_cast<QAbstractButton*>(o))
            b->setText(value);
        else if (auto* g = qobject_cast<QGroupBox*>(o))
            g->setTitle(value);
        return;
    }
    if (auto* w = qobject_cast<QWidget*>(o); w && prop == QLatin1String("AccessibleName")) {
        w->setAccessibleName(value);
        return;
    }
    if (auto* w = qobject_cast<QWidget*>(o); w && prop == QLatin1String("AccessibleDescription")) {
        w->setAccessibleDescription(value);
        return;
    }
    // List values apply item by item up to the shorter of the list and the control's count.
    // Example: "A|B" on a three-item combo sets items 0 and 1 and leaves item 2 as it was; surplus
    // values are ignored.
    const QStringList items = value.split(kListSeparator);
    if (auto* c = qobject_cast<QComboBox*>(o); c && prop == QLatin1String("Items")) {
        for (int i = 0; i < c->count() && i < items.size(); ++i)
            c->setItemText(i, items[i]);
    } else if (auto* tree = qobject_cast<QTreeView*>(o);
               tree && tree->model() && prop == QLatin1String("Header")) {
        for (int i = 0; i < tree->model()->columnCount() && i < items.size(); ++i)
            tree->model()->setHeaderData(i, Qt::Horizontal, items[i]);
    } else if (auto* tb = qobject_cast<QTabBar*>(o); tb && prop == QLatin1String("Tabs")) {
        for (int i = 0; i < tb->count() && i < items.size(); ++i)
            tb->setTabText(i, items[i]);
    }
}

// The text of the label that names `field`, without its mnemonic marks and closing colon.
QString buddyText(QWidget* window, QWidget* field) {
    // Takes the first label whose buddy is `field`. Example: "&Search in:" becomes "Search in".
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() != field)
            continue;
        QString text = label->text();
        // "&(?!&)" removes each ampersand not followed by another one, so a doubled "&&" leaves a
        // single literal "&".
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        // Only one colon at the end of the trimmed text is removed.
        return text.trimmed().remove(QRegularExpression(QStringLiteral(":$")));
    }
    return {};
}

// A control the keyboard reaches with no name, no label and no text of its own is named by its
// label (views do not read it) or its hint, so that a screen reader says what the eye sees.
void nameControlsByHints(QWidget* window) {
    // Runs after every translation, so names taken from labels or hints follow the new language.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->focusPolicy() == Qt::NoFocus)
            continue;
        const bool byHint = w->property(kNamedByHint).toBool();
        // A name the program set itself is left alone; only names this function set earlier are
        // redone.
        if (!w->accessibleName().isEmpty() && !byHint)
            continue;
        // The previous hint-derived name is cleared first. Without this, the accessibility query
        // below would report that old name as the control's own and keep it.
        if (byHint)
            w->setAccessibleName(QString());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
        // Views do not take their label's text by themselves.
        QString name = buddyText(window, w);
        if (name.isEmpty())
            name = w->toolTip();
        // With no label or hint text, or with a name the accessibility interface already finds (a
        // button's text, for instance), the marker is removed and the control stays unnamed by
        // this function.
        if (name.isEmpty() || (accessible && !accessible->text(QAccessible::Name).trimmed().isEmpty())) {
            w->setProperty(kNamedByHint, QVariant());
            continue;
        }
        w->setAccessibleName(name);
        w->setProperty(kNamedByHint, true);
    }
}

// Window keys carry no prefix ("Caption"); other objects' keys start with their name and a dot, as
// in "actNew.Caption".
QString objectKey(QObject* o, bool isWindow) {
    return isWindow ? QString() : o->objectName() + QLatin1Char('.');
}
} // namespace

// Blank lines and lines starting with ';' or '#' are skipped. A key runs up to the first '=', so a
// line with no '=' or starting with '=' is ignored. Key-value lines before any section header are
// dropped, and a repeated key overwrites the earlier value.
TLanguageFile ParseLanguageFile(const QString& text) {
    TLanguageFile f;
    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // `line` is a copy, so removing the carriage return of CRLF files does not touch the split
    // list.
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // Example: "[TMainForm]" sets the section "TMainForm". Every section other than "Language"
        // and "Texts" is taken as a window section.
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            section = trimmed.mid(1, trimmed.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // Only the value is unescaped, and it is not trimmed: "273= No" keeps its leading space.
        // Only the [Language] entries are trimmed below.
        const QString value = unescape(line.mid(eq + 1));
        if (section == QLatin1String("Language")) {
            if (key == QLatin1String("Name"))
                f.Name = value.trimmed();
            else if (key == QLatin1String("DisplayName"))
                f.DisplayName = value.trimmed();
            else if (key == QLatin1String("LegacyCharset"))
                f.LegacyCharset = value.trimmed();
            else if (key == QLatin1String("Plural"))
                f.Plural.Parse(value); // a rule that does not parse leaves English's
        } else if (section == QLatin1String("Texts")) {
            bool ok = false;
            // A key in [Texts] that is not a number is dropped.
            const int n = key.toInt(&ok);
            if (ok)
                f.Texts.insert(n, value);
        } else if (!section.isEmpty()) {
            f.Windows[section].insert(key, value);
        }
    }
    return f;
}

bool LoadLanguageFile(const QString& path, TLanguageFile& out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Any file that opens counts as loaded. fromUtf8 replaces invalid byte sequences instead of
    // failing, and parsing itself cannot fail.
    out = ParseLanguageFile(QString::fromUtf8(file.readAll()));
    return true;
}

TLangManager::TLangManager() = default;
TLangManager::~TLangManager() = default;

TLangManager& TLangManager::instance() {
    static TLangManager manager;
    return manager;
}

// Rescans the folder in file-name order and skips files that cannot be opened. A file without a
// Name is keyed by its file name minus ".lng", so "German.lng" gives "German". Two files declaring
// the same name leave the later one's path. Registered windows are not retranslated here, although
// the current language is reset.
void TLangManager::SetFolder(const QString& folder) {
    m_folder = folder;
    m_files.clear();
    m_displayNames.clear();
    const QDir dir(folder);
    for (const QString& entry : dir.entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name)) {
        TLanguageFile f;
        if (!LoadLanguageFile(dir.filePath(entry), f))
            continue;
        const QString name = f.Name.isEmpty() ? entry.chopped(4) : f.Name;
        m_files.insert(name, dir.filePath(entry));
        m_displayNames.insert(name, f.DisplayName.isEmpty() ? name : f.DisplayName);
        // When the folder has a file for English, its numbered texts and window overrides become
        // the native fallback.
        if (name == NativeLanguage())
            m_native = f;
    }
    // The name is forced to the native one, whatever the file declared.
    m_native.Name = NativeLanguage();
    m_current = m_native;
}

QStringList TLangManager::AvailableLanguages() const {
    // English comes first even when no file exists for it. QMap then supplies the others in
    // case-sensitive key order.
    QStringList names{NativeLanguage()};
    for (auto it = m_files.begin(); it != m_files.end(); ++it)
        if (it.key() != NativeLanguage())
            names << it.key();
    return names;
}

QString TLangManager::DisplayName(const QString& language) const {
    return m_displayNames.value(language, language);
}

// A foreign language's file is read again from disk on every selection. An unknown name or
// unreadable file returns false before anything changes.
bool TLangManager::SelectLanguage(const QString& name) {
    if (name == NativeLanguage()) {
        m_current = m_native;
    } else {
        TLanguageFile f;
        if (!m_files.contains(name) || !LoadLanguageFile(m_files.value(name), f))
            return false;
        // Forcing the name to the key makes CurrentLanguage and CurrentIndex match the entry in
        // AvailableLanguages.
        f.Name = name;
        m_current = f;
    }
    // The default locale changes before windows are retranslated, so dates and numbers that
    // afterTranslation callbacks format already follow the new language.
    QLocale::setDefault(LocaleForLanguage(name));
    loadQtTranslations(LocaleForLanguage(name));
    // Destroyed windows leave null QPointers, which are skipped.
    for (const Registered& r : m_windows) {
        if (!r.window)
            continue;
        TranslateWindow(r.window);
        if (r.afterTranslation)
            r.afterTranslation();
    }
    emit languageChanged();
    return true;
}

// Names are matched against QLocale's English language names, such as "Russian". A name matching
// no language gives the system locale.
QLocale LocaleForLanguage(const QString& name) {
    // The system's own locale while it speaks the language: its region's conventions stay.
    const QLocale system = QLocale::system();
    // Example: under a system locale of German (Austria), choosing "German" keeps the Austrian
    // conventions instead of QLocale(German)'s default region.
    if (QLocale::languageToString(system.language()) == name)
        return system;
    // Tries every QLocale language after C in turn and returns the first whose name matches.
    for (int l = QLocale::C + 1; l <= QLocale::LastLanguage; ++l) {
        const auto language = static_cast<QLocale::Language>(l);
        if (QLocale::languageToString(language) == name)
            return QLocale(language);
    }
    return system;
}

bool TLangManager::SelectLanguageIndex(int index) {
    const QStringList names = AvailableLanguages();
    if (index < 0 || index >= names.size())
        return false;
    return SelectLanguage(names[index]);
}

void TLangManager::loadQtTranslations(const QLocale& locale) {
    // The old translator is removed first, so switching to English, or to a language Qt has no
    // translation for, leaves Qt's built-in English texts.
    if (m_qtTranslator) {
        QCoreApplication::removeTranslator(m_qtTranslator.get());
        m_qtTranslator.reset();
    }
    // Without an application object there is nothing to install a translator into.
    if (locale.language() == QLocale::English || !QCoreApplication::instance())
        return;
    auto translator = std::make_unique<QTranslator>();
    // Looks for a "qtbase" translation matching the locale in Qt's translations folder, joining
    // prefix and locale name with "_". When none is found, the translator is discarded.
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        m_qtTranslator = std::move(translator);
    }
}

// Example: "ru" gives QLocale::Russian, whose name "Russian" is returned when a Russian file is
// available. Unknown codes and "C" give English.
QString TLangManager::LanguageForCode(const QString& code) const {
    // Language files are named by the language's English name, as QLocale names it ("Russian").
    const QLocale::Language wanted = QLocale::codeToLanguage(code);
    if (wanted != QLocale::AnyLanguage && wanted != QLocale::C)
        for (const QString& name : AvailableLanguages())
            if (name == QLocale::languageToString(wanted))
                return name;
    return NativeLanguage();
}

// The form is picked by the rule of the file that supplied the text. An English fallback text is
// therefore split by English's rule even while another language is current.
QString TLangManager::Plural(int number, long long n) const {
    if (auto it = m_current.Texts.constFind(number); it != m_current.Texts.constEnd())
        return m_current.Plural.Pick(it.value(), n);
    if (auto it = m_native.Texts.constFind(number); it != m_native.Texts.constEnd())
        return m_native.Plural.Pick(it.value(), n);
    return QStringLiteral("undefined language string");
}

// The fallback works text by text, so a partial translation shows its own texts mixed with English
// ones.
QString TLangManager::Text(int number) const {
    auto it = m_current.Texts.constFind(number);
    if (it != m_current.Texts.constEnd())
        return it.value();
    it = m_native.Texts.constFind(number);
    if (it != m_native.Texts.constEnd())
        return it.value();
    return QStringLiteral("undefined language string");
}

void TLangManager::RegisterWindow(QWidget* window, std::function<void()> afterTranslation) {
    // Entries of destroyed windows are pruned on each registration. Registering a window twice
    // adds a second entry, which is then translated twice on each switch.
    m_windows.erase(
        std::remove_if(m_windows.begin(), m_windows.end(), [](const Registered& r) { return !r.window; }),
        m_windows.end());
    m_windows.push_back({window, afterTranslation});
    // Translating at once lets a window opened after a switch appear in the current language.
    TranslateWindow(window);
    if (afterTranslation)
        afterTranslation();
}

void TLangManager::TranslateWindow(QWidget* window) {
    // A window with no section gets an empty hash, so its stored originals are written back
    // unchanged.
    const QHash<QString, QString> section = m_current.Windows.value(window->objectName());
    const QHash<QString, QString> nativeSection = m_native.Windows.value(window->objectName());
    for (QObject* o : translatableObjects(window)) {
        const bool isWindow = o == window;
        // The native texts are kept on the object the first time it is translated.
        const QMap<QString, QString> current = readProperties(o, isWindow);
        for (auto it = current.begin(); it != current.end(); ++it) {
            const QByteArray origName = QByteArray(kOriginalPrefix) + it.key().toLatin1();
            if (!o->property(origName.constData()).isValid())
                o->setProperty(origName.constData(), it.value());
        }
        const QString prefix = objectKey(o, isWindow);
        // Iterates the stored originals rather than the values just read. A property that a
        // translation emptied, and that readProperties therefore dropped, is still restored on the
        // next switch.
        for (const QByteArray& dyn : o->dynamicPropertyNames()) {
            if (!dyn.startsWith(kOriginalPrefix))
                continue;
            const QString prop = QString::fromLatin1(dyn.mid(int(strlen(kOriginalPrefix))));
            const QString key = (isWindow ? QString() : prefix) + prop;
            QString value = o->property(dyn.constData()).toString();
            // Precedence runs stored original, then the English file's entry, then the current
            // language's entry. Example: "actNew.Caption" missing from the current file falls back
            // to the English file, else to the built-in text.
            if (auto n = nativeSection.constFind(key); n != nativeSection.constEnd())
                value = n.value();
            if (auto t = section.constFind(key); t != section.constEnd())
                value = t.value();
            writeProperty(o, isWindow, prop, value);
        }
    }
    // Runs after the texts are written, so hint-derived names use the translated hints and label
    // texts.
    nameControlsByHints(window);
}

// Reports the stored original where one exists and the live value otherwise. A window that is
// already translated still lists its native texts.
QMap<QString, QString> TLangManager::WindowTexts(QWidget* window) {
    QMap<QString, QString> out;
    for (QObject* o : translatableObjects(window)) {
        const bool isWindow = o == window;
        const QMap<QString, QString> props = readProperties(o, isWindow);
        for (auto it = props.begin(); it != props.end(); ++it) {
            const QByteArray origName = QByteArray(kOriginalPrefix) + it.key().toLatin1();
            const QVariant orig = o->property(origName.constData());
            out.insert(objectKey(o, isWindow) + it.key(), orig.isValid() ? orig.toString() : it.value());
        }
    }
    return out;
}

namespace {
// Depth-first through nested layouts. A widget without focus is passed over and the search goes on
// with the next item of its layout.
QWidget* firstFocusableWidget(QLayoutItem* item) {
    if (!item)
        return nullptr;
    if (QWidget* w = item->widget())
        return w->focusPolicy() == Qt::NoFocus ? nullptr : w;
    if (QLayout* l = item->layout())
        for (int i = 0; i < l->count(); ++i)
            if (QWidget* w = firstFocusableWidget(l->itemAt(i)))
                return w;
    return nullptr;
}

// The same walk as firstFocusableWidget, returning the first widget that has an object name.
QWidget* firstNamedWidget(QLayoutItem* item) {
    if (!item)
        return nullptr;
    if (QWidget* w = item->widget())
        return w->objectName().isEmpty() ? nullptr : w;
    if (QLayout* l = item->layout())
        for (int i = 0; i < l->count(); ++i)
            if (QWidget* w = firstNamedWidget(l->itemAt(i)))
                return w;
    return nullptr;
}
} // namespace

// A label is renamed only while it has no name, e.g. field "edtQuery" gives "lbl_edtQuery". Its
// buddy is set only if it has none. The buddy is the row's first focusable widget, which can
// differ from the named one.
void NameFormLabels(QFormLayout* form) {
    for (int row = 0; row < form->rowCount(); ++row) {
        QLayoutItem* labelItem = form->itemAt(row, QFormLayout::LabelRole);
        auto* label = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
        QWidget* field = firstNamedWidget(form->itemAt(row, QFormLayout::FieldRole));
        if (label && field && label->objectName().isEmpty())
            label->setObjectName(QStringLiteral("lbl_") + field->objectName());
        // A field in a row of its own (a link with its state icon) is still the label's.
        if (QWidget* focusable = firstFocusableWidget(form->itemAt(row, QFormLayout::FieldRole));
            label && focusable && !label->buddy())
            label->setBuddy(focusable);
    }
}

// Only the Ok and Cancel buttons are renamed; other standard buttons keep their names.
void NameDialogButtons(QDialogButtonBox* buttons) {
    if (QAbstractButton* ok = buttons->button(QDialogButtonBox::Ok))
        ok->setObjectName(QStringLiteral("btnOK"));
    if (QAbstractButton* cancel = buttons->button(QDialogButtonBox::Cancel))
        cancel->setObjectName(QStringLiteral("btnCancel"));
}

QString LangText(int number) {
    return TLangManager::instance().Text(number);
}

// One pass: "%%" gives "%", and "%s" and "%d" both insert the next argument's QVariant text. Any
// other "%" is copied and the next character follows on the next round, as does a "%" at the very
// end. Example: "%d of %s%%" with 3 and "ten" gives "3 of ten%". Surplus arguments are ignored.
QString FormatText(const QString& format, const QVariantList& args) {
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const QChar conversion = format.at(i + 1);
        if (conversion == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
        } else if (conversion == QLatin1Char('s') || conversion == QLatin1Char('d')) {
            if (next < args.size())
                out += args.at(next).toString();
            // The argument index advances even when an argument is missing, so later placeholders
            // still take their own arguments.
            ++next;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QString LangSizeText(int32_t bytes) {
    // A size of zero or less shows numbered text 2064 instead of a formatted size.
    return bytes <= 0 ? LangText(2064) : QString::fromStdString(FormatSize(bytes));
}

QString NoRecordsHtml() {
    // The text is HTML-escaped, so characters like "<" or "&" in a translation show as written
    // inside the markup.
    return QStringLiteral("<BR><CENTER>") + LangText(2065).toHtmlEscaped() + QStringLiteral("</CENTER>");
}
