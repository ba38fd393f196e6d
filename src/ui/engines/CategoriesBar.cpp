// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/engines/CategoriesBar.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <qdrawutil.h>

#include "core/engines/CategoryLibrary.h"
#include "core/search/EngineHealth.h"
#include "core/search/EngineRest.h"
#include "core/shell/TextCodec.h"
#include "ui/shell/Icons.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ProductInfo.h"

namespace {
// Roles kept on the kCatText column: the sunken look of a category while its dialog is open, and
// the engine's standing stored as the int of its TEngineStanding.
constexpr int kPressedRole = Qt::UserRole + 40;
constexpr int kEngineStateRole = Qt::UserRole + 41;
// Caption and engine standing are kept in separate roles from the text, so searches that read the
// text still see the plain category name and engine URL.
constexpr int kCaptionRole = Qt::UserRole + 42; // the shown caption, when it differs from the name
// Category rows are forced to this height by both sizeHint and Fill, which leaves room for a 32 by
// 32 icon with a 3 pixel margin.
constexpr int kCategoryHeight = 40;
const QColor kNavy(0, 0, 128);

QString Text(const std::string& bytes) {
    return BytesToQString(bytes);
}
} // namespace

// Names are compared without case, and each repeat is reported once, in lower case. For example,
// "Web", "web", "News", "WEB" give seen = web, news and the result "web".
QStringList RepeatedCategoryNames(const QStringList& names) {
    QStringList seen, repeated;
    for (const QString& name : names) {
        const QString lower = name.toLower();
        if (seen.contains(lower)) {
            if (!repeated.contains(lower))
                repeated << lower;
        } else {
            seen << lower;
        }
    }
    return repeated;
}

// Only a name that is repeated and has a package gets text 2711, filled with the name and then the
// package. A unique name, or one without a package, is shown as it is. The lookup lowers the name
// because `repeated` holds lower-case names.
QString CategoryCaption(const QString& category, const QString& package, const QStringList& repeated) {
    if (package.isEmpty() || !repeated.contains(category.toLower()))
        return category;
    return LangFormat(2711, {category, package});
}

// Fill builds the tree two levels deep: categories at the top, engines as their children.
bool IsCategoryItem(const QTreeWidgetItem* item) {
    return item && !item->parent();
}

void SetCategoryItemPressed(QTreeWidgetItem* item, bool pressed) {
    if (item)
        item->setData(kCatText, kPressedRole, pressed);
}

bool IsCategoryItemPressed(const QTreeWidgetItem* item) {
    return item && item->data(kCatText, kPressedRole).toBool();
}

// A null item reads as Normal. An item never marked reads as the standing whose value is 0,
// because toInt of a missing role returns 0.
TEngineStanding BarEngineState(const QTreeWidgetItem* item) {
    return item ? static_cast<TEngineStanding>(item->data(kCatText, kEngineStateRole).toInt())
                : TEngineStanding::Normal;
}

// The iterator visits every item in tree order, including engines inside collapsed categories, so
// hidden selected engines are counted too.
std::vector<QTreeWidgetItem*> SelectedBarItems(QTreeWidget* tree) {
    std::vector<QTreeWidgetItem*> out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->isSelected())
            out.push_back(*it);
    return out;
}

// A category becomes a key "package\category", for example package "Std" and category "Books" give
// "Std\Books". An engine becomes the file path built from its parent's package and its own name.
// Selecting a category and one of its engines puts both into the result.
TBarSelection BarSelectionSources(QTreeWidget* tree, const std::string& appPath) {
    TBarSelection out;
    for (QTreeWidgetItem* item : SelectedBarItems(tree)) {
        if (IsCategoryItem(item)) {
            out.CategoryKeys.push_back(
                QStringToBytes(item->text(kCatFirstColumn) + QLatin1Char('\\') + item->text(kCatText)));
        } else {
            out.EngineFiles.push_back(EngineFilePath(appPath,
                                                     QStringToBytes(item->parent()->text(kCatFirstColumn)),
                                                     QStringToBytes(item->text(kCatFirstColumn))));
        }
    }
    return out;
}

