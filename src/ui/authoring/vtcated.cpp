// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/authoring/vtcated.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <climits>

#include "core/authoring/PackageMaker.h"
#include "core/engines/LibraryFileErrors.h"
#include "core/shell/FileErrors.h"
#include "core/shell/TextCodec.h"
#include "ui/authoring/EditorActions.h"
#include "ui/authoring/IPackageMaker.h"
#include "ui/engines/Properties.h"
#include "ui/shell/ErrorTexts.h"
#include "ui/shell/Icons.h"
#include "ui/shell/LangUnit.h"

namespace {
// Name given to a new category; because it has no folder part, SaveCategory treats it as never
// saved and goes to Save As.
const char* const kUntitled = "Untitled.vnc";
// Index of "Custom scheme", the last combo item; a stored scheme index outside 0..3 is shown as
// this one.
constexpr int kCustomScheme = 3;

using TCategoryEditorCommand = TEditorCommand<TfmCatEditor, void (TfmCatEditor::*)()>;

// One row per editor command: the object name that Action() later looks up, the menu text, status
// tip, shortcut, icon name and the method run. createActions hands the table to AddEditorActions.
const TCategoryEditorCommand kCommands[] = {
    {"actNewCategory", "New category", "Create new category..", "Ctrl+N", "category",
     &TfmCatEditor::NewCategory},
    {"actLoadCategory", "Load category ..", "Load category file..", "Ctrl+O", "open",
     &TfmCatEditor::LoadCategory},
    {"actSaveCategory", "Save category .", "Save category file..", "Ctrl+S", "save",
     &TfmCatEditor::SaveCategory},
    {"actSaveCategoryAs", "Save category as..", "", "Ctrl+Shift+S", nullptr, &TfmCatEditor::SaveCategoryAs},
    {"actMakePackage", "Make Internet distributable search engines package...",
     "Make Internet distributable package", "Ctrl+F9", nullptr, &TfmCatEditor::MakePackage},
    {"actAddEngine", "Add engine ...", "Add engine to current category", "Ins", "record-new",
     &TfmCatEditor::AddEngine},
    {"actDeleteEngine", "Delete engine ..", "Remove selected engine from current category", "Del", "delete",
     &TfmCatEditor::DeleteEngine},
    {"actChangeIco", "Change icon ...", "", "", nullptr, &TfmCatEditor::ChangeIcon},
};

QString itemText(const TCatEngineEntry& entry) {
    return BytesToQString(entry.EngineURL) + QStringLiteral(" - ") + BytesToQString(entry.EngineDescription);
}

QString fileNameOnly(const QString& path) {
    return QFileInfo(path).fileName();
}
} // namespace

// The order of calls matters: the menus and the client area look actions up by name, so they must
// exist first, and NewCategory runs last because it fills widgets that createClientArea makes.
TfmCatEditor::TfmCatEditor(const std::string& appPath, TAuthoringPrompts prompts, QWidget* parent)
    : QMainWindow(parent), m_appPath(appPath), m_prompts(std::move(prompts)) {
    setObjectName(QStringLiteral("TfmCatEditor"));
    setProperty("lngSkipCaption", true); // the caption names the file
    setWindowFlag(Qt::Window);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    // The UserMade folder under the engines root, matched regardless of letter case. The trailing
    // slash lets a bare file name be appended, as SaveCategoryAs does.
    m_enginesFolder = ResolvePathNoCase(EnginesRoot(appPath), "UserMade") + "/";
    createActions();
    createMenus();
    setCentralWidget(createClientArea());
    // The window cannot be resized; it takes its natural size, but never less than 640 by 560.
    setFixedSize(sizeHint().expandedTo(QSize(640, 560)));
    // The caption is skipped by the language pass (lngSkipCaption), so a language change rebuilds
    // it here.
    TLangManager::instance().RegisterWindow(this, [this] { updateCaption(); });
    NewCategory();
}

TfmCatEditor::~TfmCatEditor() = default;

// Returns nullptr when no child action has that name; the callers in this file pass only names
// they created.
QAction* TfmCatEditor::Action(const QString& name) const {
    return findChild<QAction*>(name);
}

