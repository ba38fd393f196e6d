// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/options/OptionsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstring>

#include "core/shell/Autostart.h"
#include "core/shell/ConnectionPresets.h"
#include "ui/search/Speller.h"
#include "ui/shell/LangUnit.h"

namespace {
constexpr TColor rgb(unsigned r, unsigned g, unsigned b) {
    // Red goes in the low byte, then green, then blue: rgb(0x12, 0x34, 0x56) is 0x563412.
    return r | (g << 8) | (b << 16);
}
constexpr TColor hex(uint32_t rrggbb) {
    // Takes the usual web order: hex(0x669999) is rgb(0x66, 0x99, 0x99), which is 0x999966.
    return rgb(rrggbb >> 16, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF);
}

QColor toQColor(TColor c) {
    // Reverses rgb: the low byte is red.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
TColor fromQColor(const QColor& c) {
    return rgb(c.red(), c.green(), c.blue());
}

// Red, green and blue, two lower-case hexadecimal digits each.
QString hexDigits(TColor c) {
    // The bytes are read low to high, giving web order: 0x563412 gives "123456".
    return QStringLiteral("%1%2%3")
        .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

QSpinBox* spin(QWidget* parent, const char* name, int low, int high) {
    // The range is inclusive; the object name lets the widget be found by name.
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(low, high);
    return box;
}

QCheckBox* check(QWidget* parent, const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QLineEdit* edit(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// Control characters would end the request header line the user agent goes into.
QString withoutControls(QString text) {
    // Removes every character from 0x00 to 0x1F and 0x7F, tabs and line breaks included.
    return text.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
}

// The colour boxes that show the desktop's colours while the settings follow it, with the
// palette role each shows.
struct TDesktopBox {
    const char* Box;
    QPalette::ColorRole Role;
};
// The keyword boxes are not listed, so they always show their stored colours.
constexpr TDesktopBox kDesktopBoxes[] = {
    {"BgColor", QPalette::Base}, {"TextColor", QPalette::Text}, {"LinkColor", QPalette::Link}};

QString installedFont(const QString& wanted) {
    // A case-insensitive match returns the installed spelling; with no match, the application
    // font's family is shown instead.
    const QStringList families = QFontDatabase::families();
    for (const QString& f : families)
        if (f.compare(wanted, Qt::CaseInsensitive) == 0)
            return f;
    return QApplication::font().family();
}
} // namespace

QString ColourPreviewHtml(TColor keywordColour, TColor keywordBackground) {
    // A fixed sample page for the preview; only the word "keywords" takes the keyword colours.
    QString page = QStringLiteral("<A HREF=\"https://www.example.com/\">The main retrieved link</A><HR>"
                                  "The customary text used for a injection of outcomes to looking up.<BR>"
                                  "Just enter keywords and search...");
    // The '#' lets the viewer read the colour; the digits are those the report writes.
    const QString open = QStringLiteral("<FONT COLOR=#%1 STYLE=background:#%2>")
                             .arg(hexDigits(keywordColour), hexDigits(keywordBackground));
    // The capture puts the matched text back as written, in whatever case it had.
    static const QRegularExpression word(QStringLiteral("(keywords)"),
                                         QRegularExpression::CaseInsensitiveOption);
    page.replace(word, open + QStringLiteral("\\1</FONT>"));
    return page;
}

const std::vector<TColourScheme>& ColourSchemes() {
    // Built once on first use. Each name has variations 1 to 3 in that order, which the schemes
    // menu relies on.
    static const std::vector<TColourScheme> schemes = {
        {"White", 1, hex(0xFFFFFF), hex(0x669999), hex(0x00CCCC), hex(0x66FFFF), hex(0x336666)},
        {"White", 2, hex(0xFFFFFF), hex(0x669966), hex(0x009900), hex(0x00FF00), hex(0x336633)},
        {"White", 3, hex(0xFFFFFF), hex(0x666699), hex(0x0000FF), hex(0x9999FF), hex(0x333366)},
        {"Green", 1, hex(0xCCFFCC), hex(0x006666), hex(0x009900), hex(0x00FF00), hex(0x006600)},
        {"Green", 2, hex(0x66CC66), hex(0x003300), hex(0x99FFFF), hex(0x99CCCC), hex(0x006666)},
        {"Green", 3, hex(0x99CCCC), hex(0x003366), hex(0xFFFFFF), hex(0x666699), hex(0x669966)},
        {"Blue", 1, hex(0x003399), hex(0xFFCCFF), hex(0x00FFFF), hex(0x99CCCC), hex(0x33CCCC)},
        {"Blue", 2, hex(0xCCCCFF), hex(0x330066), hex(0x6600FF), hex(0x0000FF), hex(0x9999CC)},
        {"Blue", 3, hex(0x6666CC), hex(0x00FFFF), hex(0x99FFFF), hex(0xCCFFFF), hex(0x99CCCC)},
        {"Sky blue", 1, hex(0x66FFFF), hex(0x666633), hex(0xFF0000), hex(0x990099), hex(0xCCCC33)},
        {"Sky blue", 2, hex(0xCCFFFF), hex(0x990066), hex(0x9933FF), hex(0x3333CC), hex(0x669966)},
        {"Sky blue", 3, hex(0x99CCFF), hex(0x003366), hex(0x0066CC), hex(0x0033FF), hex(0x666666)},
        {"Purple", 1, hex(0xCC00CC), hex(0xFFFFFF), hex(0x00FFFF), hex(0x0000FF), hex(0x33CCCC)},
        {"Purple", 2, hex(0xFF9999), hex(0x003333), hex(0xFFFFFF), hex(0xFF6666), hex(0xFFFFCC)},
        {"Purple", 3, hex(0x993399), hex(0x66FFFF), hex(0x0099FF), hex(0xFF00FF), hex(0x669999)},
        {"Orange", 1, hex(0xFF9900), hex(0xFFFF99), hex(0xFFFF0F), hex(0xFFFFFF), hex(0xCCCC99)},
        {"Orange", 2, hex(0xFF6666), hex(0xFFFFFF), hex(0x33FF99), hex(0x00CC00), hex(0x00FFFF)},
        {"Orange", 3, hex(0xCC0000), hex(0x99CC99), hex(0x00FFFF), hex(0xFFFFFF), hex(0x009966)},
    };
    return schemes;
}

TfmOptions::TfmOptions(TFinderOpts& opts, std::string settingsPath, std::string executable, QWidget* parent)
    : QDialog(parent), m_opts(opts), m_settingsPath(std::move(settingsPath)),
      m_executable(std::move(executable)), m_maxResults(opts.MaxResults) {
    setObjectName(QStringLiteral("fmOptions"));
    setWindowTitle(QStringLiteral("Preferences"));
    // A replaceable hook; by default a critical message box titled like the window.
    ShowError = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };

    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->addTab(buildGeneralPage(), QStringLiteral("General"));
    PageControl->addTab(buildConnectionPage(), QStringLiteral("Connection"));
    PageControl->addTab(buildSpellPage(), QStringLiteral("Spellchecker"));
    PageControl->addTab(buildColorsPage(), QStringLiteral("Colors"));
    PageControl->tabBar()->setObjectName(QStringLiteral("PageTabs"));
    layout->addWidget(PageControl);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmOptions::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The buttons get object names, so they can be found by name like the other widgets.
    NameDialogButtons(buttons);

    // The pages show what is stored: a change made elsewhere since (another window of the
    // program, the command line, a hand edit) is seen, one not yet saved is not. Settings the
    // pages do not show keep their values in memory.
    TFinderOpts stored = m_opts;
    stored.Load(m_settingsPath);
    fillFromSettings(stored);
    // Registered after filling, once every widget the language manager may reach exists.
    TLangManager::instance().RegisterWindow(this);
}

QWidget* TfmOptions::buildGeneralPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsGeneral"));
    auto* layout = new QVBoxLayout(page);
    AutoStartCheck = check(page, "AutoStartCheck", QStringLiteral("Start Questrel when I log in"));
    ToTrayCheck = check(page, "ToTrayCheck", QStringLiteral("Minimize in tray"));
    CloseAsMinimizeCheck = check(page, "CloseAsMinimizeCheck", QStringLiteral("\"Close\" work as \"Hide\""));
    cbxShowSplash = check(page, "cbxShowSplash", QStringLiteral("Show splash screen at startup"));
    for (QWidget* w : {AutoStartCheck, ToTrayCheck, CloseAsMinimizeCheck, cbxShowSplash})
        layout->addWidget(w);
    // `clicked` fires only on the user's action, not on setChecked, so filling the page never
    // calls SetAutostart.
    connect(AutoStartCheck, &QCheckBox::clicked, this, &TfmOptions::autoStartClicked);

    auto* browser = new QGroupBox(QStringLiteral("Open links in"), page);
    browser->setObjectName(QStringLiteral("NewBrowserCheck"));
    auto* browserLayout = new QVBoxLayout(browser);
    rbBuiltInBrowser = new QRadioButton(QStringLiteral("In built-in mini-browser (recommended)"), browser);
    rbBuiltInBrowser->setObjectName(QStringLiteral("rbBuiltInBrowser"));
    rbSystemBrowser = new QRadioButton(QStringLiteral("In system default browser"), browser);
    rbSystemBrowser->setObjectName(QStringLiteral("rbSystemBrowser"));
    browserLayout->addWidget(rbBuiltInBrowser);
    browserLayout->addWidget(rbSystemBrowser);
    layout->addWidget(browser);

    cbxOpenOnDClick = check(page, "cbxOpenOnDClick", QStringLiteral("Double-click opens link of record"));
    layout->addWidget(cbxOpenOnDClick);
    auto* marks = new QGroupBox(QStringLiteral("Mark records as read after"), page);
    marks->setObjectName(QStringLiteral("rgRecMarks"));
    auto* marksLayout = new QVBoxLayout(marks);
    rbMarkAfterViewing = new QRadioButton(QStringLiteral("Viewing"), marks);
    rbMarkAfterViewing->setObjectName(QStringLiteral("rbMarkAfterViewing"));
    rbMarkAfterVisit = new QRadioButton(QStringLiteral("Visiting of the URL"), marks);
    rbMarkAfterVisit->setObjectName(QStringLiteral("rbMarkAfterVisit"));
    marksLayout->addWidget(rbMarkAfterViewing);
    marksLayout->addWidget(rbMarkAfterVisit);
    layout->addWidget(marks);

    auto* form = new QFormLayout;
    // Read time runs from 1 to 10 seconds.
    seReadTime = spin(page, "seReadTime", 1, 10);
    form->addRow(QStringLiteral("Read time for records (seconds)"), seReadTime);
    layout->addLayout(form);
    NameFormLabels(form);
    OpenLastCheck = check(page, "OpenLastCheck", QStringLiteral("Autoload last opened session"));
    cbxAutoSaveSession = check(page, "cbxAutoSaveSession", QStringLiteral("Auto save last session on exit"));
    layout->addWidget(OpenLastCheck);
    layout->addWidget(cbxAutoSaveSession);
    cbxNotifyWhenDone =
        check(page, "cbxNotifyWhenDone",
              QStringLiteral("Notify me when a search, validation or import ends in the background"));
    layout->addWidget(cbxNotifyWhenDone);

    auto* logging = new QGroupBox(QStringLiteral("Loging"), page);
    logging->setObjectName(QStringLiteral("gbLoging"));
    auto* logForm = new QFormLayout(logging);
    // Zero is allowed; the upper bound is the largest int.
    seLogSize = spin(logging, "seLogSize", 0, INT_MAX);
    logForm->addRow(QStringLiteral("Max log file size (KB)"), seLogSize);
    NameFormLabels(logForm);
    layout->addWidget(logging);
    layout->addStretch(1);
    return page;
}

QWidget* TfmOptions::buildTrackersBox(QWidget* page) {
    auto* box = new QGroupBox(QStringLiteral("Tracking parameters"), page);
    box->setObjectName(QStringLiteral("gbTrackers"));
    auto* form = new QFormLayout(box);
    cbxRemoveTrackers =
        check(box, "cbxRemoveTrackers",
              QStringLiteral("Remove tracking parameters (utm_*, fbclid, ...) from result links"));
    form->addRow(cbxRemoveTrackers);
    edExtraTrackers = edit(box, "edExtraTrackers");
    edExtraTrackers->setPlaceholderText(QStringLiteral("ref sid*"));
    form->addRow(QStringLiteral("More parameter names"), edExtraTrackers);
    NameFormLabels(form);
    // Toggling keeps the extra names editable only while removal is on. fillFromSettings sets the
    // state itself, because setChecked with an unchanged state emits nothing.
    connect(cbxRemoveTrackers, &QCheckBox::toggled, edExtraTrackers, &QWidget::setEnabled);
    return box;
}

QWidget* TfmOptions::buildConnectionPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsConnection"));
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    MaxThreads = spin(page, "MaxThreads", 1, 16);
    form->addRow(QStringLiteral("Max HTTP connection"), MaxThreads);
    PriorityCombo = new QComboBox(page);
    PriorityCombo->setObjectName(QStringLiteral("PriorityCombo"));
    // The row index is the stored Priority value; six rows give 0 to 5.
    PriorityCombo->addItems(
        {QStringLiteral("Lowest priority"), QStringLiteral("Lower priority (recommended)"),
         QStringLiteral("Normal priority priority"), QStringLiteral("Higher priority priority"),
         QStringLiteral("Highest priority"), QStringLiteral("Time Critical priority (dangerous)")});
    form->addRow(QStringLiteral("Threads priority"), PriorityCombo);
    // Timeouts run from 15 to 900 seconds for connections and from 1 to 300 for validation.
    seTimeOutTime = spin(page, "seTimeOutTime", 15, 900);
    form->addRow(QStringLiteral("Connection timeout (sec)"), seTimeOutTime);
    seValidTimeOut = spin(page, "seValidTimeOut", 1, 300);
    form->addRow(QStringLiteral("Validation timeout time (in sec)"), seValidTimeOut);
    UserAgentEdit = edit(page, "UserAgentEdit");
    form->addRow(QStringLiteral("User agent"), UserAgentEdit);
    layout->addLayout(form);
    NameFormLabels(form);

    auto* proxy = new QGroupBox(QStringLiteral("Proxy"), page);
    proxy->setObjectName(QStringLiteral("gbProxy"));
    auto* proxyForm = new QFormLayout(proxy);
    UseProxyCheck = check(proxy, "UseProxyCheck", QStringLiteral("Use proxy"));
    proxyForm->addRow(UseProxyCheck);
    auto* fromEnvironment = new QLabel(
        QStringLiteral("Without a proxy here, the environment's http_proxy, https_proxy and no_proxy apply."),
        proxy);
    fromEnvironment->setObjectName(QStringLiteral("lblProxyFromEnvironment"));
    fromEnvironment->setWordWrap(true);
    proxyForm->addRow(fromEnvironment);
    ProxyHostNameEdit = edit(proxy, "ProxyHostNameEdit");
    proxyForm->addRow(QStringLiteral("Host name"), ProxyHostNameEdit);
    ProxyPortEdit = edit(proxy, "ProxyPortEdit");
    proxyForm->addRow(QStringLiteral("Port"), ProxyPortEdit);
    UseAuthorizationCheck = check(proxy, "UseAuthorizationCheck", QStringLiteral("Use proxy authorization"));
    proxyForm->addRow(UseAuthorizationCheck);
    ProxyUserNameEdit = edit(proxy, "ProxyUserNameEdit");
    proxyForm->addRow(QStringLiteral("User name"), ProxyUserNameEdit);
    ProxyPasswordEdit = edit(proxy, "ProxyPasswordEdit");
    ProxyPasswordEdit->setEchoMode(QLineEdit::Password);
    proxyForm->addRow(QStringLiteral("Password"), ProxyPasswordEdit);
    NameFormLabels(proxyForm);
    layout->addWidget(proxy);
    // Both boxes share one handler that resets every dependent widget, not just their own.
    connect(UseProxyCheck, &QCheckBox::toggled, this, &TfmOptions::updateEnabled);
    connect(UseAuthorizationCheck, &QCheckBox::toggled, this, &TfmOptions::updateEnabled);
    layout->addWidget(buildTrackersBox(page));

    auto* presentDay = new QPushButton(QStringLiteral("Restore present-day defaults"), page);
    presentDay->setObjectName(QStringLiteral("btnPresentDayDefaults"));
    connect(presentDay, &QPushButton::clicked, this, &TfmOptions::presentDayDefaults);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(presentDay);
    layout->addLayout(row);
    layout->addStretch(1);
    return page;
}

QWidget* TfmOptions::buildSpellPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsSpellchecker"));
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    LanguagesCombo = new QComboBox(page);
    LanguagesCombo->setObjectName(QStringLiteral("LanguagesCombo"));
    LanguagesCombo->setProperty("lngSkip", true);
    // Each item holds its language Id as data, which fillFromSettings finds and storeIntoSettings
    // reads back.
    for (const TSpellLanguage& lang : InstalledSpellLanguages())
        LanguagesCombo->addItem(lang.DisplayName, lang.Id);
    form->addRow(QStringLiteral("Language :"), LanguagesCombo);
    CustomDicFilename = edit(page, "CustomDicFilename");
    auto* browse = new QPushButton(QStringLiteral("..."), page);
    browse->setObjectName(QStringLiteral("btnBrowseDic"));
    browse->setProperty("lngSkip", true);
    auto* dicRow = new QHBoxLayout;
    dicRow->addWidget(CustomDicFilename, 1);
    dicRow->addWidget(browse);
    form->addRow(QStringLiteral("User dictionary :"), dicRow);
    layout->addLayout(form);
    NameFormLabels(form);
    connect(browse, &QPushButton::clicked, this, [this] {
        // A cancelled file dialog returns an empty name and leaves the field as it was.
        const QString file =
            QFileDialog::getOpenFileName(this, QString(), CustomDicFilename->text(),
                                         QStringLiteral("All files (*)") + QStringLiteral(";;") +
                                             QStringLiteral("Dictionary files (*.dic)"));
        if (!file.isEmpty())
            CustomDicFilename->setText(file);
    });
    ShowMessageAfterSpell =
        check(page, "ShowMessageAfterSpell", QStringLiteral("Show following message after spellchecking:"));
    layout->addWidget(ShowMessageAfterSpell);
    SpellMemo = new QPlainTextEdit(page);
    SpellMemo->setObjectName(QStringLiteral("SpellMemo"));
    layout->addWidget(SpellMemo, 1);
    connect(ShowMessageAfterSpell, &QCheckBox::toggled, this, &TfmOptions::updateEnabled);
    return page;
}