// ---------------------------------------------------------------- drawing

QSize TCategoryBarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Only top-level rows, the categories, get the fixed height; engines keep the style's height.
    if (!index.parent().isValid())
        size.setHeight(kCategoryHeight);
    return size;
}

void TCategoryBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // An engine is drawn by the style as usual, with only the font and colours changed: grey
    // italic while resting, dark red while failing, navy otherwise. HighlightedText gets the same
    // colour, so a selected engine keeps its colour.
    if (index.parent().isValid()) {
        // An engine: its text underlined in navy, one pixel lower.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.font.setUnderline(true);
        const auto state = static_cast<TEngineStanding>(index.data(kEngineStateRole).toInt());
        const QColor colour = state == TEngineStanding::Resting   ? QColor(Qt::gray)
                              : state == TEngineStanding::Failing ? QColor(Qt::darkRed)
                                                                  : kNavy;
        opt.font.setItalic(state == TEngineStanding::Resting);
        opt.palette.setColor(QPalette::Text, colour);
        opt.palette.setColor(QPalette::HighlightedText, colour);
        opt.rect.translate(0, 1);
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        return;
    }

    // A category: a raised button, or a pressed one while its dialog is open.
    const bool pressed = index.data(kPressedRole).toBool();
    // r is one pixel smaller at the right and bottom, so the shade panel's edge lines fall inside
    // option.rect.
    const QRect r = option.rect.adjusted(0, 0, -1, -1);
    painter->save();
    painter->fillRect(option.rect, option.palette.button());
    if (option.state & QStyle::State_Selected) {
        QColor tint = option.palette.highlight().color();
        // The selection tint is 60 of 255 opaque, so the button face still shows through it.
        tint.setAlpha(60);
        painter->fillRect(r, tint);
    }
    qDrawShadePanel(painter, r, option.palette, pressed, 1);
    // A pressed button moves its icon and text 2 pixels to the right only; their tops stay where
    // they are.
    const int shift = pressed ? 2 : 0;
    int textLeft = r.left() + 3 + shift;
    const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    // With r.left() at 0, a raised button with an icon paints it at x 3 and starts the text at 3 +
    // 32 + 6 = 41. Pressed, they move to 5 and 43. Without an icon, the text starts at 9.
    if (!icon.isNull()) {
        const QSize iconSize(32, 32);
        icon.paint(painter, QRect(QPoint(r.left() + 3 + shift, r.top() + 3), iconSize));
        textLeft += iconSize.width() + 6;
    } else {
        textLeft += 6;
    }
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(option.palette.color(QPalette::ButtonText));
    // The text ends 2 pixels before the panel's right edge, and longer captions are cut with an
    // ellipsis to fit that width.
    const QRect textRect(textLeft, r.top(), r.right() - textLeft - 2, r.height());
    const QVariant caption = index.data(kCaptionRole);
    const QString shown = caption.isValid() ? caption.toString() : index.data(Qt::DisplayRole).toString();
    const QString text = QFontMetrics(bold).elidedText(shown, Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    // The focus frame sits 2 pixels inside the panel, so it does not cover the shaded edges.
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.rect = r.adjusted(2, 2, -2, -2);
        focus.palette = option.palette;
        QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }
    painter->restore();
}

// ---------------------------------------------------------------- the bar