void TfmCatEditor::createActions() {
    AddEditorActions(this, kCommands);
    // Ctrl+F4 or Escape closes the window, which goes through closeEvent and so through the save
    // question.
    auto* close = new QAction(QStringLiteral("Close category editor"), this);
    close->setObjectName(QStringLiteral("actClose"));
    close->setStatusTip(QStringLiteral("Close editor"));
    close->setShortcuts({QKeySequence(QStringLiteral("Ctrl+F4")), QKeySequence(Qt::Key_Escape)});
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
    // Ins and Del belong to the engine list: elsewhere they edit text.
    for (const char* name : {"actAddEngine", "actDeleteEngine"})
        Action(QLatin1String(name))->setShortcutContext(Qt::WidgetWithChildrenShortcut);
}

void TfmCatEditor::createMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    // File menu in this order; "-" stands for a separator.
    for (const char* name : {"actNewCategory", "actMakePackage", "actLoadCategory", "actSaveCategory",
                             "actSaveCategoryAs", "-", "actClose"}) {
        if (QLatin1String(name) == QLatin1String("-"))
            file->addSeparator();
        else
            file->addAction(Action(QLatin1String(name)));
    }
    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    edit->addAction(Action(QStringLiteral("actAddEngine")));
    edit->addAction(Action(QStringLiteral("actDeleteEngine")));

    QToolBar* bar = addToolBar(QStringLiteral("Tools"));
    bar->setObjectName(QStringLiteral("tbEditor"));
    bar->setMovable(false);
    for (const char* name :
         {"actNewCategory", "actLoadCategory", "actSaveCategory", "actAddEngine", "actDeleteEngine"})
        bar->addAction(Action(QLatin1String(name)));
}

