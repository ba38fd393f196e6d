// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/views/RecordsList.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <memory>

TRecordsList::TRecordsList(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(ScrollPerPixel);
    verticalHeader()->hide();
    // A fixed section size with a minimum of 1 keeps every row at the header's one default height,
    // so FitRowHeight can set any positive height and all rows take it at once.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TRecordsList::FitRowHeight() {
    QStyleOptionViewItem option;
    // The delegate is asked for the size of row 0, column 0. Without a model the index is invalid,
    // and the delegate still answers for an empty item. A height of 0 or less, or the height
    // already in use, returns without touching the header.
    initViewItemOption(&option);
    const QModelIndex first = model() ? model()->index(0, 0) : QModelIndex();
    const int height = itemDelegate()->sizeHint(option, first).height();
    if (height <= 0 || height == verticalHeader()->defaultSectionSize())
        return;
    {
        // The header tells each row's new height one by one: a million signals for a large
        // folder. The view is laid out once instead.
        const QSignalBlocker quiet(verticalHeader());
        verticalHeader()->setDefaultSectionSize(height);
    }
    // The header's signals were blocked, so the view heard nothing of the new height. Its geometry
    // and viewport are refreshed here by hand; without this, the scroll bars and painted rows
    // would keep the old height.
    updateGeometries();
    viewport()->update();
}

QModelIndex TRecordsList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    switch (action) {
    case MoveHome:
    case MoveEnd:
        // The first or last row, not the first or last column of the row.
        return QTableView::moveCursor(action, modifiers | Qt::ControlModifier);
    case MoveLeft:
    case MoveRight:
        // Left and Right move the horizontal scroll bar one step and return the current index
        // unchanged, so neither the selection nor the current column moves.
        horizontalScrollBar()->triggerAction(action == MoveLeft ? QAbstractSlider::SliderSingleStepSub
                                                                : QAbstractSlider::SliderSingleStepAdd);
        return currentIndex();
    default:
        return QTableView::moveCursor(action, modifiers);
    }
}

namespace {
// Passes the changes of `from` on to `to`; `busy` keeps the echo from coming back.
void follow(QHeaderView* from, QHeaderView* to, const std::shared_ptr<bool>& busy) {
    // Each connection returns at once while `busy` is set. A change applied to `to` makes `to`
    // emit the same signal, and the reverse connection drops it. Logical columns the other header
    // lacks are ignored.
    QObject::connect(from, &QHeaderView::sectionResized, to, [from, to, busy](int logical, int, int size) {
        if (*busy || logical >= to->count())
            return;
        *busy = true;
        // Hiding a column tells its size as 0, showing it again its size.
        const bool hidden = from->isSectionHidden(logical);
        // Hidden state is copied first. The size is copied only for a shown column, so hiding a
        // column never writes its reported 0 into the other header.
        if (hidden != to->isSectionHidden(logical))
            to->setSectionHidden(logical, hidden);
        if (!hidden && to->sectionSize(logical) != size)
            to->resizeSection(logical, size);
        *busy = false;
    });
    QObject::connect(from, &QHeaderView::sectionMoved, to, [to, busy](int logical, int, int newVisual) {
        if (*busy || logical >= to->count())
            return;
        *busy = true;
        // The column's visual position in `to` is looked up, and the column is moved only when it
        // differs from the new one in `from`.
        if (const int at = to->visualIndex(logical); at != newVisual)
            to->moveSection(at, newVisual);
        *busy = false;
    });
    QObject::connect(from, &QHeaderView::sortIndicatorChanged, to,
                     [to, busy](int logical, Qt::SortOrder order) {
                         if (*busy)
                             return;
                         *busy = true;
                         to->setSortIndicator(logical, order);
                         *busy = false;
                     });
}
} // namespace

void KeepColumnsAlike(QHeaderView* one, QHeaderView* other) {
    // One flag is shared by both directions, so while either side is applying a change, the other
    // side's echo is ignored.
    auto busy = std::make_shared<bool>(false);
    follow(one, other, busy);
    follow(other, one, busy);
}

void CopyColumns(const QHeaderView* from, QHeaderView* to) {
    // This is a one-time copy through saveState and restoreState. No connection is made, so later
    // changes to either header are not followed.
    to->restoreState(from->saveState());
}