TCategoriesBar::TCategoriesBar(TMainForm* form) : QObject(form), m_form(form), m_tree(form->treeCats()) {
    setObjectName(QStringLiteral("CategoriesBar"));
    // Three columns, of which only kCatText shows. The hidden first column holds a category's
    // package or an engine's name, and the other hidden one holds the description.
    m_tree->setColumnCount(3);
    m_tree->setColumnHidden(kCatFirstColumn, true);
    m_tree->setColumnHidden(kCatDescription, true);
    // Extended selection lets Ctrl and Shift clicks gather the several categories and engines that
    // BarSelectionSources reads.
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setItemDelegate(new TCategoryBarDelegate(m_tree));
    m_tree->setIconSize(QSize(32, 32));
    // Mouse tracking makes moves arrive without a button held, which the hover timing in
    // eventFilter needs.
    m_tree->setMouseTracking(true);
    m_tree->header()->setSectionsClickable(true);
    m_tree->header()->setStretchLastSection(true);
    // The header reads like a link: underlined in the highlight colour, centred.
    QTreeWidgetItem* header = m_tree->headerItem();
    QFont headerFont = m_tree->header()->font();
    headerFont.setUnderline(true);
    header->setFont(kCatText, headerFont);
    header->setForeground(kCatText, m_tree->palette().brush(QPalette::Highlight));
    header->setTextAlignment(kCatText, Qt::AlignCenter);

    // A single-shot timer: armHover restarts it on each move, so only a pause after the last move
    // acts.
    m_hover.setSingleShot(true);
    connect(&m_hover, &QTimer::timeout, this, &TCategoriesBar::hoverFired);

    // Hovering the bar or its strip shows it; hovering the other areas slides it back.
    QList<QWidget*> areas{m_form->pnlCategories(),
                          m_tree->viewport(),
                          m_form->pnlCategoryVis(),
                          m_form->Viewer()->viewport(),
                          static_cast<QWidget*>(m_form->MainBar()),
                          static_cast<QWidget*>(m_form->ToolsBar()),
                          static_cast<QWidget*>(m_form->tbPresentation())};
    // The folders and records views.
    for (QAbstractItemView* view :
         m_form->TreePanel()->findChildren<QAbstractItemView*>(Qt::FindDirectChildrenOnly))
        areas << view->viewport();
    // Each area is filtered so eventFilter can tell, from the watched widget, whether the pointer
    // is over the bar or elsewhere.
    for (QWidget* w : areas) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    // The Viewer itself is watched for Enter, and the tree for key presses; both are handled in
    // eventFilter.
    m_form->Viewer()->installEventFilter(this);
    m_tree->installEventFilter(this);

    // A change in an engine's text column is taken as its check box being toggled. The flag relies
    // on itemChanged arriving before itemClicked for the same click. Category items are excluded,
    // so SetCategoryItemPressed's data changes never set it.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == kCatText && !IsCategoryItem(item))
            m_checkChanged = true;
    });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // The flag is read and cleared on every click, so a toggle only ever suppresses the search
        // of its own click.
        const bool toggled = m_checkChanged;
        m_checkChanged = false;
        // Ctrl and Shift clicks only build a selection; a click on a check box only checks.
        if (!item || toggled ||
            (QApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
            return;
        emit searchRequested();
    });
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &TCategoriesBar::showContextMenu);

    // The action is connected once here; showContextMenu decides each time whether it is enabled.
    if (QAction* wake = m_form->Action(QStringLiteral("actWakeEngine")))
        connect(wake, &QAction::triggered, this, &TCategoriesBar::wakeEngine);
    if (QMenu* menu = m_form->Menu(QStringLiteral("popCategories"))) {
        if (auto* search = menu->findChild<QAction*>(QStringLiteral("miSearchCategory"))) {
            search->setEnabled(true);
            connect(search, &QAction::triggered, this, [this] { emit searchRequested(); });
        }
        if (auto* props = menu->findChild<QAction*>(QStringLiteral("miCategoryProperties"))) {
            // The action acts only when the current item is a category.
            connect(props, &QAction::triggered, this, [this] {
                QTreeWidgetItem* item = m_tree->currentItem();
                if (IsCategoryItem(item))
                    emit categoryPropertiesRequested(item);
            });
        }
    }
}