QWidget* TfmCatEditor::createClientArea() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("pnlClient"));

    // Icon and the package button.
    auto* lblIcon = new QLabel(QStringLiteral("Icon"), client);
    lblIcon->setObjectName(QStringLiteral("lblIcon"));
    m_imgIcon = new QLabel(client);
    m_imgIcon->setObjectName(QStringLiteral("imgIcon"));
    m_imgIcon->setFixedSize(32, 32);
    m_imgIcon->setScaledContents(true);
    auto* btnChangeIcon = new QPushButton(QStringLiteral("Change icon ..."), client);
    btnChangeIcon->setObjectName(QStringLiteral("btnChangeIco"));
    connect(btnChangeIcon, &QPushButton::clicked, this, &TfmCatEditor::ChangeIcon);
    auto* btnMakePackage =
        new QPushButton(QStringLiteral("Make Internet distributable search engines package..."), client);
    btnMakePackage->setObjectName(QStringLiteral("btnMakePackage"));
    btnMakePackage->setMinimumHeight(40);
    connect(btnMakePackage, &QPushButton::clicked, this, &TfmCatEditor::MakePackage);
    auto* top = new QHBoxLayout;
    auto* iconColumn = new QVBoxLayout;
    iconColumn->addWidget(lblIcon);
    iconColumn->addWidget(m_imgIcon);
    top->addLayout(iconColumn);
    top->addWidget(btnChangeIcon, 0, Qt::AlignBottom);
    top->addStretch(1);
    top->addWidget(btnMakePackage);

    // The engines.
    auto* lblEngines = new QLabel(QStringLiteral("Used engines :"), client);
    lblEngines->setObjectName(QStringLiteral("lblEngineList"));
    m_lboxEngineList = new QListWidget(client);
    m_lboxEngineList->setObjectName(QStringLiteral("lboxEngineList"));
    lblEngines->setBuddy(m_lboxEngineList);
    // Adding the two actions to the list is what makes them its right-click menu.
    m_lboxEngineList->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_lboxEngineList->addAction(Action(QStringLiteral("actAddEngine")));
    m_lboxEngineList->addAction(Action(QStringLiteral("actDeleteEngine")));
    // The details follow both a mouse click and a current-row change made with the keyboard. After
    // clear() the current item can be null, which itemClicked accepts.
    connect(m_lboxEngineList, &QListWidget::itemClicked, this, &TfmCatEditor::itemClicked);
    connect(m_lboxEngineList, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) { itemClicked(item); });
    // itemChanged also fires when rows are created; addListItem and DeleteEngine set m_filling so
    // only a user's tick counts as an edit.
    connect(m_lboxEngineList, &QListWidget::itemChanged, this, [this] { itemTicked(); });

    m_edEngineName = new QLineEdit(client);
    m_edEngineName->setObjectName(QStringLiteral("EngineName"));
    // Read-only and painted in the window colour, so it reads as a label rather than an input.
    m_edEngineName->setReadOnly(true);
    QPalette grey = m_edEngineName->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    m_edEngineName->setPalette(grey);
    m_edEngDescription = new QLineEdit(client);
    m_edEngDescription->setObjectName(QStringLiteral("edEngDescription"));
    m_lblMainUrl = new QLabel(client);
    m_lblMainUrl->setObjectName(QStringLiteral("lblMainUrl"));
    m_lblMainUrl->setProperty("lngSkip", true); // an address, not a text
    m_lblMainUrl->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Links arrive as text, so the scheme is checked before anything is handed to the desktop.
    connect(m_lblMainUrl, &QLabel::linkActivated, this, [](const QString& url) {
        const QUrl address(url);
        // Only web addresses open from here.
        if (address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(address);
    });
    auto* engineForm = new QFormLayout;
    engineForm->addRow(QStringLiteral("Engine file name:"), m_edEngineName);
    engineForm->addRow(QStringLiteral("Engine description:"), m_edEngDescription);
    engineForm->addRow(QStringLiteral("Search page URL:"), m_lblMainUrl);
    NameFormLabels(engineForm);

    // The category.
    m_cbScheme = new QComboBox(client);
    m_cbScheme->setObjectName(QStringLiteral("cbScheme"));
    m_cbScheme->addItems(
        {QStringLiteral("Fast scheme (recommended in most cases)"), QStringLiteral("Normal scheme"),
         QStringLiteral("Wide scheme (recommended for detailed search)"), QStringLiteral("Custom scheme")});
    m_seMaxResultsPerEngine = new QSpinBox(client);
    m_seMaxResultsPerEngine->setObjectName(QStringLiteral("_MaxResultsPerEngine"));
    // Full int range, so a limit read from a file is shown as stored and never clamped.
    m_seMaxResultsPerEngine->setRange(INT_MIN, INT_MAX);
    m_seMaxResults = new QSpinBox(client);
    m_seMaxResults->setObjectName(QStringLiteral("_MaxResults"));
    m_seMaxResults->setRange(INT_MIN, INT_MAX);
    m_edCatDescription = new QPlainTextEdit(client);
    m_edCatDescription->setObjectName(QStringLiteral("edCatDescription"));
    m_edCatDescription->setMaximumHeight(80);
    auto* categoryForm = new QFormLayout;
    categoryForm->addRow(QStringLiteral("Search scheme : "), m_cbScheme);
    categoryForm->addRow(QStringLiteral("Maximum results per engine :"), m_seMaxResultsPerEngine);
    categoryForm->addRow(QStringLiteral("Maximum results for search :"), m_seMaxResults);
    categoryForm->addRow(QStringLiteral("Category description :"), m_edCatDescription);
    NameFormLabels(categoryForm);
    // m_filling is set while showCategory or NewCategory set the index, so a loaded scheme neither
    // marks the category modified nor overwrites the loaded limits with a preset.
    connect(m_cbScheme, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            schemeChanged();
    });
    for (QSpinBox* box : {m_seMaxResults, m_seMaxResultsPerEngine})
        connect(box, &QSpinBox::valueChanged, this, [this] {
            if (!m_filling)
                SetModified(true);
        });
    connect(m_edCatDescription, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling)
            SetModified(true);
    });

    auto* btnAdd = new QPushButton(QStringLiteral("Add engine ..."), client);
    btnAdd->setObjectName(QStringLiteral("btnAddEngine"));
    btnAdd->setMinimumHeight(32);
    connect(btnAdd, &QPushButton::clicked, this, &TfmCatEditor::AddEngine);
    auto* btnDelete = new QPushButton(QStringLiteral("Delete engine .."), client);
    btnDelete->setObjectName(QStringLiteral("btnDeleteEngine"));
    btnDelete->setMinimumHeight(32);
    connect(btnDelete, &QPushButton::clicked, this, &TfmCatEditor::DeleteEngine);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(client);
    layout->addLayout(top);
    layout->addWidget(lblEngines);
    layout->addWidget(m_lboxEngineList, 1);
    layout->addLayout(engineForm);
    layout->addLayout(categoryForm);
    layout->addLayout(buttons);
    return client;
}

// Save is enabled only while there are unsaved changes.
void TfmCatEditor::SetModified(bool modified) {
    m_modified = modified;
    updateCaption();
    Action(QStringLiteral("actSaveCategory"))->setEnabled(modified);
}

