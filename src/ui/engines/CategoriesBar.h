// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The categories bar (`treeCats` of the main window): filled from the category index, drawn as
// a column of buttons with their engines below, started from by a click or Enter, and sliding
// out of its strip while the mouse rests over it.
//
// Item columns: 0 the text (category name, or the engine's URL), 1 the first column text (the
// package folder, or the engine's name), 2 the description. Columns 1 and 2 are not shown.

#include <QObject>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "ui/search/EngineTexts.h"

class QTreeWidget;
class QTreeWidgetItem;
class TMainForm;

enum TCategoryBarColumn { kCatText = 0, kCatFirstColumn = 1, kCatDescription = 2 };

// A category item stands at the top level; engine items are its children.
bool IsCategoryItem(const QTreeWidgetItem* item);
// A category item drawn pressed (while the search dialog opened from it is showing).
void SetCategoryItemPressed(QTreeWidgetItem* item, bool pressed);
bool IsCategoryItemPressed(const QTreeWidgetItem* item);

// Category names that stand in more than one package (compared as lower case): where a name
// repeats, the bar and the chooser show the package beside it.
QStringList RepeatedCategoryNames(const QStringList& names);
// "Web (Test)" for a repeated name, else the name alone.
QString CategoryCaption(const QString& category, const QString& package, const QStringList& repeated);

// The selected items of the bar in tree order.
std::vector<QTreeWidgetItem*> SelectedBarItems(QTreeWidget* tree);

// Where a search started from the bar's selection takes its engines: the category keys of
// the selected category items and the engine files of the selected engine items, in tree order.
struct TBarSelection {
    std::vector<std::string> CategoryKeys;
    std::vector<std::string> EngineFiles;
};
TBarSelection BarSelectionSources(QTreeWidget* tree, const std::string& appPath);

// How an engine item of the bar stands (resting, failing), as MarkEngineStates found it.
TEngineStanding BarEngineState(const QTreeWidgetItem* item);

// Draws category items as buttons and engine items underlined in navy (resting ones grey and in
// italics, failing ones in dark red).
class TCategoryBarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TCategoriesBar : public QObject {
    Q_OBJECT
public:
    explicit TCategoriesBar(TMainForm* form);

    // Fills the bar from "Data/Engines/Categories.ini" (start-up and after library changes).
    void Fill();
    // Marks the engines that rest or fail, from the rest and statistics files (after a run).
    void MarkEngineStates();
    // The engine rests and statistics the marks come from; empty: no marks.
    std::string RestFile;
    std::string StatsFile;

    // Hover delays: showing the bar from its strip, sliding it back from the views.
    static constexpr int kShowDelayMs = 300;
    static constexpr int kHideDelayMs = 170;
    bool HoverTimerActive() const { return m_hover.isActive(); }

signals:
    // A search from the bar's selection (click, Enter, "&Search this category ...").
    void searchRequested();
    // "&Category properties" for the category item under the context menu.
    void categoryPropertiesRequested(QTreeWidgetItem* category);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void armHover(bool show);
    void hoverFired();
    void showContextMenu(const QPoint& pos);
    // "Wake engine" on the engine item under the context menu.
    void wakeEngine();

    TMainForm* m_form;
    QTreeWidget* m_tree;
    QTimer m_hover;
    bool m_hoverShows = false;
    bool m_checkChanged = false; // a click toggled an engine's check box, not a search
    QString m_menuEngine;        // the engine item's name under the last context menu
};
