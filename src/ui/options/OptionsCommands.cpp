// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/options/OptionsCommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QTreeView>
#include <algorithm>
#include <utility>

#include "core/engines/CategoryChoice.h"
#include "core/engines/CategoryLibrary.h"
#include "core/shell/FileUtil.h"
#include "core/shell/LogUnit.h"
#include "core/shell/finder_utils.h"
#include "ui/engines/CategoriesBar.h"
#include "ui/options/MyDualListDlg.h"
#include "ui/options/WizardUnit.h"
#include "ui/shell/Icons.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainForm.h"

namespace {
// The companion of a category key: its name and its icon (none when the icon file is damaged).
TDualCompanion categoryCompanion(const std::string& appPath, const QString& key) {
    // The key is split into package and category; a key with no category part uses the whole key
    // as its caption.
    std::string package, category;
    SplitCategoryKey(key.toStdString(), package, category);
    TDualCompanion c;
    c.Text = QString::fromStdString(category.empty() ? key.toStdString() : category);
    // The icon is looked for as "<package>/<category>.ico" in the library under the user data
    // path.
    const std::string icon = LibraryFilePath(appPath, package + "/" + category + ".ico");
    // Without a package or without the file, the default category icon is used. A file that exists
    // but gives no 32×32 pixmap leaves Icon empty, so that item shows no icon at all.
    if (!package.empty() && FileExists(icon)) {
        const QIcon loaded(QString::fromStdString(icon));
        if (!loaded.pixmap(32, 32).isNull())
            c.Icon = loaded;
    } else {
        c.Icon = DefaultCategoryIcon();
    }
    return c;
}

// Where a category's name stands in several packages, its caption names the package too.
void showRepeatedPackages(const QStringList& keys, QList<TDualCompanion>& first,
                          QList<TDualCompanion>& second) {
    // Names are gathered in the same order as `keys`, so the index of each name matches the index
    // of its key.
    QStringList names;
    for (const QString& key : keys) {
        std::string package, category;
        SplitCategoryKey(key.toStdString(), package, category);
        names << QString::fromStdString(category);
    }
    const QStringList repeated = RepeatedCategoryNames(names);
    // One index runs over `first` and then `second`. The keys must therefore be the first list's
    // keys followed by the second's, one key for each companion, or `keys[i++]` goes past the end.
    qsizetype i = 0;
    for (QList<TDualCompanion>* list : {&first, &second})
        for (TDualCompanion& c : *list) {
            std::string package, category;
            SplitCategoryKey(keys[i++].toStdString(), package, category);
            c.Text = CategoryCaption(c.Text, QString::fromStdString(package), repeated);
        }
}

// Prefix of the header property that keeps a hidden column's last width; the logical index is
// appended, e.g. "hiddenWidth3".
constexpr const char* kHiddenWidth = "hiddenWidth";

// A visible section reports its current size. A hidden one reports the width kept when
// CustomizeColumns hid it, or the header's default size if no width was kept.
int columnWidth(QHeaderView* header, int logical) {
    if (!header->isSectionHidden(logical))
        return header->sectionSize(logical);
    const QVariant kept =
        header->property((QByteArray(kHiddenWidth) + QByteArray::number(logical)).constData());
    return kept.isValid() ? kept.toInt() : header->defaultSectionSize();
}
} // namespace

TOptionsCommands::TOptionsCommands(TMainForm* form) : QObject(form), m_form(form) {
    setObjectName(QStringLiteral("OptionsCommands"));
    // Passed to the preferences window, which registers this path for starting at log-in.
    Executable = QCoreApplication::applicationFilePath().toStdString();
}

int TOptionsCommands::runModal(QDialog& dialog) {
    // A RunModal hook set by tests replaces exec for every window shown from here.
    return RunModal ? RunModal(dialog) : dialog.exec();
}

TDualListDialog TOptionsCommands::newChooser(int titleText) {
    // The title's text is followed by those of the two lists' labels.
    TDualListDialog chooser;
    chooser.ShowHelp = false;
    chooser.Title = LangText(titleText);
    chooser.Label1Caption = LangText(titleText + 1);
    chooser.Label2Caption = LangText(titleText + 2);
    chooser.MoveDownCaption = LangText(913);
    chooser.MoveUpCaption = LangText(914);
    chooser.OkBtnCaption = LangText(1952);
    chooser.CancelBtnCaption = LangText(1953);
    // The chooser's window also goes through runModal, so a test hook drives the chooser as well.
    chooser.RunModal = [this](TfrmMyDualList& window) { return runModal(window); };
    return chooser;
}

void TOptionsCommands::ShowOptions(TfmOptions::TPage page) {
    {
        // The window lives in its own scope, so it is destroyed before the main window takes the
        // settings again.
        TfmOptions dialog(m_form->Opts, m_form->SettingsPath().toStdString(), Executable, m_form);
        dialog.ShowPage(page);
        runModal(dialog);
    }
    // The log may not exist; its size limit is only updated when it does.
    if (m_form->Log())
        m_form->Log()->MaxSizeKB = m_form->Opts.LogFileSize;
    m_form->ApplyWindowOptions();
    emit m_form->viewOptionsChanged();
}