// The caption is the localized title, the file name without its folder, and "*" when modified,
// e.g. "… - Untitled.vnc*".
void TfmCatEditor::updateCaption() {
    setWindowTitle(LangText(1084) + QStringLiteral(" - ") + fileNameOnly(m_fileName) +
                   (m_modified ? QStringLiteral("*") : QString()));
}

// When the answer is Yes, SaveCategory may fail or the user may cancel its Save As dialog.
// m_modified then stays true and the caller receives Cancel, so no close or load drops the edits.
QMessageBox::StandardButton TfmCatEditor::AskSaveChanges() {
    if (!m_modified)
        return QMessageBox::No;
    const auto answer =
        m_prompts.Message(this, QMessageBox::Warning, LangFormat(1092, {fileNameOnly(m_fileName)}),
                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes) {
        SaveCategory();
        // A save that did not happen keeps the changes: nothing may be dropped then.
        if (m_modified)
            return QMessageBox::Cancel;
    }
    return answer;
}

// SchemePreset fills the two limits for a preset scheme. For any other scheme it returns false, so
// the boxes are enabled and keep their values. The values are set under m_filling so their change
// handlers stay quiet.
void TfmCatEditor::schemeChanged() {
    SetModified(true);
    const int scheme = m_cbScheme->currentIndex();
    int perEngine = 0, perSearch = 0;
    const bool preset = SchemePreset(scheme, perEngine, perSearch);
    m_filling = true;
    for (QSpinBox* box : {m_seMaxResults, m_seMaxResultsPerEngine})
        box->setEnabled(!preset); // a disabled box is drawn grey
    if (preset) {
        m_seMaxResultsPerEngine->setValue(perEngine);
        m_seMaxResults->setValue(perSearch);
    }
    m_filling = false;
}

// Clamps a stored scheme out of range to custom, e.g. 7 becomes 3. For any scheme the boxes show
// the file's own limits, not a preset's.
void TfmCatEditor::showCategory() {
    m_filling = true;
    m_edCatDescription->setPlainText(BytesToQString(m_category.Description));
    m_cbScheme->setCurrentIndex(m_category.SchemeIndex >= 0 && m_category.SchemeIndex <= kCustomScheme
                                    ? m_category.SchemeIndex
                                    : kCustomScheme);
    const bool custom = m_cbScheme->currentIndex() == kCustomScheme;
    for (QSpinBox* box : {m_seMaxResults, m_seMaxResultsPerEngine})
        box->setEnabled(custom);
    m_seMaxResults->setValue(m_category.MaxResultsForSearch);
    m_seMaxResultsPerEngine->setValue(m_category.MaxResultsPerEngine);
    m_filling = false;
}

// Copies the fields back into m_category before any write. Newlines become CRLF, e.g. "a\nb" is
// stored as "a\r\nb", and EngineCount is recomputed from the entries.
void TfmCatEditor::storeCategory() {
    QString text = m_edCatDescription->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    m_category.Description = QStringToBytes(text);
    m_category.SchemeIndex = m_cbScheme->currentIndex();
    m_category.MaxResultsForSearch = m_seMaxResults->value();
    m_category.MaxResultsPerEngine = m_seMaxResultsPerEngine->value();
    m_category.EngineCount = static_cast<int32_t>(m_entries.size());
}

void TfmCatEditor::showEngineUrl(const QString& url) {
    m_lblMainUrl->setProperty("address", url);
    const QString shown = url.isEmpty() ? QStringLiteral("http://") : url;
    m_lblMainUrl->setText(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), shown.toHtmlEscaped()));
}

// The combo is set to 0 quietly, then schemeChanged applies that preset and enables or disables
// the boxes. showCategory below then puts this category's own 100 and 10 into the boxes.
void TfmCatEditor::NewCategory() {
    m_filling = true;
    m_cbScheme->setCurrentIndex(0);
    m_filling = false;
    schemeChanged();
    m_filling = true;
    m_lboxEngineList->clear();
    m_edEngineName->clear();
    m_edEngDescription->clear();
    m_edCatDescription->clear();
    m_filling = false;
    showEngineUrl({});
    m_entries.clear();
    // The free function from the data formats, not this method.
    m_category = ::NewCategory();
    m_category.Description = "User category";
    m_category.EngineCount = 0;
    m_category.MaxResultsForSearch = 100;
    m_category.MaxResultsPerEngine = 10;
    m_category.SchemeIndex = 0;
    m_category.CatReserved1.clear();
    m_category.CatReserved2.clear();
    m_category.CatReserved4 = m_category.CatReserved5 = m_category.CatReserved6 = 0;
    showCategory();
    m_fileName = QLatin1String(kUntitled);
    m_iconFile.clear();
    m_imgIcon->setPixmap(DefaultCategoryIcon().pixmap(32, 32));
    m_iconChanged = false;
    // A new category counts as unsaved, so closing it asks first.
    SetModified(true);
}