QPushButton* TfmOptions::colourButton(const char* name, const QString& caption) {
    // The object name doubles as the colour's key in m_colours, so showColour finds this button by
    // that key.
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    // `name` is kept as a pointer; the callers pass string literals, which last for the whole
    // program.
    connect(button, &QPushButton::clicked, this, [this, name] {
        // The picker opens on the stored colour, even while the box shows the desktop's.
        const QColor chosen = QColorDialog::getColor(toQColor(Colour(name)), this);
        if (chosen.isValid())
            SetColour(name, fromQColor(chosen));
    });
    return button;
}

QWidget* TfmOptions::buildColorsPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsColors"));
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* form = new QFormLayout;
    FontListBox = new QComboBox(page);
    FontListBox->setObjectName(QStringLiteral("FontListBox"));
    FontListBox->setProperty("lngSkip", true);
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    FontListBox->addItems(families);
    form->addRow(QStringLiteral("Font"), FontListBox);
    FontSizeEdit = spin(page, "FontSizeEdit", 1, 60);
    form->addRow(QStringLiteral("Font size"), FontSizeEdit);
    form->addRow(QStringLiteral("Text"), colourButton("TextColor", QString()));
    form->addRow(QStringLiteral("Links"), colourButton("LinkColor", QString()));
    form->addRow(QStringLiteral("Background color"), colourButton("BgColor", QString()));
    left->addLayout(form);
    NameFormLabels(form);
    auto* keywords = new QGroupBox(QStringLiteral("Keywords highlighting"), page);
    keywords->setObjectName(QStringLiteral("gbKeywords"));
    auto* keywordsForm = new QFormLayout(keywords);
    keywordsForm->addRow(QStringLiteral("Text"), colourButton("KeywordsColorCombo", QString()));
    keywordsForm->addRow(QStringLiteral("Background"), colourButton("KeywordsBGColorCombo", QString()));
    NameFormLabels(keywordsForm);
    left->addWidget(keywords);

    auto* schemes = new QPushButton(QStringLiteral("Predefined color schemes"), page);
    schemes->setObjectName(QStringLiteral("btnSchemes"));
    auto* menu = new QMenu(schemes);
    menu->setObjectName(QStringLiteral("popSchemes"));
    QMenu* current = nullptr;
    // `index` counts every entry, and index / 3 numbers the groups: entries 0–2 fall under
    // mnuScheme0, 3–5 under mnuScheme1.
    int index = 0;
    for (const TColourScheme& scheme : ColourSchemes()) {
        // Each variation 1 opens a new submenu; `current` stays null until the first one, so a
        // scheme list must start with a variation 1.
        if (scheme.Variation == 1) {
            current = menu->addMenu(QLatin1String(scheme.Scheme));
            current->setObjectName(QStringLiteral("mnuScheme") + QString::number(index / 3));
        }
        QAction* item = current->addAction(QStringLiteral("Variation #%1").arg(scheme.Variation));
        item->setObjectName(QStringLiteral("miScheme") + QString::number(index++));
        // The scheme is captured by value, so the action keeps its own copy.
        connect(item, &QAction::triggered, this, [this, scheme] { ApplyScheme(scheme); });
    }
    schemes->setMenu(menu);
    left->addWidget(schemes);
    auto* reset = new QPushButton(QStringLiteral("&Reset colors to default scheme"), page);
    reset->setObjectName(QStringLiteral("btnReset"));
    connect(reset, &QPushButton::clicked, this, &TfmOptions::ResetColours);
    left->addWidget(reset);
    auto* desktop = new QLabel(
        QStringLiteral("Until you choose colours or a scheme, the views take the desktop's colours; "
                       "Reset returns to them."),
        page);
    desktop->setObjectName(QStringLiteral("lblDesktopColors"));
    desktop->setWordWrap(true);
    left->addWidget(desktop);
    left->addStretch(1);
    layout->addLayout(left);

    Viewer = new QTextBrowser(page);
    Viewer->setObjectName(QStringLiteral("Viewer"));
    Viewer->setAccessibleName(QStringLiteral("Report preview"));
    Viewer->setOpenLinks(false);
    layout->addWidget(Viewer, 1);
    connect(FontListBox, &QComboBox::currentTextChanged, this, &TfmOptions::updatePreview);
    // A stored font that is not installed stays stored until the user picks another.
    connect(FontListBox, &QComboBox::activated, this, [this] { m_fontName = FontListBox->currentText(); });
    connect(FontSizeEdit, &QSpinBox::valueChanged, this, &TfmOptions::updatePreview);
    return page;
}

