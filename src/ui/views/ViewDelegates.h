// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Cell drawing of the folders view and the records view: fonts by read state, the score
// bar, the state and parked pictures, and the description line of two-line rows.

#include <QProxyStyle>
#include <QStyledItemDelegate>

#include "core/shell/finderOptsUnit.h"
#include "ui/shell/SessionModel.h"

class TSessionNode;

TSessionNode* IndexNode(const QModelIndex& index);

// The legend picture of a record's state (0-3 web, 7-10 local file).
int StatePictureIndex(int status, bool localFile);
// The right edge of the inner score bar in a cell from `left` of width `width`.
int ScoreBarRight(int left, int width, int score);
// Row height of the records view: 40 with descriptions, else the style's own.
constexpr int kDetailsRowHeight = 40;

// How many members a head row of a thread or group holds (0 for any other row).
int HeadMemberCount(const QModelIndex& index);
// Draws "+N" at the right of `cell` for a head row with N members; returns the room left.
QRect DrawMemberCount(QPainter* painter, const QRect& cell, const QModelIndex& index);

// The expander of a thread or group head: a framed plus or minus in the text colour on the
// base colour, which stays clear on a selected row of any colour scheme.
class TExpanderStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

class TRecordsDelegate : public QStyledItemDelegate {
public:
    TRecordsDelegate(const TFinderOpts* opts, QObject* parent) : QStyledItemDelegate(parent), m_opts(opts) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const TFinderOpts* m_opts;
};

class TFoldersDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
