// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/engines/Properties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/engines/CategoryLibrary.h"
#include "core/shell/TextCodec.h"
#include "core/shell/finderOptsUnit.h"
#include "ui/shell/Icons.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/ProductInfo.h"

// Indexes 0 to 2 pick a fixed pair from the table. For example, index 2 gives 20 results per
// engine and 200 per search. Any other index, including 3 and negative ones, returns false and
// leaves both outputs as they were.
bool SchemePreset(int index, int& perEngine, int& perSearch) {
    static const int presets[3][2] = {{10, 50}, {15, 100}, {20, 200}};
    if (index < 0 || index > 2)
        return false;
    perEngine = presets[index][0];
    perSearch = presets[index][1];
    return true;
}

// Builds the header, the three pages and the buttons first, and only then loads the category file.
// If the file is missing or fails to load, a warning is shown, m_notLoaded is set and the
// constructor returns early. In that case no control is filled and the window is never registered
// with the language manager. Execute relies on NotLoaded() to skip showing such a dialog.
TfmProperties::TfmProperties(const std::string& appPath, const std::string& package,
                             const std::string& category, TFinderOpts& opts, QWidget* parent)
    : QDialog(parent), m_opts(opts), m_appPath(appPath) {
    setObjectName(QStringLiteral("TfmProperties"));
    setWindowTitle(QStringLiteral("Category properties"));
    // The category file's path joins package and category with a backslash, while the icon path
    // below joins them with a slash.
    m_path = CategoryFilePath(appPath, package + "\\" + category);

    // Header: icon, category and package.
    m_imgIco = new QLabel(this);
    m_imgIco->setObjectName(QStringLiteral("imgIco"));
    const QString iconFile =
        QString::fromStdString(LibraryFilePath(appPath, package + "/" + category + ".ico"));
    // The default icon is kept unless the category's own .ico exists and yields a non-null 32x32
    // pixmap, so an unreadable icon file falls back to the default.
    QIcon icon = DefaultCategoryIcon();
    if (QFileInfo::exists(iconFile)) {
        const QIcon own(iconFile);
        if (!own.pixmap(32, 32).isNull())
            icon = own;
    }
    m_imgIco->setPixmap(icon.pixmap(32, 32));
    m_lblPackage = new QLabel(LangFormat(336, {BytesToQString(package)}), this);
    m_lblPackage->setObjectName(QStringLiteral("lblPackage"));
    m_lblPackage->setProperty("lngSkip", true); // numbered texts filled with the names
    m_lblCategory = new QLabel(LangFormat(337, {BytesToQString(category)}), this);
    m_lblCategory->setObjectName(QStringLiteral("lblCategory"));
    m_lblCategory->setProperty("lngSkip", true);
    QFont bold = m_lblCategory->font();
    bold.setBold(true);
    m_lblCategory->setFont(bold);
    auto* headerText = new QVBoxLayout;
    headerText->addWidget(m_lblCategory);
    headerText->addWidget(m_lblPackage);
    auto* header = new QHBoxLayout;
    header->addWidget(m_imgIco);
    header->addLayout(headerText, 1);

    m_pages = new QTabWidget(this);
    m_pages->tabBar()->setObjectName(QStringLiteral("tabsProperties")); // its page names are window texts
    m_pages->setObjectName(QStringLiteral("pgcProperties"));

    // General: the engines.
    auto* general = new QWidget;
    general->setObjectName(QStringLiteral("tsGeneral"));
    m_lboxEngineList = new QListWidget(general);
    m_lboxEngineList->setObjectName(QStringLiteral("lboxEngineList"));
    m_lboxEngineList->setToolTip(QStringLiteral("Mark engine you want to use"));
    m_lboxEngineList->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("popEngines"));
    QAction* selectAll = popup->addAction(QStringLiteral("Select all categories"));
    selectAll->setObjectName(QStringLiteral("miSelectAll"));
    QAction* deselectAll = popup->addAction(QStringLiteral("Deselect all categories"));
    deselectAll->setObjectName(QStringLiteral("miDeselectAll"));
    connect(selectAll, &QAction::triggered, this, [this] { setAllChecks(true); });
    connect(deselectAll, &QAction::triggered, this, [this] { setAllChecks(false); });
    // The position that customContextMenuRequested reports for a list widget is in viewport
    // coordinates, so it is mapped from the viewport to place the menu under the mouse.
    connect(m_lboxEngineList, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& p) { popup->popup(m_lboxEngineList->viewport()->mapToGlobal(p)); });
    // Every check toggle re-copies all rows into m_entries, so each entry's Used flag follows its
    // row. Row i stands for entry i because the list is filled in entry order.
    connect(m_lboxEngineList, &QListWidget::itemChanged, this, [this] { copyChecksToEntries(); });
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(m_lboxEngineList);
    m_pages->addTab(general, QStringLiteral("General"));

    // Search scheme.
    auto* scheme = new QWidget;
    scheme->setObjectName(QStringLiteral("tsScheme"));
    m_cbSearchScheme = new QComboBox(scheme);
    m_cbSearchScheme->setObjectName(QStringLiteral("cbSearchScheme"));
    m_cbSearchScheme->setProperty("lngSkip", true); // numbered texts
    // The fourth text, at index 3, is the custom scheme, for which SchemePreset returns false and
    // the spin boxes stay editable.
    for (int text : {304, 305, 306, 307})
        m_cbSearchScheme->addItem(LangText(text));
    m_seMaxResults = new QSpinBox(scheme);
    m_seMaxResults->setObjectName(QStringLiteral("seMaxResults"));
    // Values set from the file or the settings are held to the range 1 to 500 by the spin box.
    m_seMaxResults->setRange(1, 500);
    m_seMaxResultsPerEngine = new QSpinBox(scheme);
    m_seMaxResultsPerEngine->setObjectName(QStringLiteral("seMaxResultsPerEngine"));
    m_seMaxResultsPerEngine->setRange(1, 500);
    m_cbxUseGlobal = new QCheckBox(QStringLiteral("Use such preferences in all categories"), scheme);
    m_cbxUseGlobal->setObjectName(QStringLiteral("cbxUseGlobalCategorySet"));
    auto* schemeLayout = new QFormLayout(scheme);
    schemeLayout->addRow(m_cbSearchScheme);
    schemeLayout->addRow(QStringLiteral("Maximum results per search"), m_seMaxResults);
    schemeLayout->addRow(QStringLiteral("Maximum results per engine"), m_seMaxResultsPerEngine);
    schemeLayout->addRow(m_cbxUseGlobal);
    NameFormLabels(schemeLayout);
    m_pages->addTab(scheme, QStringLiteral("Search scheme"));
    connect(m_cbSearchScheme, &QComboBox::currentIndexChanged, this, [this] { applySchemeRule(); });
    // The global option takes effect at once, also when the dialog is cancelled.
    connect(m_cbxUseGlobal, &QCheckBox::clicked, this, [this](bool on) { m_opts.UseGlobalCategorySet = on; });

    // Info.
    auto* info = new QWidget;
    info->setObjectName(QStringLiteral("tsInfo"));
    m_memCatDescription = new QPlainTextEdit(info);
    m_memCatDescription->setObjectName(QStringLiteral("memCatDescription"));
    m_memCatDescription->setReadOnly(true);
    m_lblEnginesUsed = new QLabel(info);
    m_lblEnginesUsed->setObjectName(QStringLiteral("lblEnginesUsed"));
    m_lblEnginesUsed->setProperty("lngSkip", true);
    auto* infoLayout = new QVBoxLayout(info);
    infoLayout->addWidget(m_memCatDescription);
    infoLayout->addWidget(m_lblEnginesUsed);
    m_pages->addTab(info, QStringLiteral("Info"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(m_pages, 1);
    layout->addWidget(buttons);
    resize(420, 360);

    // Both failure paths return before the list and the scheme controls are filled, so a dialog
    // that was not loaded holds no entries to save.
    if (!QFileInfo::exists(QString::fromStdString(m_path))) {
        QMessageBox::warning(this, ProgramName(), BytesToQString(m_path) + QStringLiteral(" not found"));
        m_notLoaded = true;
        return;
    }
    std::string error;
    if (!LoadCategoryFile(m_path, m_category, m_entries, &error)) {
        QMessageBox::warning(this, ProgramName(),
                             BytesToQString(m_path) + QStringLiteral(": ") + BytesToQString(error));
        m_notLoaded = true;
        return;
    }
    {
        // Blocks itemChanged while the rows are added, so setting each row's initial check does
        // not copy the checks back into m_entries during the fill.
        const QSignalBlocker block(m_lboxEngineList);
        for (const auto& entry : m_entries) {
            auto* line =
                new QListWidgetItem(QStringLiteral("[") + BytesToQString(entry->EngineURL) +
                                        QStringLiteral("] ") + BytesToQString(entry->EngineDescription),
                                    m_lboxEngineList);
            line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
            line->setCheckState(entry->Used ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_memCatDescription->setPlainText(BytesToQString(m_category.Description));
    // A stored scheme outside 0 to 3 is clamped; for example, 7 shows as the custom scheme at
    // index 3.
    m_cbSearchScheme->setCurrentIndex(std::clamp(m_category.SchemeIndex, 0, 3));
    applySchemeRule();
    // The stored limits are set after applySchemeRule, so the boxes show the file's values even
    // for a preset scheme, whose boxes stay disabled.
    m_seMaxResults->setValue(m_category.MaxResultsForSearch);
    m_seMaxResultsPerEngine->setValue(m_category.MaxResultsPerEngine);
    m_lblEnginesUsed->setText(LangFormat(338, {m_category.EngineCount}));
    m_cbxUseGlobal->setChecked(m_opts.UseGlobalCategorySet);
    TLangManager::instance().RegisterWindow(this);
}

// When the global option is on, the settings' scheme and limits replace the category's values each
// time the dialog is shown. The scheme is set and its rule applied before the two limits, so the
// settings' limits are what the boxes end up showing.
void TfmProperties::showEvent(QShowEvent* event) {
    if (m_opts.UseGlobalCategorySet) {
        m_cbSearchScheme->setCurrentIndex(std::clamp(m_opts.SearchScheme, 0, 3));
        applySchemeRule();
        m_seMaxResultsPerEngine->setValue(m_opts.ResultsPerEngine);
        m_seMaxResults->setValue(m_opts.MaxResults);
    }
    QDialog::showEvent(event);
}

// For a preset scheme both spin boxes are disabled, their background is painted in the dialog's
// Button colour and they receive the preset values. For the custom scheme they are enabled and
// keep whatever they hold. For example, index 0 sets the boxes to 10 per engine and 50 per search.
void TfmProperties::applySchemeRule() {
    int perEngine = 0, perSearch = 0;
    const bool preset = SchemePreset(m_cbSearchScheme->currentIndex(), perEngine, perSearch);
    for (QSpinBox* edit : {m_seMaxResults, m_seMaxResultsPerEngine}) {
        edit->setEnabled(!preset);
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, palette().color(preset ? QPalette::Button : QPalette::Base));
        edit->setPalette(p);
    }
    if (preset) {
        m_seMaxResultsPerEngine->setValue(perEngine);
        m_seMaxResults->setValue(perSearch);
    }
}

// If there are fewer entries than list rows, nothing is copied, so indexing m_entries cannot run
// past its end.
void TfmProperties::copyChecksToEntries() {
    if (m_entries.size() < static_cast<size_t>(m_lboxEngineList->count()))
        return;
    for (int i = 0; i < m_lboxEngineList->count(); ++i)
        m_entries[static_cast<size_t>(i)]->Used = m_lboxEngineList->item(i)->checkState() == Qt::Checked;
}

// Signals are blocked so that each setCheckState does not trigger copyChecksToEntries; the entries
// are set directly in the loop below instead.
void TfmProperties::setAllChecks(bool checked) {
    const QSignalBlocker block(m_lboxEngineList);
    for (int i = 0; i < m_lboxEngineList->count(); ++i)
        m_lboxEngineList->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    for (auto& entry : m_entries)
        entry->Used = checked;
}

// The global settings are updated first, so they take the dialog's values even when the file has
// vanished or saving fails. If the file is gone, a warning is shown and the dialog closes with
// m_written still false, so Execute returns false. Otherwise the scheme and limits are stored in
// m_category and written together with the engine checks.
void TfmProperties::accept() {
    if (m_opts.UseGlobalCategorySet) {
        m_opts.ResultsPerEngine = m_seMaxResultsPerEngine->value();
        m_opts.MaxResults = m_seMaxResults->value();
        m_opts.SearchScheme = m_cbSearchScheme->currentIndex();
    }
    if (!QFileInfo::exists(QString::fromStdString(m_path))) {
        QMessageBox::warning(this, ProgramName(), BytesToQString(m_path));
        QDialog::accept();
        return;
    }
    m_category.SchemeIndex = m_cbSearchScheme->currentIndex();
    m_category.MaxResultsForSearch = m_seMaxResults->value();
    m_category.MaxResultsPerEngine = m_seMaxResultsPerEngine->value();
    std::string error;
    // A category of the program's library is saved as the user's own copy, which hides it.
    m_path = WritableLibraryPath(m_appPath, m_path);
    m_written = SaveCategoryFile(m_path, m_category, m_entries, &error);
    if (!m_written) {
        // A failed write is never shown as success: say so and keep the dialog open.
        QMessageBox::critical(this, ProgramName(),
                              BytesToQString(m_path) + QStringLiteral(": ") + BytesToQString(error));
        return;
    }
    QDialog::accept();
}

// Returns true only when the dialog was accepted and the save succeeded. An accept on a vanished
// file closes the dialog but still returns false.
bool TfmProperties::Execute(const std::string& appPath, const std::string& package,
                            const std::string& category, TFinderOpts& opts, QWidget* parent) {
    TfmProperties dialog(appPath, package, category, opts, parent);
    if (dialog.NotLoaded())
        return false;
    return dialog.exec() == QDialog::Accepted && dialog.m_written;
}