// Reads the category index from the user data path and rebuilds the whole tree: one top-level item
// per category and one checkable child per engine.
void TCategoriesBar::Fill() {
    const std::string& appPath = m_form->UserDataPath();
    TCategoryIndex index = LoadCategoryIndex(appPath);
    // Without the index, the tree keeps whatever it showed before, and the engine marks are not
    // refreshed.
    if (!index.IndexFound) {
        // Not modal: the start-up goes on, and the bar stays as it is.
        auto* box = new QMessageBox(QMessageBox::Critical, ProgramName(),
                                    QStringLiteral("Data\\Engines\\Categories.ini not found!"),
                                    QMessageBox::Ok, m_form);
        box->setObjectName(QStringLiteral("CategoriesIndexMissing"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
        return;
    }
    for (const std::string& name : index.FoundCategoryNames)
        m_form->RecentCategories.Add(Text(name));

    // All names are gathered before any item is made, because a caption depends on whether its
    // name repeats anywhere in the index.
    QStringList names;
    for (const TCategoryItem& cat : index.Items)
        names << Text(cat.Category);
    const QStringList repeated = RepeatedCategoryNames(names);

    // Signals stay blocked while building, so setCheckState neither sets m_checkChanged nor
    // reaches other listeners of itemChanged.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    for (const TCategoryItem& cat : index.Items) {
        auto* item = new QTreeWidgetItem(m_tree);
        item->setText(kCatText, Text(cat.Category));
        item->setText(kCatFirstColumn, Text(cat.Package));
        item->setText(kCatDescription, Text(cat.Cat.Description));
        // The text stays the category's name (searches read it); the button shows the caption.
        const QString caption = CategoryCaption(item->text(kCatText), item->text(kCatFirstColumn), repeated);
        if (caption != item->text(kCatText)) {
            item->setData(kCatText, kCaptionRole, caption);
            item->setData(kCatText, Qt::AccessibleTextRole, caption);
        }
        item->setToolTip(kCatText, item->text(kCatFirstColumn));
        item->setSizeHint(kCatText, QSize(0, kCategoryHeight));
        // An empty icon path gets the default icon. A path whose 32 by 32 pixmap comes out null
        // leaves the item without an icon, and paint then lays out the text without one.
        if (cat.IconPath.empty()) {
            item->setIcon(kCatText, DefaultCategoryIcon());
        } else {
            const QIcon icon(QString::fromStdString(cat.IconPath));
            if (!icon.pixmap(32, 32).isNull())
                item->setIcon(kCatText, icon);
        }
        for (const auto& entry : cat.Entries) {
            auto* child = new QTreeWidgetItem(item);
            // For an engine, the visible column holds its URL and the hidden first column its
            // name, which MarkEngineStates and BarSelectionSources look up.
            child->setText(kCatText, Text(entry->EngineURL));
            child->setText(kCatFirstColumn, Text(entry->EngineName));
            child->setText(kCatDescription, Text(entry->EngineDescription));
            child->setToolTip(kCatText, child->text(kCatFirstColumn));
            child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
            child->setCheckState(kCatText, entry->Used ? Qt::Checked : Qt::Unchecked);
        }
    }
    // The first category becomes current and is scrolled into view; an empty index leaves no
    // current item.
    if (m_tree->topLevelItemCount() > 0) {
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
        m_tree->scrollToItem(m_tree->topLevelItem(0));
    }
    // Clearing the tree dropped every standing, so the marks are recomputed for the new items.
    MarkEngineStates();
}

void TCategoriesBar::MarkEngineStates() {
    // When neither file is named, nothing happens and the existing marks and tooltips stay.
    // Otherwise each file is loaded only when it is named.
    if (RestFile.empty() && StatsFile.empty())
        return;
    TEngineRest rest(RestFile);
    TEngineHealth health(StatsFile);
    std::string note;
    if (!RestFile.empty())
        rest.Load(&note);
    if (!StatsFile.empty())
        health.Load(&note);
    // One time is taken for all engines, so every engine is judged against the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QSignalBlocker block(m_tree);
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        QTreeWidgetItem* item = *it;
        if (IsCategoryItem(item))
            continue;
        QString note;
        const TEngineStanding state =
            EngineStanding(QStringToBytes(item->text(kCatFirstColumn)), rest, health, now, &note);
        item->setData(kCatText, kEngineStateRole, static_cast<int>(state));
        // The tooltip is the engine's name, with the standing's note on a second line when there
        // is one, for example "Books" and "Books\nresting".
        item->setToolTip(kCatText, item->text(kCatFirstColumn) +
                                       (note.isEmpty() ? QString() : QStringLiteral("\n") + note));
    }
}