void TfmOptions::ShowPage(TPage page) {
    // The enum is cast to a tab index, so its values must follow the tab order: General,
    // Connection, Spellchecker, Colors.
    PageControl->setCurrentIndex(static_cast<int>(page));
}

TColor TfmOptions::Colour(const char* box) const {
    // A box that was never set gives 0.
    const auto it = m_colours.find(box);
    return it == m_colours.end() ? 0 : it->second;
}

TColor TfmOptions::ShownColour(const char* box) const {
    // While the settings follow the desktop, the background, text and link boxes show the active
    // palette's Base, Text and Link colours; every other case shows the stored colour.
    if (m_desktopColours)
        for (const TDesktopBox& d : kDesktopBoxes)
            if (std::strcmp(d.Box, box) == 0)
                return fromQColor(QApplication::palette().color(QPalette::Active, d.Role));
    return Colour(box);
}

// A keyword box leaves desktop following on; only the three desktop boxes end it.
void TfmOptions::SetColour(const char* box, TColor colour) {
    // The first colour the user chooses ends following the desktop; the other boxes keep the
    // desktop's colours they showed, so that the choice is made against what is seen.
    if (m_desktopColours)
        for (const TDesktopBox& d : kDesktopBoxes)
            if (std::strcmp(d.Box, box) == 0) {
                // This runs before the flag is cleared, so ShownColour still returns the desktop's
                // values. For example, choosing a text colour stores the palette's Base and Link
                // for the other two boxes, then the chosen text colour.
                for (const TDesktopBox& other : kDesktopBoxes)
                    m_colours[other.Box] = ShownColour(other.Box);
                m_desktopColours = false;
            }
    showColour(box, colour);
}

