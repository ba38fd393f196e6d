// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The flat records list: a folder's records one row each, every row as high as the others, so
// that showing a folder lays out only the rows in sight (a tree lays out all of them first and
// keeps an item for each). Rows are selected whole; Home and End go to the first and the last
// record, Left and Right scroll, as in the tree it stands in for.

#include <QTableView>

class QHeaderView;

class TRecordsList : public QTableView {
    Q_OBJECT
public:
    explicit TRecordsList(QWidget* parent = nullptr);
    // Gives every row the height its delegate asks for (one line, or two with descriptions).
    void FitRowHeight();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

// Keeps the columns of two headers over one model alike: widths, order, hidden columns and
// the sort indicator follow whichever header changes.
void KeepColumnsAlike(QHeaderView* one, QHeaderView* other);
// Gives `to` the whole column layout of `from` (resize modes included).
void CopyColumns(const QHeaderView* from, QHeaderView* to);
