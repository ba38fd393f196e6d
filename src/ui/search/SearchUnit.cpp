// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/search/SearchUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/engines/CategoryLibrary.h"
#include "core/search/EngineHealth.h"
#include "core/search/EngineRest.h"
#include "core/shell/TextCodec.h"
#include "core/shell/finderOptsUnit.h"
#include "core/shell/finder_utils.h"
#include "ui/search/EngineTexts.h"
#include "ui/search/SpellCheckWindow.h"
#include "ui/shell/Icons.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/ProductInfo.h"
#include "ui/shell/RecentList.h"

namespace {
// The role under which each row of the places list keeps its root path, apart from the shown text,
// which may carry a volume name.
constexpr int kDriveRootRole = Qt::UserRole + 1;

// A place as Drives keeps it: a blank before each, so a blank or "%" inside is escaped.
std::string EscapePlace(const QString& place) {
    // '%' is escaped before the blank, so a name that already holds "%20" becomes "%2520" and is
    // not read back as a blank. Example: "My %20 Docs" becomes "My%20%2520%20Docs".
    QString escaped = place;
    escaped.replace(QLatin1Char('%'), QStringLiteral("%25")).replace(QLatin1Char(' '), QStringLiteral("%20"));
    return QStringToBytes(escaped);
}

// A missing icon file gives the default category icon. A file that exists but yields no 16-pixel
// image gives an empty icon instead.
QIcon CategoryIcon(const std::string& appPath, const std::string& package, const std::string& category) {
    const QString file = QString::fromStdString(LibraryFilePath(appPath, package + "/" + category + ".ico"));
    if (!QFileInfo::exists(file))
        return DefaultCategoryIcon();
    const QIcon icon(file);
    return icon.pixmap(16, 16).isNull() ? QIcon() : icon;
}
} // namespace

// Each place is written with a blank in front, so a stored string starts with one and an empty
// list gives an empty string. Example: {"/a b", "/c"} gives " /a%20b /c".
std::string StoreSearchPlaces(const QStringList& places) {
    std::string stored;
    for (const QString& place : places)
        stored += " " + EscapePlace(place);
    return stored;
}