void TfmOptions::showColour(const char* box, TColor colour) {
    // Stores the colour, paints a 32×14 swatch in the colour actually shown, which may be the
    // desktop's, and refreshes the preview.
    m_colours[box] = colour;
    if (auto* button = findChild<QPushButton*>(QLatin1String(box))) {
        QPixmap swatch(32, 14);
        swatch.fill(toQColor(ShownColour(box)));
        button->setIcon(QIcon(swatch));
        button->setIconSize(swatch.size());
    }
    updatePreview();
}

void TfmOptions::fillFromSettings(const TFinderOpts& o) {
    AutoStartCheck->setChecked(o.AutoStart);
    ToTrayCheck->setChecked(o.ToTray);
    CloseAsMinimizeCheck->setChecked(o.CloseAsMinimize);
    cbxShowSplash->setChecked(o.ShowSplash);
    (o.NewBrowserWindow ? rbSystemBrowser : rbBuiltInBrowser)->setChecked(true);
    cbxOpenOnDClick->setChecked(o.OpenLinkOnDClick);
    (o.MarkAfterVisit ? rbMarkAfterVisit : rbMarkAfterViewing)->setChecked(true);
    seReadTime->setValue(o.ReadTime);
    OpenLastCheck->setChecked(o.OpenLast);
    cbxAutoSaveSession->setChecked(o.AutoSave);
    cbxNotifyWhenDone->setChecked(o.NotifyWhenDone);
    seLogSize->setValue(o.LogFileSize);

    MaxThreads->setValue(o.MaxConnects);
    // A stored priority outside 0 to 5 is clamped to the nearest row.
    PriorityCombo->setCurrentIndex(std::clamp(o.Priority, 0, PriorityCombo->count() - 1));
    seTimeOutTime->setValue(o.TimeOutTime);
    seValidTimeOut->setValue(o.ValidTimeOutTime);
    UserAgentEdit->setText(QString::fromStdString(o.UserAgent));
    UseProxyCheck->setChecked(o.UseProxy);
    ProxyHostNameEdit->setText(QString::fromStdString(o.Proxy));
    ProxyPortEdit->setText(QString::fromStdString(o.ProxyPort));
    UseAuthorizationCheck->setChecked(o.UseAuthorization);
    ProxyUserNameEdit->setText(QString::fromStdString(o.ProxyUserName));
    ProxyPasswordEdit->setText(QString::fromStdString(o.ProxyPassword));
    cbxRemoveTrackers->setChecked(o.RemoveTrackers);
    edExtraTrackers->setText(QString::fromStdString(o.ExtraTrackers));
    edExtraTrackers->setEnabled(o.RemoveTrackers);

    // A language that is not installed gives -1, which leaves the combo empty; storeIntoSettings
    // then keeps the old SpellLanguage.
    const int lang = LanguagesCombo->findData(o.SpellLanguage);
    LanguagesCombo->setCurrentIndex(lang);
    CustomDicFilename->setText(QString::fromStdString(o.SpellCustomDic));
    ShowMessageAfterSpell->setChecked(o.SpellShowMessage);
    SpellMemo->setPlainText(QString::fromStdString(o.SpellMessage));

    m_fontName = QString::fromStdString(o.HTMLFontName);
    // The combo shows an installed font, while m_fontName keeps the stored name.
    FontListBox->setCurrentText(installedFont(m_fontName));
    FontSizeEdit->setValue(o.HTMLFontSize);
    // Set before the swatches are drawn, so they show the right colours.
    m_desktopColours = o.DesktopColors;
    showColour("TextColor", o.HTMLTextColor);
    showColour("LinkColor", o.HTMLLinkColor);
    showColour("BgColor", o.HTMLBgColor);
    showColour("KeywordsColorCombo", o.HTMLKeywordColor);
    showColour("KeywordsBGColorCombo", o.HTMLBackgroundKeywordColor);
    updateEnabled();
}