// On a read failure the user is told and the editor is left untouched. The icon is looked for
// beside the file with the same base name, e.g. "/p/News.vnc" gives "/p/News.ico"; without one the
// icon box is left empty.
bool TfmCatEditor::OpenCategoryFile(const QString& path) {
    std::string bytes;
    TErrorDetail error;
    if (!ReadWholeFile(QStringToBytes(path), bytes, error)) {
        m_prompts.Message(this, QMessageBox::Critical,
                          LangFormat(1761, {path}) + QLatin1Char('\n') + ErrorReasonText(error),
                          QMessageBox::Ok);
        return false;
    }
    const QString icon = QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName() +
                         QStringLiteral(".ico");
    m_iconFile.clear();
    m_imgIcon->clear();
    if (QFileInfo::exists(icon)) {
        const QPixmap picture = QIcon(icon).pixmap(32, 32);
        if (!picture.isNull()) {
            m_imgIcon->setPixmap(picture);
            m_iconFile = icon;
        }
    }
    m_filling = true;
    m_lboxEngineList->clear();
    m_filling = false;
    m_entries.clear();
    // A damaged file keeps what could be read before the damage.
    ::LoadCategory(bytes, &m_category, m_entries);
    for (const auto& entry : m_entries)
        addListItem(*entry);
    showCategory();
    m_fileName = path;
    SetModified(false);
    return true;
}