void TOptionsCommands::RunFirstStartWizard(const QList<TWizardImportOffer>& imports) {
    // Only offers whose command exists and is enabled reach the wizard.
    QList<TWizardImportOffer> offered;
    for (const TWizardImportOffer& offer : imports)
        if (offer.Command && offer.Command->isEnabled())
            offered.append(offer);
    TfmWizard wizard(m_form->SettingsPath().toStdString(), offered, m_form);
    runModal(wizard);
    // Kept until RunChosenImports runs them; nothing is started here.
    m_chosenImports = wizard.ChosenImports();
}

void TOptionsCommands::RunChosenImports() {
    // The queued, unique connection is not duplicated by repeated calls, and it runs the next
    // import from the event loop after each change of the busy state. It stays connected; once the
    // list is empty, calls do nothing.
    connect(&m_form->Operations(), &TOperationState::busyChanged, this, &TOptionsCommands::runNextImport,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    // Starts at once when no operation is running.
    runNextImport();
}

void TOptionsCommands::runNextImport() {
    // An import that reads its file on a worker thread holds the operation state until it ends.
    while (!m_chosenImports.isEmpty() && !m_form->Operations().Busy()) {
        QAction* action = m_chosenImports.takeFirst();
        // A command disabled since the wizard is dropped, not retried.
        if (!action->isEnabled())
            continue;
        emit importChosen(action);
    }
}

void TOptionsCommands::CustomizeCategories() {
    const std::string& appPath = m_form->UserDataPath();
    TDualListDialog chooser = newChooser(289);
    chooser.ShowCats = true;

    // Chosen keys are compared without case: an available "news/sport" is not offered while
    // "News/Sport" is chosen.
    QStringList chosenLower;
    for (const std::string& key : ReadCategoryIndexKeys(appPath)) {
        chooser.List2 << QString::fromStdString(key);
        chosenLower << chooser.List2.last().toLower();
    }
    for (const std::string& key : AvailableCategoryKeys(appPath)) {
        const QString k = QString::fromStdString(key);
        if (!chosenLower.contains(k.toLower()))
            chooser.List1 << k;
    }
    for (const QString& key : chooser.List1)
        chooser.Widths1 << categoryCompanion(appPath, key);
    for (const QString& key : chooser.List2)
        chooser.Widths2 << categoryCompanion(appPath, key);
    // Captions are rebuilt over both lists at once, so a name repeated across the two lists is
    // still noticed.
    showRepeatedPackages(chooser.List1 + chooser.List2, chooser.Widths1, chooser.Widths2);

    // Cancel writes nothing and emits nothing.
    if (!chooser.Execute(m_form))
        return;
    std::vector<std::string> keys;
    for (const QString& key : chooser.List2)
        keys.push_back(key.toStdString());
    std::string error;
    // A failed write is logged as an error and shown; the bar is not refilled.
    if (!WriteCategoryIndexKeys(appPath, keys, &error)) {
        m_form->WriteLog('E', QString::fromStdString(error));
        QMessageBox::critical(m_form, LangText(289), QString::fromStdString(error));
        return;
    }
    emit categoriesChanged();
}

void TOptionsCommands::CustomizeColumns(QTreeView* tree) {
    QHeaderView* header = tree->header();
    TDualListDialog chooser = newChooser(295);
    chooser.WidthVisible = true;
    chooser.WidthCaption = LangText(912);
    // Sections are walked in visual order, so both lists start in the order the header shows them.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const QString caption = tree->model()->headerData(logical, Qt::Horizontal).toString();
        const TDualCompanion width{QString::number(columnWidth(header, logical)), {}};
        if (header->isSectionHidden(logical)) {
            chooser.List1 << caption;
            chooser.Widths1 << width;
        } else {
            chooser.List2 << caption;
            chooser.Widths2 << width;
        }
    }
    if (!chooser.Execute(m_form))
        return;

    // Updates are held off while many sections move, and turned back on at the end.
    tree->setUpdatesEnabled(false);
    // Columns are matched by caption text; with two equal captions, the first logical column wins.
    auto logicalOf = [&](const QString& caption) {
        for (int i = 0; i < header->count(); ++i)
            if (tree->model()->headerData(i, Qt::Horizontal).toString() == caption)
                return i;
        return -1;
    };
    // The i-th chosen caption is moved to visual position i, shown and sized. A width that is not
    // a number reads as 0 and becomes 1.
    for (int i = 0; i < chooser.List2.size(); ++i) {
        const int logical = logicalOf(chooser.List2[i]);
        if (logical < 0)
            continue;
        header->moveSection(header->visualIndex(logical), i);
        header->setSectionHidden(logical, false);
        const int width = std::max(1, chooser.Widths2[i].Text.toInt());
        // A width the user chose for the column that takes the free width holds from now on.
        if (header->sectionResizeMode(logical) == QHeaderView::Stretch &&
            width != header->sectionSize(logical))
            header->setSectionResizeMode(logical, QHeaderView::Interactive);
        header->resizeSection(logical, width);
    }
    // Columns left out of the chosen list that are still visible are hidden. Their width is kept
    // as a header property for columnWidth; columns already hidden keep their earlier width.
    for (int logical = 0; logical < header->count(); ++logical) {
        if (chooser.List2.contains(tree->model()->headerData(logical, Qt::Horizontal).toString()) ||
            header->isSectionHidden(logical))
            continue;
        header->setProperty((QByteArray(kHiddenWidth) + QByteArray::number(logical)).constData(),
                            header->sectionSize(logical));
        header->setSectionHidden(logical, true);
    }
    tree->setUpdatesEnabled(true);
    // The new order, widths and hidden columns are saved at once.
    m_form->SaveColumnLayouts();
}