void TfmOptions::storeIntoSettings() {
    // Writes into the live options, not into the copy the pages were filled from, so settings
    // without widgets keep their values in memory.
    TFinderOpts& o = m_opts;
    o.AutoStart = AutoStartCheck->isChecked();
    o.ToTray = ToTrayCheck->isChecked();
    o.CloseAsMinimize = CloseAsMinimizeCheck->isChecked();
    o.ShowSplash = cbxShowSplash->isChecked();
    o.NewBrowserWindow = rbSystemBrowser->isChecked();
    o.OpenLinkOnDClick = cbxOpenOnDClick->isChecked();
    o.MarkAfterVisit = rbMarkAfterVisit->isChecked();
    o.ReadTime = seReadTime->value();
    o.OpenLast = OpenLastCheck->isChecked();
    o.AutoSave = cbxAutoSaveSession->isChecked();
    o.NotifyWhenDone = cbxNotifyWhenDone->isChecked();
    o.LogFileSize = seLogSize->value();

    o.MaxConnects = MaxThreads->value();
    o.Priority = PriorityCombo->currentIndex();
    o.TimeOutTime = seTimeOutTime->value();
    o.ValidTimeOutTime = seValidTimeOut->value();
    o.MaxResults = m_maxResults;
    // If nothing is left after control characters are removed and the ends trimmed, the previous
    // user agent stays.
    const QString agent = withoutControls(UserAgentEdit->text()).trimmed();
    if (!agent.isEmpty())
        o.UserAgent = agent.toStdString();
    o.UseProxy = UseProxyCheck->isChecked();
    // With the proxy off, the host is cleared and the port set to "80"; with authorization off,
    // the user name and password are cleared.
    o.Proxy = o.UseProxy ? ProxyHostNameEdit->text().trimmed().toStdString() : std::string();
    o.ProxyPort = o.UseProxy ? ProxyPortEdit->text().trimmed().toStdString() : std::string("80");
    o.UseAuthorization = UseAuthorizationCheck->isChecked();
    o.ProxyUserName = o.UseAuthorization ? ProxyUserNameEdit->text().toStdString() : std::string();
    o.ProxyPassword = o.UseAuthorization ? ProxyPasswordEdit->text().toStdString() : std::string();
    o.RemoveTrackers = cbxRemoveTrackers->isChecked();
    // Runs of whitespace become single spaces, and the ends are trimmed.
    o.ExtraTrackers = withoutControls(edExtraTrackers->text()).simplified().toStdString();

    if (LanguagesCombo->currentIndex() >= 0)
        o.SpellLanguage = LanguagesCombo->currentData().toInt();
    o.SpellCustomDic = CustomDicFilename->text().toStdString();
    o.SpellShowMessage = ShowMessageAfterSpell->isChecked();
    o.SpellMessage = SpellMemo->toPlainText().toStdString();

    // Stores the remembered name, not the combo's text, so a stored font that is not installed
    // survives.
    o.HTMLFontName = m_fontName.toStdString();
    o.HTMLFontSize = FontSizeEdit->value();
    // The stored colours are saved even while the desktop's are shown.
    o.HTMLTextColor = Colour("TextColor");
    o.HTMLLinkColor = Colour("LinkColor");
    o.HTMLBgColor = Colour("BgColor");
    o.HTMLKeywordColor = Colour("KeywordsColorCombo");
    o.HTMLBackgroundKeywordColor = Colour("KeywordsBGColorCombo");
    o.DesktopColors = m_desktopColours;
}