// Wakes the engine the context menu was opened on. m_menuEngine is empty when that was a category,
// and then nothing is woken. The rest file is saved only when Wake reports a change, and the marks
// are redrawn either way.
void TCategoriesBar::wakeEngine() {
    TEngineRest rest(RestFile);
    rest.Load();
    if (!m_menuEngine.isEmpty() && rest.Wake(QStringToBytes(m_menuEngine), QDateTime::currentDateTimeUtc()))
        rest.Save();
    MarkEngineStates();
}

void TCategoriesBar::showContextMenu(const QPoint& pos) {
    QTreeWidgetItem* item = m_tree->itemAt(pos);
    QMenu* menu = m_form->Menu(QStringLiteral("popCategories"));
    // A right click on empty space, or a form without this menu, shows nothing.
    if (!item || !menu)
        return;
    if (auto* props = menu->findChild<QAction*>(QStringLiteral("miCategoryProperties")))
        props->setEnabled(IsCategoryItem(item));
    // The engine's name is kept because popup does not wait. wakeEngine runs later from the
    // action, when the item under the pointer is no longer known.
    m_menuEngine = IsCategoryItem(item) ? QString() : item->text(kCatFirstColumn);
    if (QAction* wake = m_form->Action(QStringLiteral("actWakeEngine")))
        wake->setEnabled(BarEngineState(item) == TEngineStanding::Resting);
    menu->popup(m_tree->viewport()->mapToGlobal(pos));
}

bool TCategoriesBar::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == m_tree) {
            auto* key = static_cast<QKeyEvent*>(event);
            QTreeWidgetItem* item = m_tree->currentItem();
            // Return and Enter search for the current item and are consumed, so the tree does not
            // act on them too.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && item) {
                emit searchRequested();
                return true;
            }
            if (key->key() == Qt::Key_Space && item) {
                if (IsCategoryItem(item))
                    item->setExpanded(!item->isExpanded());
                else
                    item->setCheckState(kCatText, item->checkState(kCatText) == Qt::Checked ? Qt::Unchecked
                                                                                            : Qt::Checked);
                // setCheckState has just set m_checkChanged through itemChanged. It is cleared
                // here so that the next mouse click is not taken as a check-box toggle.
                m_checkChanged = false;
                return true;
            }
        }
        break;
    case QEvent::MouseMove: {
        // Over the bar while it is not docked, a show is armed; elsewhere while it is docked, a
        // hide is armed. Any other move cancels a pending change. For example, touching the strip
        // and leaving it before kShowDelayMs passes shows nothing.
        const bool overBar = watched == m_form->pnlCategories() || watched == m_tree->viewport() ||
                             watched == m_form->pnlCategoryVis();
        if (overBar && !m_form->CategoriesBarDocked())
            armHover(true);
        else if (!overBar && m_form->CategoriesBarDocked())
            armHover(false);
        else
            m_hover.stop();
        break;
    }
    case QEvent::Enter:
        // Entering the Viewer while the bar is docked starts the hide at once, without waiting for
        // a move.
        if (watched == m_form->Viewer() && m_form->CategoriesBarDocked())
            armHover(false);
        break;
    default:
        break;
    }
    // Events are always passed on, so the filter never keeps the watched widgets from their own
    // mouse handling.
    return QObject::eventFilter(watched, event);
}

void TCategoriesBar::armHover(bool show) {
    // Only the last move counts.
    m_hover.stop();
    m_hoverShows = show;
    m_hover.start(show ? kShowDelayMs : kHideDelayMs);
}

void TCategoriesBar::hoverFired() {
    QAction* bar = m_form->Action(QStringLiteral("actViewCatBar"));
    // The check state of actViewCatBar stands for whether the bar is shown. When it already
    // matches, the window is left alone; otherwise it is switched and the window options are
    // applied.
    if (bar->isChecked() == m_hoverShows)
        return;
    bar->setChecked(m_hoverShows);
    m_form->ApplyWindowOptions();
}