// Empty parts are skipped, so the leading blank and any doubled blanks vanish. "%20" is decoded
// before "%25", the reverse of EscapePlace's order, so "%2520" comes back as "%20" and not as a
// blank.
QStringList StoredSearchPlaces(const std::string& stored) {
    QStringList places;
    for (QString place : BytesToQString(stored).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        places << place.replace(QStringLiteral("%20"), QStringLiteral(" "))
                      .replace(QStringLiteral("%25"), QStringLiteral("%"));
    return places;
}

// With Multisearch set, the box paints "MultiSearch" with no icon and its field in the button
// colour, whatever item is current. Otherwise it paints as a plain combo box.
void TIconCombo::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    if (Multisearch) {
        opt.currentText = QStringLiteral("MultiSearch");
        opt.currentIcon = QIcon();
        opt.palette.setColor(QPalette::Base, palette().color(QPalette::Button));
    }
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

// The widgets are built first, then the places list is filled and the settings are copied into the
// controls; the destructor writes the local-page values back. The shared queue is cleared here, so
// each dialog starts with an empty queue that Confirm fills for a local search.
TfmSearch::TfmSearch(TFinderOpts& opts, std::string appPath, TRecentList& keywordHistory, TSearchState& state,
                     QWidget* parent)
    : QDialog(parent), m_opts(opts), m_appPath(std::move(appPath)), m_history(keywordHistory),
      m_state(state) {
    setObjectName(QStringLiteral("TfmSearch"));
    setWindowTitle(QStringLiteral("New search ..."));
    m_advancedBase = LangText(356);
    buildWindow();

    // ChooseFolder can be replaced; this default opens the folder chooser at the given start
    // folder. "Add folder .." calls it only when it is set.
    ChooseFolder = [this](const QString& start) {
        return QFileDialog::getExistingDirectory(this, LangText(2606), start);
    };
    fillSearchPlaces();

    m_state.Queue.clear();
    m_cbxAutoKillDup->setChecked(m_opts.AutoDeleteDup);
    m_cbxAutoPing->setChecked(m_opts.AutoValidate);
    showResultLimit();
    (m_opts.OrEnabled ? m_rbOr : m_rbAnd)->setChecked(true);

    // The history is shown sorted without regard to case, whatever order the recent list keeps.
    // Index -1 and an empty edit text leave the keywords blank instead of preselecting an entry.
    QStringList history = m_history.Items();
    history.sort(Qt::CaseInsensitive);
    m_edSearchString->addItems(history);
    m_edSearchString->setCurrentIndex(-1);
    m_edSearchString->setEditText({});

    m_seMaxLResPerDisk->setValue(m_opts.MaxLResPerDisk);
    m_seMaxLResults->setValue(m_opts.MaxLResults);
    m_edFileMasks->setText(BytesToQString(m_opts.LocSearchMasks));
    m_cbxCaseInsens->setChecked(m_opts.CaseInsensetive);
    m_cbxArchive->setChecked(m_opts.LocSearch_Archive);
    m_cbxReadOnly->setChecked(m_opts.LocSearch_Readonly);
    m_cbxSystem->setChecked(m_opts.LocSearch_System);
    m_cbxHidden->setChecked(m_opts.LocSearch_Hidden);
    m_cbxIncSubDirs->setChecked(m_opts.LocSearch_IncSubDirs);
    m_cbxSearchFilename->setChecked(m_opts.LocSearch_SearchFilename);
    // The masks field is disabled while "Search for file" is checked, as the toggle handler in
    // buildWindow also does.
    m_edFileMasks->setEnabled(!m_opts.LocSearch_SearchFilename);
    // The caption names the category or the drives: the program writes it.
    setProperty("lngSkipCaption", true);
    // On a language change the advanced button and the caption are rebuilt, because both are
    // written by code and marked to be skipped by automatic translation.
    TLangManager::instance().RegisterWindow(this, [this] {
        updateAdvancedButton();
        updateCaption();
    });
}

TfmSearch::~TfmSearch() {
    // The Advanced setting is written only when the keywords step was reached. Until then Prepare
    // forces the advanced panel visible, so its visibility does not reflect the setting.
    if (m_mainShown)
        m_opts.Advanced = !m_pnlAdvanced->isHidden();
    // These values are written back whether the dialog was accepted or cancelled.
    m_opts.MaxLResPerDisk = m_seMaxLResPerDisk->value();
    m_opts.MaxLResults = m_seMaxLResults->value();
    m_opts.LocSearchMasks = QStringToBytes(m_edFileMasks->text());
    m_opts.CaseInsensetive = m_cbxCaseInsens->isChecked();
    m_opts.LocSearch_Archive = m_cbxArchive->isChecked();
    m_opts.LocSearch_Readonly = m_cbxReadOnly->isChecked();
    m_opts.LocSearch_System = m_cbxSystem->isChecked();
    m_opts.LocSearch_Hidden = m_cbxHidden->isChecked();
    m_opts.LocSearch_IncSubDirs = m_cbxIncSubDirs->isChecked();
    m_opts.LocSearch_SearchFilename = m_cbxSearchFilename->isChecked();
}

// Three panels are stacked: the keywords row, the advanced panel (a web page and a local page
// beside the AND/OR group) and the Next/Cancel row of the new-search step. Prepare, Next and
// ToggleAdvanced decide which panels are visible.
void TfmSearch::buildWindow() {
    // Main panel: keywords and the buttons beside them.
    m_pnlMain = new QWidget(this);
    m_pnlMain->setObjectName(QStringLiteral("pnlMain"));
    m_edSearchString = new QComboBox(m_pnlMain);
    m_edSearchString->setObjectName(QStringLiteral("edSearchString"));
    m_edSearchString->setAccessibleName(QStringLiteral("Keywords"));
    m_edSearchString->setEditable(true);
    // NoInsert keeps typed keywords out of the list; Confirm adds them to the history through
    // m_history.Add instead.
    m_edSearchString->setInsertPolicy(QComboBox::NoInsert);
    m_edSearchString->setMinimumWidth(260);
    m_edSearchString->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The history drops down with the entries holding the typed text, whatever their case.
    auto* completer = new QCompleter(m_edSearchString->model(), m_edSearchString);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_edSearchString->setCompleter(completer);
    // The filter is installed on both the combo box and its line edit, because key presses in an
    // editable combo box go to the line edit.
    m_edSearchString->installEventFilter(this);
    m_edSearchString->lineEdit()->installEventFilter(this);

    m_btnCheckOrfo = new QToolButton(m_pnlMain);
    m_btnCheckOrfo->setObjectName(QStringLiteral("btnCheckOrfo"));
    m_btnCheckOrfo->setText(QStringLiteral("ABC"));
    m_btnCheckOrfo->setToolTip(QStringLiteral("Spellcheck keywords"));
    connect(m_btnCheckOrfo, &QToolButton::clicked, this, &TfmSearch::CheckSpelling);
    m_cbxCaseInsens = new QCheckBox(QStringLiteral("Case insensitive"), m_pnlMain);
    m_cbxCaseInsens->setObjectName(QStringLiteral("cbxCaseInsens"));

    m_actSwitchToLSearch = new QAction(this);
    m_actSwitchToLSearch->setObjectName(QStringLiteral("actSwitchToLSearch"));
    m_actSwitchToLSearch->setToolTip(QStringLiteral("Switch to local search mode"));
    m_actSwitchToLSearch->setShortcut(QKeySequence(Qt::Key_F12));
    m_actSwitchToLSearch->setCheckable(true);
    m_actSwitchToLSearch->setIcon(ProjectIcon(QStringLiteral("local-search")));
    addAction(m_actSwitchToLSearch);
    // The action flips between web and local mode. F12 works anywhere in the dialog because the
    // action is added to the dialog itself.
    connect(m_actSwitchToLSearch, &QAction::triggered, this, [this] { SetMode(!m_local); });
    m_btnSearchSwitch = new QToolButton(m_pnlMain);
    m_btnSearchSwitch->setObjectName(QStringLiteral("btnSearchSwitch"));
    m_btnSearchSwitch->setDefaultAction(m_actSwitchToLSearch);

    m_searchButton = new QPushButton(QStringLiteral("Search!"), m_pnlMain);
    m_searchButton->setObjectName(QStringLiteral("SearchButton"));
    // Each button has auto-default off, so Enter is not taken by a focused button; keyPressEvent
    // and eventFilter decide what Enter does.
    m_searchButton->setAutoDefault(false);
    connect(m_searchButton, &QPushButton::clicked, this, &TfmSearch::Confirm);
    m_btnShowAdvanced = new QPushButton(m_pnlMain);
    m_btnShowAdvanced->setObjectName(QStringLiteral("btnShowAdvanced"));
    m_btnShowAdvanced->setProperty("lngSkip", true); // built from a numbered text
    m_btnShowAdvanced->setAutoDefault(false);
    connect(m_btnShowAdvanced, &QPushButton::clicked, this, &TfmSearch::ToggleAdvanced);
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), m_pnlMain);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setAutoDefault(false);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* mainRow = new QHBoxLayout(m_pnlMain);
    mainRow->setContentsMargins(0, 0, 0, 0);
    mainRow->addWidget(m_edSearchString, 1);
    mainRow->addWidget(m_btnCheckOrfo);
    mainRow->addWidget(m_cbxCaseInsens);
    mainRow->addWidget(m_btnSearchSwitch);
    mainRow->addWidget(m_searchButton);
    mainRow->addWidget(m_btnShowAdvanced);
    mainRow->addWidget(m_btnCancel);

    // Buttons panel of the new-search form.
    m_pnlButtons = new QWidget(this);
    m_pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    m_btnNext = new QPushButton(QStringLiteral("Next >>"), m_pnlButtons);
    m_btnNext->setObjectName(QStringLiteral("btnNext"));
    m_btnNext->setAutoDefault(false);
    connect(m_btnNext, &QPushButton::clicked, this, &TfmSearch::Next);
    auto* cancel2 = new QPushButton(QStringLiteral("Cancel"), m_pnlButtons);
    cancel2->setObjectName(QStringLiteral("btnCancel2"));
    cancel2->setAutoDefault(false);
    connect(cancel2, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttonsRow = new QHBoxLayout(m_pnlButtons);
    buttonsRow->setContentsMargins(0, 0, 0, 0);
    buttonsRow->addStretch(1);
    buttonsRow->addWidget(m_btnNext);
    buttonsRow->addWidget(cancel2);

    // Advanced panel: web or local page, and the logic.
    m_pnlAdvanced = new QWidget(this);
    m_pnlAdvanced->setObjectName(QStringLiteral("pnlAdvanced"));
    m_pgcAdvanced = new QStackedWidget(m_pnlAdvanced);
    m_pgcAdvanced->setObjectName(QStringLiteral("pgcAdvanced"));

    auto* web = new QWidget;
    web->setObjectName(QStringLiteral("WebSearch"));
    m_cbCountry = new TIconCombo(web);
    m_cbCountry->setObjectName(QStringLiteral("cbCountry"));
    m_cbCountry->setProperty("lngSkip", true); // the installed packages
    m_cbCategory = new TIconCombo(web);
    m_cbCategory->setObjectName(QStringLiteral("cbCategory"));
    m_cbCategory->setProperty("lngSkip", true); // the package's categories
    m_cbCategory->setIconSize(QSize(16, 16));
    m_btnCustomize = new QPushButton(QStringLiteral("Customize category .."), web);
    m_btnCustomize->setObjectName(QStringLiteral("btnCustomize"));
    m_btnCustomize->setAutoDefault(false);
    m_cbxAutoKillDup = new QCheckBox(QStringLiteral("Delete duplicated records"), web);
    m_cbxAutoKillDup->setObjectName(QStringLiteral("cbxAutoKillDup"));
    m_cbxAutoPing = new QCheckBox(QStringLiteral("Validate links"), web);
    m_cbxAutoPing->setObjectName(QStringLiteral("cbxAutoPing"));
    auto* webForm = new QFormLayout(web);
    webForm->addRow(QStringLiteral("Package"), m_cbCountry);
    webForm->addRow(QStringLiteral("Category"), m_cbCategory);
    webForm->addRow(QString(), m_btnCustomize);
    webForm->addRow(QString(), m_cbxAutoKillDup);
    webForm->addRow(QString(), m_cbxAutoPing);
    m_lblResultLimit = new QLabel(web);
    m_lblResultLimit->setObjectName(QStringLiteral("lblResultLimit"));
    m_lblResultLimit->setProperty("lngSkip", true); // a numbered text with the settings' values
    m_lblResultLimit->setWordWrap(true);
    webForm->addRow(m_lblResultLimit);
    m_lblEngineStates = new QLabel(web);
    m_lblEngineStates->setObjectName(QStringLiteral("lblEngineStates"));
    m_lblEngineStates->setProperty("lngSkip", true); // a numbered text with the engines' names
    m_lblEngineStates->setWordWrap(true);
    m_lblEngineStates->hide();
    webForm->addRow(m_lblEngineStates);
    NameFormLabels(webForm);
    // A package change refills the categories with that box's signals blocked, then SetMode
    // rewrites the caption for the new package.
    connect(m_cbCountry, &QComboBox::currentIndexChanged, this, [this] {
        packageChanged();
        SetMode(m_local);
    });
    connect(m_cbCategory, &QComboBox::currentIndexChanged, this, [this] {
        SetMode(m_local);
        showEngineStates();
    });
    connect(m_btnCustomize, &QPushButton::clicked, this, [this] {
        // The current choice is written into the shared state before the customizer runs. With no
        // package, no category or no CustomizeCategory set, nothing is opened.
        m_state.Package = QStringToBytes(m_cbCountry->currentText());
        m_state.Category = QStringToBytes(m_cbCategory->currentText());
        if (CustomizeCategory && !m_state.Package.empty() && !m_state.Category.empty())
            CustomizeCategory(m_state.Package, m_state.Category);
        showResultLimit(); // the category's properties may set the limits
    });
    // These two boxes write to the settings at once, unlike the local-page controls, which the
    // destructor writes back.
    connect(m_cbxAutoKillDup, &QCheckBox::toggled, this, [this](bool on) { m_opts.AutoDeleteDup = on; });
    connect(m_cbxAutoPing, &QCheckBox::toggled, this, [this](bool on) { m_opts.AutoValidate = on; });

    auto* local = new QWidget;
    local->setObjectName(QStringLiteral("LocSearch"));
    m_chboxDrives = new QListWidget(local);
    m_chboxDrives->setObjectName(QStringLiteral("chboxDrives"));
    m_chboxDrives->setAccessibleName(QStringLiteral("Folders and drives to search"));
    // MultiSelection lets a click toggle one row without clearing the others. Each selection
    // change goes through SetMode, which stores the places in Drives when in local mode and
    // rewrites the caption.
    m_chboxDrives->setSelectionMode(QAbstractItemView::MultiSelection);
    m_chboxDrives->setMaximumHeight(90);
    connect(m_chboxDrives, &QListWidget::itemSelectionChanged, this, [this] { SetMode(m_local); });
    m_btnAddFolder = new QPushButton(QStringLiteral("Add folder .."), local);
    m_btnAddFolder->setObjectName(QStringLiteral("btnAddFolder"));
    connect(m_btnAddFolder, &QPushButton::clicked, this,
            [this] { AddSearchFolder(ChooseFolder ? ChooseFolder(QDir::homePath()) : QString()); });
    auto* places = new QWidget(local);
    places->setObjectName(QStringLiteral("pnlDrives"));
    auto* placesLayout = new QVBoxLayout(places);
    placesLayout->setContentsMargins(0, 0, 0, 0);
    placesLayout->addWidget(m_chboxDrives);
    placesLayout->addWidget(m_btnAddFolder, 0, Qt::AlignLeft);
    auto* attributes = new QGroupBox(QStringLiteral("Attributes"), local);
    attributes->setObjectName(QStringLiteral("gbAttributes"));
    m_cbxArchive = new QCheckBox(QStringLiteral("Archive"), attributes);
    m_cbxArchive->setObjectName(QStringLiteral("cbxArchive"));
    m_cbxReadOnly = new QCheckBox(QStringLiteral("Read only"), attributes);
    m_cbxReadOnly->setObjectName(QStringLiteral("cbxReadOnly"));
    m_cbxSystem = new QCheckBox(QStringLiteral("System"), attributes);
    m_cbxSystem->setObjectName(QStringLiteral("cbxSystem"));
    m_cbxHidden = new QCheckBox(QStringLiteral("Hidden"), attributes);
    m_cbxHidden->setObjectName(QStringLiteral("cbxHidden"));
    auto* attrLayout = new QHBoxLayout(attributes);
    for (QCheckBox* box : {m_cbxArchive, m_cbxReadOnly, m_cbxSystem, m_cbxHidden})
        attrLayout->addWidget(box);
    m_cbxIncSubDirs = new QCheckBox(QStringLiteral("Include subfolders"), local);
    m_cbxIncSubDirs->setObjectName(QStringLiteral("cbxIncSubDirs"));
    m_edFileMasks = new QLineEdit(local);
    m_edFileMasks->setObjectName(QStringLiteral("edFileMasks"));
    m_cbxSearchFilename = new QCheckBox(QStringLiteral("Search for file"), local);
    m_cbxSearchFilename->setObjectName(QStringLiteral("cbxSearchFilename"));
    connect(m_cbxSearchFilename, &QCheckBox::toggled, this,
            [this](bool on) { m_edFileMasks->setEnabled(!on); });
    m_seMaxLResults = new QSpinBox(local);
    m_seMaxLResults->setObjectName(QStringLiteral("seMaxLResults"));
    // The spin boxes clamp the settings loaded in the constructor into 1..100000.
    m_seMaxLResults->setRange(1, 100000);
    m_seMaxLResPerDisk = new QSpinBox(local);
    m_seMaxLResPerDisk->setObjectName(QStringLiteral("seMaxLResPerDisk"));
    m_seMaxLResPerDisk->setRange(1, 100000);
    auto* localForm = new QFormLayout(local);
    localForm->addRow(QStringLiteral("Folders and drives to search:"), places);
    localForm->addRow(attributes);
    localForm->addRow(QString(), m_cbxIncSubDirs);
    localForm->addRow(QStringLiteral("Files (separated by space):"), m_edFileMasks);
    localForm->addRow(QString(), m_cbxSearchFilename);
    localForm->addRow(QStringLiteral("Max results:"), m_seMaxLResults);
    localForm->addRow(QStringLiteral("Max results per disk:"), m_seMaxLResPerDisk);
    NameFormLabels(localForm);

    // The page order is relied on: SetMode selects index 0 for the web page and index 1 for the
    // local page.
    m_pgcAdvanced->addWidget(web);
    m_pgcAdvanced->addWidget(local);

    m_rgLogic = new QGroupBox(QStringLiteral("Logic"), m_pnlAdvanced);
    m_rgLogic->setObjectName(QStringLiteral("rgLogic"));
    m_rbAnd = new QRadioButton(QStringLiteral("AND"), m_rgLogic);
    m_rbAnd->setObjectName(QStringLiteral("rbAnd"));
    m_rbOr = new QRadioButton(QStringLiteral("OR"), m_rgLogic);
    m_rbOr->setObjectName(QStringLiteral("rbOr"));
    auto* logicLayout = new QVBoxLayout(m_rgLogic);
    logicLayout->addWidget(m_rbAnd);
    logicLayout->addWidget(m_rbOr);
    logicLayout->addStretch(1);
    auto* advancedRow = new QHBoxLayout(m_pnlAdvanced);
    advancedRow->setContentsMargins(0, 0, 0, 0);
    advancedRow->addWidget(m_pgcAdvanced, 1);
    advancedRow->addWidget(m_rgLogic);

    // Enter in the advanced controls: search, or "Next >>" while the keywords are not shown.
    for (QWidget* w : m_pnlAdvanced->findChildren<QWidget*>())
        w->installEventFilter(this);

    // SetFixedSize makes the dialog take its size from the visible panels, so hiding or showing a
    // panel resizes the window.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pnlMain);
    layout->addWidget(m_pnlAdvanced);
    layout->addWidget(m_pnlButtons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QLineEdit* TfmSearch::KeywordsEdit() const {
    return m_edSearchString->lineEdit();
}

// Called before the dialog is shown. With NewSearch set, the new-search step shows the advanced
// panel and Next/Cancel without the keywords. Otherwise the keywords panel is shown, and the
// advanced panel is shown as the settings remember.
void TfmSearch::Prepare(bool local) {
    fillPackages();
    if (NewSearch) {
        m_pnlMain->hide();
        m_pnlButtons->show();
        m_pnlAdvanced->show();
        m_mainShown = false;
    } else {
        m_pnlButtons->hide();
        m_pnlMain->show();
        m_pnlAdvanced->setVisible(m_opts.Advanced);
        m_mainShown = true;
        m_edSearchString->setFocus();
    }
    // In multisearch the package, category and customize controls are disabled, and both combo
    // boxes paint "MultiSearch" instead of their items.
    for (QWidget* w : {static_cast<QWidget*>(m_cbCountry), static_cast<QWidget*>(m_cbCategory),
                       static_cast<QWidget*>(m_btnCustomize)})
        w->setEnabled(!Multisearch);
    m_cbCountry->Multisearch = Multisearch;
    m_cbCategory->Multisearch = Multisearch;
    updateAdvancedButton();
    // SetMode runs after the panels are arranged, so the page and caption match the mode.
    // showEngineStates then reads the freshly filled package and category.
    SetMode(local);
    showEngineStates();
}

void TfmSearch::fillPackages() {
    // Signals are blocked while refilling, so the index changes do not run packageChanged on their
    // own; it is called once, explicitly, after the index is set.
    const QSignalBlocker block(m_cbCountry);
    m_cbCountry->clear();
    const std::vector<std::string> packages = LibraryPackageNames(m_appPath);
    if (packages.empty()) {
        // Not a stop: without packages "Search!" says what is missing.
        QMessageBox::information(this, ProgramName(), LangText(359));
    }
    for (const std::string& p : packages)
        m_cbCountry->addItem(BytesToQString(p));
    // The last search's package is chosen again while it is still installed, else the first
    // package. With no packages the index stays -1 and the category box ends up empty.
    int index = m_cbCountry->findText(BytesToQString(m_state.Package));
    if (index < 0 && m_cbCountry->count() > 0)
        index = 0;
    m_cbCountry->setCurrentIndex(index);
    packageChanged();
    // The last category is chosen again only if the chosen package has it; otherwise the first
    // category chosen by packageChanged stays.
    const int category = m_cbCategory->findText(BytesToQString(m_state.Category));
    if (category >= 0)
        m_cbCategory->setCurrentIndex(category);
}

void TfmSearch::packageChanged() {
    const QSignalBlocker block(m_cbCategory);
    const std::string package = QStringToBytes(m_cbCountry->currentText());
    // The categories are the package's "*.vnc" library file names. An empty package name gives no
    // list.
    const std::vector<std::string> categories =
        package.empty() ? std::vector<std::string>() : LibraryFileNames(m_appPath, package, "*.vnc");
    m_cbCategory->clear();
    // With no categories the box stays cleared at index -1, which Confirm refuses for a single web
    // search.
    if (categories.empty())
        return;
    for (const std::string& c : categories)
        m_cbCategory->addItem(CategoryIcon(m_appPath, package, c), BytesToQString(c));
    if (m_cbCategory->currentIndex() < 0)
        m_cbCategory->setCurrentIndex(0);
}

// The rows are, in order: the home folder, each mounted volume except one rooted at home, and each
// stored folder not already listed that still exists. The selection is then restored from the
// stored places.
void TfmSearch::fillSearchPlaces() {
    const QSignalBlocker block(m_chboxDrives);
    m_chboxDrives->clear();
    QFileIconProvider icons;
    auto add = [this](const QIcon& icon, const QString& text, const QString& root) {
        auto* item = new QListWidgetItem(icon, text, m_chboxDrives);
        item->setData(kDriveRootRole, root);
    };
    const QString home = QDir::homePath();
    add(icons.icon(QFileInfo(home)), LangFormat(2605, {home}), home);
    // Mounted volumes, the volume name shown where it has one.
    std::vector<std::string> drives;
    ListDrives(drives);
    for (const std::string& root : drives) {
        const QString rootText = QString::fromStdString(root);
        const QString name = QStorageInfo(rootText).displayName();
        // A volume whose root is the home path is skipped, so home is listed once.
        if (rootText != home)
            add(icons.icon(QFileIconProvider::Drive),
                name.isEmpty() || name == rootText
                    ? rootText
                    : name + QStringLiteral(" (") + rootText + QStringLiteral(")"),
                rootText);
    }
    QStringList stored = StoredSearchPlaces(m_opts.Drives);
    // Folders chosen before that are still there.
    for (const QString& place : stored)
        if (placeRow(place) < 0 && QFileInfo(place).isDir())
            add(icons.icon(QFileIconProvider::Folder), place, place);
    // With nothing stored, the home folder alone is selected.
    if (stored.isEmpty())
        stored << home;
    // A row is selected when its root is among the stored places. A stored folder that no longer
    // exists has no row, so it drops out of Drives the next time the selection is stored.
    for (int i = 0; i < m_chboxDrives->count(); ++i)
        m_chboxDrives->item(i)->setSelected(
            stored.contains(m_chboxDrives->item(i)->data(kDriveRootRole).toString()));
}

// Roots are compared as exact strings, so paths that differ only by a trailing slash count as
// different rows.
int TfmSearch::placeRow(const QString& root) const {
    for (int i = 0; i < m_chboxDrives->count(); ++i)
        if (m_chboxDrives->item(i)->data(kDriveRootRole).toString() == root)
            return i;
    return -1;
}

void TfmSearch::AddSearchFolder(const QString& chosen) {
    // The choice is made absolute and cleaned before it is compared with the listed roots; for
    // example "/home/u/docs/../pics/" becomes "/home/u/pics". An empty choice, as from a cancelled
    // chooser, or a path that is not a folder changes nothing.
    const QString folder = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    if (chosen.isEmpty() || !QFileInfo(folder).isDir())
        return;
    int row = placeRow(folder);
    // A folder that is already listed is only selected and scrolled to, never added twice.
    if (row < 0) {
        auto* item = new QListWidgetItem(QFileIconProvider().icon(QFileIconProvider::Folder), folder);
        item->setData(kDriveRootRole, folder);
        m_chboxDrives->addItem(item);
        row = m_chboxDrives->count() - 1;
    }
    // Selecting the row fires itemSelectionChanged, so SetMode stores the new list of places.
    m_chboxDrives->item(row)->setSelected(true);
    m_chboxDrives->scrollToItem(m_chboxDrives->item(row));
}

// The roots come in list order, which is the order Confirm queues them in and the caption names
// them in.
QStringList TfmSearch::selectedDriveRoots() const {
    QStringList roots;
    for (int i = 0; i < m_chboxDrives->count(); ++i)
        if (m_chboxDrives->item(i)->isSelected())
            roots << m_chboxDrives->item(i)->data(kDriveRootRole).toString();
    return roots;
}

// Each call also writes DoLocalSearch into the settings, and in local mode Drives as well, so
// switching modes or changing the drive selection changes the settings even if the dialog is
// cancelled.
void TfmSearch::SetMode(bool local) {
    m_local = local;
    m_actSwitchToLSearch->setChecked(local);
    m_searchButton->setIcon(
        ProjectIcon(local ? QStringLiteral("local-search") : QStringLiteral("new-search")));
    m_pgcAdvanced->setCurrentIndex(local ? 1 : 0);
    // The page book is as high as the page shown, not as the highest page.
    for (int i = 0; i < m_pgcAdvanced->count(); ++i)
        m_pgcAdvanced->widget(i)->setSizePolicy(
            i == m_pgcAdvanced->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored,
            i == m_pgcAdvanced->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // With the hidden page's policy set to Ignored, adjustSize lets the page book shrink to the
    // shown page.
    m_pgcAdvanced->adjustSize();
    m_opts.DoLocalSearch = local;
    if (local)
        m_opts.Drives = StoreSearchPlaces(selectedDriveRoots());
    updateCaption();
    // The case-insensitive box is shown only in local mode.
    m_cbxCaseInsens->setVisible(local);
}

// Example: in local mode with "/home/u" and "/mnt/d" selected, the caption is the numbered text
// followed by " [/home/u] [/mnt/d]". A single web search gives the text, the category in quotes,
// then the package in brackets.
void TfmSearch::updateCaption() {
    if (m_local) {
        QString caption = LangText(360);
        for (const QString& root : selectedDriveRoots())
            caption += QStringLiteral(" [") + root + QStringLiteral("]");
        setWindowTitle(caption);
    } else if (Multisearch) {
        setWindowTitle(QStringLiteral("New multisearch"));
    } else {
        setWindowTitle(LangText(360) + QStringLiteral(" \"") + m_cbCategory->currentText() +
                       QStringLiteral("\" [") + m_cbCountry->currentText() + QStringLiteral("]"));
    }
}

void TfmSearch::updateAdvancedButton() {
    m_advancedBase = LangText(356);
    // "<<" goes before the text while the panel is hidden, and ">>" goes after it while the panel
    // is shown.
    m_btnShowAdvanced->setText(m_pnlAdvanced->isHidden() ? QStringLiteral("<<") + m_advancedBase
                                                         : m_advancedBase + QStringLiteral(">>"));
}

void TfmSearch::ToggleAdvanced() {
    // Only the panel's visibility flips here; the destructor records the final state into
    // Advanced.
    m_pnlAdvanced->setVisible(m_pnlAdvanced->isHidden());
    updateAdvancedButton();
}

// Moves from the new-search step to the keywords step. The advanced panel switches from
// forced-visible to the remembered setting.
void TfmSearch::Next() {
    m_pnlButtons->hide();
    m_pnlMain->show();
    m_pnlAdvanced->setVisible(m_opts.Advanced);
    m_mainShown = true;
    updateAdvancedButton();
    m_edSearchString->setFocus();
}

// The keywords must not be blank after trimming, and a single web search needs both a package and
// a category. A failed check shows a message and leaves the dialog open; blank keywords in the
// first step also move on to the keywords step.
void TfmSearch::Confirm() {
    const QString keywords = m_edSearchString->currentText().trimmed();
    if (keywords.isEmpty()) {
        QMessageBox::information(this, ProgramName(), LangText(357));
        if (!m_mainShown)
            Next();
        m_edSearchString->setFocus();
        return;
    }
    // In local mode the selected roots are appended to the queue that the constructor cleared.
    if (m_local) {
        for (const QString& root : selectedDriveRoots())
            m_state.Queue.push_back(QStringToBytes(root));
    } else if (!Multisearch && (m_cbCountry->currentIndex() < 0 || m_cbCategory->currentIndex() < 0)) {
        QMessageBox::information(this, ProgramName(), LangText(358));
        return;
    }
    // The trimmed keywords go into the history. A multisearch keeps the package and category
    // already in the state.
    m_history.Add(keywords);
    if (!Multisearch) {
        m_state.Package = QStringToBytes(m_cbCountry->currentText());
        m_state.Category = QStringToBytes(m_cbCategory->currentText());
    }
    m_state.Keywords = QStringToBytes(keywords);
    m_opts.OrEnabled = m_rbOr->isChecked();
    // SaveSettings is optional; accept() then closes the dialog as confirmed.
    if (SaveSettings)
        SaveSettings();
    accept();
}

void TfmSearch::CheckSpelling() {
    const QString keywords = m_edSearchString->currentText();
    if (keywords.trimmed().isEmpty())
        return;
    // One checker window is created on first use and reused after that. Corrected replaces a span
    // of the current text, and Finished sets the whole trimmed result.
    if (!m_checker) {
        m_checker = new TfmSpellCheck(this);
        connect(m_checker, &TfmSpellCheck::Corrected, this,
                [this](int position, int length, const QString& text) {
                    QString now = m_edSearchString->currentText();
                    // A correction is applied only if its span still lies inside the current text.
                    // For example, position 4 with length 3 on a 6-character text is ignored.
                    if (position >= 0 && position + length <= now.size()) {
                        now.replace(position, length, text);
                        m_edSearchString->setEditText(now);
                    }
                });
        connect(m_checker, &TfmSpellCheck::Finished, this,
                [this](const QString& text) { m_edSearchString->setEditText(text.trimmed()); });
    }
    // Line breaks become blanks, so the checker always gets a single line.
    QString line = keywords;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_checker->Start(line, m_opts.SpellLanguage, BytesToQString(m_opts.SpellCustomDic),
                     m_opts.SpellShowMessage, BytesToQString(m_opts.SpellMessage));
}

// Enter that reaches the dialog itself searches in the keywords step or moves to that step in the
// first step. It never reaches QDialog, so no default button accepts the dialog.
void TfmSearch::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_mainShown)
            Confirm();
        else
            Next();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfmSearch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // In the keywords box, Enter confirms unless the completer popup is open, where Enter
        // picks an entry instead.
        if (watched == m_edSearchString || watched == m_edSearchString->lineEdit()) {
            QCompleter* completer = m_edSearchString->completer();
            const bool listOpen = completer && completer->popup() && completer->popup()->isVisible();
            if (enter && !listOpen) {
                Confirm();
                return true;
            }
            // Down is taken only when no entry is chosen and the history is not empty; otherwise
            // it goes on to the combo box.
            if (key->key() == Qt::Key_Down && !listOpen && completer &&
                m_edSearchString->currentIndex() < 0 && m_edSearchString->count() > 0) {
                // Down with no history entry chosen takes the first one.
                m_edSearchString->setCurrentIndex(0);
                return true;
            }
        } else if (enter && watched != m_edSearchString &&
                   m_pnlAdvanced->isAncestorOf(qobject_cast<QWidget*>(watched))) {
            // While a combo box in the advanced panel has its drop-down open, Enter is left to it
            // for choosing an item.
            auto* combo = qobject_cast<QComboBox*>(watched);
            if (combo && combo->view()->isVisible())
                return false;
            if (m_mainShown)
                Confirm();
            else
                Next();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// This runs only for a single search with at least one state file path set. Each engine file of
// the chosen package and category is checked against the rests and the statistics, and engines
// whose standing is not normal are named with their note. The label is hidden when none are named.
void TfmSearch::showEngineStates() {
    QStringList named;
    if (!Multisearch && !(RestFile.empty() && StatsFile.empty())) {
        TEngineRest rest(RestFile);
        TEngineHealth health(StatsFile);
        rest.Load();
        health.Load();
        std::vector<std::string> files;
        // The key passed to CategoryEngineFiles is the package and the category joined by a
        // backslash.
        const QString key = m_cbCountry->currentText() + QLatin1Char('\\') + m_cbCategory->currentText();
        CategoryEngineFiles(m_appPath, QStringToBytes(key), files);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const std::string& file : files) {
            // completeBaseName drops only the last suffix, so a file named "a.b.c" gives the
            // engine name "a.b".
            const QString name = QFileInfo(QString::fromStdString(file)).completeBaseName();
            QString note;
            if (EngineStanding(QStringToBytes(name), rest, health, now, &note) != TEngineStanding::Normal)
                named << QStringLiteral("%1 (%2)").arg(name, note);
        }
    }
    m_lblEngineStates->setText(named.isEmpty() ? QString()
                                               : LangFormat(2303, {named.join(QStringLiteral(", "))}));
    m_lblEngineStates->setVisible(!named.isEmpty());
}

void TfmSearch::showResultLimit() {
    // The label shows the current MaxResults and ResultsPerEngine settings through a numbered
    // text.
    m_lblResultLimit->setText(LangFormat(2063, {m_opts.MaxResults, m_opts.ResultsPerEngine}));
}