void TfmOptions::accept() {
    storeIntoSettings();
    std::string error;
    // If saving fails, the error is shown, but the window still closes as accepted with the
    // options already changed in memory.
    if (!m_opts.Save(m_settingsPath, &error))
        ShowError(QString::fromStdString(error));
    QDialog::accept();
}

void TfmOptions::updateEnabled() {
    ProxyHostNameEdit->setEnabled(UseProxyCheck->isChecked());
    ProxyPortEdit->setEnabled(UseProxyCheck->isChecked());
    ProxyUserNameEdit->setEnabled(UseAuthorizationCheck->isChecked());
    ProxyPasswordEdit->setEnabled(UseAuthorizationCheck->isChecked());
    SpellMemo->setEnabled(ShowMessageAfterSpell->isChecked());
}

void TfmOptions::updatePreview() {
    // Does nothing until the preview and the size box exist.
    if (!Viewer || !FontSizeEdit)
        return;
    QPalette p = Viewer->palette();
    p.setColor(QPalette::Base, toQColor(ShownColour("BgColor")));
    p.setColor(QPalette::Text, toQColor(ShownColour("TextColor")));
    p.setColor(QPalette::Link, toQColor(ShownColour("LinkColor")));
    Viewer->setPalette(p);
    Viewer->document()->setDefaultFont(QFont(FontListBox->currentText(), FontSizeEdit->value()));
    // The link colour is also given as a style sheet rule for anchors, next to the palette's Link
    // role.
    Viewer->document()->setDefaultStyleSheet(
        QStringLiteral("a { color: #%1; }").arg(hexDigits(ShownColour("LinkColor"))));
    // The keyword colours are always the stored ones; the desktop never supplies them.
    Viewer->setHtml(ColourPreviewHtml(Colour("KeywordsColorCombo"), Colour("KeywordsBGColorCombo")));
}