// The tick comes from the entry's Used flag. m_filling keeps itemChanged from counting the new row
// as an edit.
void TfmCatEditor::addListItem(const TCatEngineEntry& entry) {
    m_filling = true;
    auto* item = new QListWidgetItem(itemText(entry), m_lboxEngineList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(entry.Used ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
}

// Only Cancel stops the load; No, or Yes after a completed save, goes on to pick a file.
void TfmCatEditor::LoadCategory() {
    if (AskSaveChanges() == QMessageBox::Cancel)
        return;
    const QStringList files = m_prompts.OpenFiles(
        this, LangText(1121), QString::fromStdString(m_enginesFolder), LangText(1762), false);
    if (!files.isEmpty())
        OpenCategoryFile(files.first());
}

// Fills the engine fields from the file. AddEngineFiles then reads its description and address
// back from those fields into the new entry.
bool TfmCatEditor::previewEngineFile(const QString& path) {
    TEngine engine;
    std::string bytes;
    if (!ReadWholeFile(QStringToBytes(path), bytes))
        return false;
    LoadEngine(bytes, engine); // a damaged engine shows what could be read
    m_edEngineName->setText(QFileInfo(path).fileName());
    m_edEngDescription->setText(BytesToQString(engine.SearchInfo));
    showEngineUrl(BytesToQString(engine.MainURL));
    return true;
}

void TfmCatEditor::AddEngine() {
    const QStringList files = m_prompts.OpenFiles(
        this, LangText(1085), QString::fromStdString(m_enginesFolder), LangText(1763), true);
    if (!files.isEmpty())
        AddEngineFiles(files);
}

// The category is marked modified even when the first file fails. Files before the failing one
// stay added; the rest are skipped. EngineName is the name without its last extension, e.g.
// "news.search.vne" gives "news.search".
void TfmCatEditor::AddEngineFiles(const QStringList& files) {
    SetModified(true);
    for (const QString& file : files) {
        if (!previewEngineFile(file))
            break;
        auto entry = std::make_unique<TCatEngineEntry>();
        entry->EngineName = QStringToBytes(QFileInfo(file).completeBaseName());
        // The absolute source path tells copyEnginesInto where to copy the engine from on the next
        // save.
        entry->SourceFile = QStringToBytes(QFileInfo(file).absoluteFilePath());
        entry->EngineDescription = QStringToBytes(m_edEngDescription->text());
        entry->EngineURL = QStringToBytes(m_lblMainUrl->property("address").toString());
        entry->Used = true;
        addListItem(*entry);
        m_entries.push_back(std::move(entry));
    }
}

// Acts only on a current row that is also selected. Entries and list rows share one order, so the
// entry at the same index is removed.
void TfmCatEditor::DeleteEngine() {
    const int row = m_lboxEngineList->currentRow();
    if (row < 0 || !m_lboxEngineList->currentItem()->isSelected())
        return;
    if (static_cast<size_t>(row) < m_entries.size())
        m_entries.erase(m_entries.begin() + row);
    m_filling = true;
    delete m_lboxEngineList->takeItem(row);
    m_filling = false;
    m_lboxEngineList->setFocus();
    SetModified(true);
}

// Rows beyond the entry list are ignored, so a row without an entry shows nothing.
void TfmCatEditor::itemClicked(QListWidgetItem* item) {
    const int row = item ? m_lboxEngineList->row(item) : -1;
    if (row < 0 || static_cast<size_t>(row) >= m_entries.size())
        return;
    const TCatEngineEntry& entry = *m_entries[static_cast<size_t>(row)];
    m_edEngDescription->setText(BytesToQString(entry.EngineDescription));
    showEngineUrl(BytesToQString(entry.EngineURL));
    m_edEngineName->setText(BytesToQString(entry.EngineName));
}

void TfmCatEditor::itemTicked() {
    if (m_filling)
        return;
    // Row i mirrors entry i. The flags are copied only when every row has an entry to match.
    if (m_entries.size() >= static_cast<size_t>(m_lboxEngineList->count()))
        for (int i = 0; i < m_lboxEngineList->count(); ++i)
            m_entries[static_cast<size_t>(i)]->Used = m_lboxEngineList->item(i)->checkState() == Qt::Checked;
    SetModified(true);
}

// A file that yields no 32x32 picture is refused and nothing changes. Otherwise m_iconChanged
// makes the next save write the icon.
bool TfmCatEditor::SetIconFile(const QString& path) {
    const QPixmap picture = QIcon(path).pixmap(32, 32);
    if (picture.isNull())
        return false;
    m_imgIcon->setPixmap(picture);
    m_iconFile = path;
    m_iconChanged = true;
    SetModified(true);
    return true;
}

// Lets the user pick one icon file; when SetIconFile refuses it, the user is told.
void TfmCatEditor::ChangeIcon() {
    const QStringList files = m_prompts.OpenFiles(
        this, LangText(1769), QString::fromStdString(m_enginesFolder), LangText(1764), false);
    if (!files.isEmpty() && !SetIconFile(files.first()))
        m_prompts.Message(this, QMessageBox::Critical, LangFormat(1761, {files.first()}), QMessageBox::Ok);
}

// Engine files that do not lie in the category's folder are copied there (replacing a file of
// the same name, keeping the source's date); a failed copy does not stop the save.
QString TfmCatEditor::copyEnginesInto(const QString& folder) {
    QString problems;
    const QString target = QFileInfo(folder).absoluteFilePath();
    for (const auto& entry : m_entries) {
        // Entries read from a category file have no source path and are left where they are.
        if (entry->SourceFile.empty())
            continue;
        const QFileInfo source(BytesToQString(entry->SourceFile));
        // An engine already in the target folder needs no copy.
        if (source.absolutePath() == target)
            continue;
        const std::string dest = QStringToBytes(target + QLatin1Char('/') + source.fileName());
        // The program's engine of the same package is found through the library's layers.
        if (WritableLibraryPath(m_appPath, QStringToBytes(source.absoluteFilePath())) == dest)
            continue;
        std::string bytes;
        TErrorDetail why;
        // Reads the whole source, then writes the target atomically. A failure adds a line naming
        // the target and moves on to the next engine.
        if (!ReadWholeFile(QStringToBytes(source.absoluteFilePath()), bytes, why) ||
            !WriteFileAtomic(dest, bytes, why)) {
            why.Subject = dest;
            problems += ErrorDetailText(why) + QLatin1Char('\n');
            continue;
        }
        // The copy takes the source's modification time.
        QFile copy(BytesToQString(dest));
        if (copy.open(QIODevice::ReadWrite))
            copy.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
    }
    // Every entry's source is cleared, including failed ones, so later saves do not copy again.
    for (const auto& entry : m_entries)
        entry->SourceFile.clear();
    return problems;
}

// Writes the icon only when one was picked in this session. It goes beside the category with the
// base name and ".ico", e.g. "/p/News.vnc" gives "/p/News.ico". Nothing is done when the picked
// file already is that target.
QString TfmCatEditor::writeIcon(const QString& categoryPath) {
    if (!m_iconChanged || m_iconFile.isEmpty())
        return {};
    const QString target = QFileInfo(categoryPath).path() + QLatin1Char('/') +
                           QFileInfo(categoryPath).completeBaseName() + QStringLiteral(".ico");
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(m_iconFile).absoluteFilePath())
        return {};
    std::string bytes;
    TErrorDetail why;
    if (!ReadWholeFile(QStringToBytes(m_iconFile), bytes, why) ||
        !WriteFileAtomic(QStringToBytes(target), bytes, why)) {
        why.Subject = QStringToBytes(target);
        return ErrorDetailText(why) + QLatin1Char('\n');
    }
    return {};
}

// Engines are copied first into the folder of the path actually written. The category is written
// next, and the icon only after the category is written. Copy and icon problems are gathered into
// a single warning.
bool TfmCatEditor::SaveTo(const QString& chosenPath) {
    // A category of the program's library is saved as the user's own copy, which hides it.
    const QString path = BytesToQString(WritableLibraryPath(m_appPath, QStringToBytes(chosenPath)));
    // A failed copy does not stop the save; the user is told what is missing.
    QString problems = copyEnginesInto(QFileInfo(path).absolutePath());
    storeCategory();
    TErrorDetail error;
    if (!SaveCategoryFile(QStringToBytes(path), m_category, m_entries, error)) {
        error.Subject = QStringToBytes(path);
        m_prompts.Message(this, QMessageBox::Critical, ErrorDetailText(error), QMessageBox::Ok);
        return false;
    }
    // The file name becomes the path written, which can differ from the one chosen.
    m_fileName = path;
    SetModified(false);
    problems += writeIcon(path);
    if (!problems.isEmpty())
        m_prompts.Message(this, QMessageBox::Warning, problems, QMessageBox::Ok);
    return true;
}

// Works on the fields' current values through storeCategory. It leaves m_fileName and the modified
// mark alone, and reports failure through `error` rather than a dialog.
bool TfmCatEditor::WriteCopy(const QString& path, std::string* error) {
    storeCategory();
    return SaveCategoryFile(QStringToBytes(path), m_category, m_entries, error);
}

// A bare name such as the untitled default has never been saved anywhere, so the user is asked for
// a place.
void TfmCatEditor::SaveCategory() {
    if (QFileInfo(m_fileName).fileName() == m_fileName) {
        SaveCategoryAs();
        return;
    }
    SaveTo(m_fileName);
}

void TfmCatEditor::SaveCategoryAs() {
    // A category without engines is not saved.
    if (m_entries.empty()) {
        m_prompts.Message(this, QMessageBox::Critical, LangText(1122), QMessageBox::Cancel);
        return;
    }
    // A saved category suggests its own path; otherwise the name goes into the user engines
    // folder, e.g. "…/UserMade/Untitled.vnc".
    const QString suggested = QFileInfo(m_fileName).isAbsolute()
                                  ? m_fileName
                                  : QString::fromStdString(m_enginesFolder) + fileNameOnly(m_fileName);
    const QString chosen = m_prompts.SaveFile(this, LangText(1770), suggested, LangText(1765));
    if (chosen.isEmpty())
        return;
    // A chosen folder that does not exist ends the save without a message.
    if (!QFileInfo(QFileInfo(chosen).absolutePath()).isDir())
        return;
    // The saved file always gets the .vnc extension.
    SaveTo(BytesToQString(WithExactExtension(QStringToBytes(chosen), ".vnc")));
}

void TfmCatEditor::MakePackage() {
    // The package maker is given the category only once it has been saved to an absolute path.
    RunPackageMaker(this, m_appPath, QFileInfo(m_fileName).isAbsolute() ? m_fileName : QString(), m_prompts);
}

// Cancel keeps the window open; No, or Yes after a completed save, lets it close.
void TfmCatEditor::closeEvent(QCloseEvent* event) {
    if (AskSaveChanges() == QMessageBox::Cancel) {
        event->ignore();
        return;
    }
    event->accept();
}