void TfmOptions::autoStartClicked(bool on) {
    std::string error;
    // Autostart changes on the click, before OK; Cancel does not undo it.
    if (!SetAutostart(on, m_executable, &error))
        ShowError(QString::fromStdString(error));
    // The box keeps its new state either way; OK stores it.
}

void TfmOptions::presentDayDefaults() {
    // Defaults are built on fresh options. Only the connection count, timeout, user agent and the
    // hidden result limit are taken, and nothing is saved until OK.
    TFinderOpts preset;
    ApplyPresentDayConnection(preset);
    MaxThreads->setValue(preset.MaxConnects);
    seTimeOutTime->setValue(preset.TimeOutTime);
    UserAgentEdit->setText(QString::fromStdString(preset.UserAgent));
    m_maxResults = preset.MaxResults;
}

void TfmOptions::ApplyScheme(const TColourScheme& scheme) {
    // Desktop following ends before the swatches are drawn, so they show the scheme's colours.
    m_desktopColours = false;
    showColour("BgColor", scheme.Background);
    showColour("TextColor", scheme.Text);
    showColour("LinkColor", scheme.Link);
    // Active and visited link colours go into the options at once and are not touched by
    // storeIntoSettings, so they stay changed after Cancel.
    m_opts.HTMLALinkColor = scheme.ActiveLink;
    m_opts.HTMLVLinkColor = scheme.VisitedLink;
}

void TfmOptions::ResetColours() {
    // Fresh options give the default font, size and colours.
    const TFinderOpts defaults;
    m_fontName = QString::fromStdString(defaults.HTMLFontName);
    // The combo shows an installed font, while m_fontName keeps the default's name for storing.
    FontListBox->setCurrentText(installedFont(m_fontName));
    FontSizeEdit->setValue(defaults.HTMLFontSize);
    // The default scheme is the desktop's; the stored colours are those an exported report uses.
    m_desktopColours = true;
    showColour("TextColor", defaults.HTMLTextColor);
    showColour("BgColor", defaults.HTMLBgColor);
    showColour("LinkColor", defaults.HTMLLinkColor);
    showColour("KeywordsColorCombo", defaults.HTMLKeywordColor);
    showColour("KeywordsBGColorCombo", defaults.HTMLBackgroundKeywordColor);
    // Selection and score bars go back at once, as a scheme sets them at once.
    m_opts.HTMLALinkColor = defaults.HTMLALinkColor;
    m_opts.HTMLVLinkColor = defaults.HTMLVLinkColor;
}
