// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/views/ViewDelegates.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>
#include <QTreeView>
#include <algorithm>

#include "core/session/SessionTree.h"
#include "core/shell/DateUtil.h"
#include "core/shell/TextCodec.h"
#include "core/shell/finder_utils.h"
#include "ui/shell/Icons.h"
#include "ui/shell/LangTexts.h"
#include "ui/shell/LangUnit.h"

// Reads the node pointer that the model stores as a quintptr under NodeRole, always from column 0,
// so every cell of a row resolves to the same node; a row without that role yields 0 and so a null
// pointer, which both delegates check before drawing.
TSessionNode* IndexNode(const QModelIndex& index) {
    return reinterpret_cast<TSessionNode*>(index.siblingAtColumn(0).data(NodeRole).value<quintptr>());
}

// Only top-level rows count as heads: an invalid index or any child row gives 0. Children hang off
// column 0, so the count asks the model for the rows under that sibling; a head with three grouped
// records returns 3.
int HeadMemberCount(const QModelIndex& index) {
    if (!index.isValid() || index.parent().isValid())
        return 0;
    return index.model()->rowCount(index.siblingAtColumn(0));
}

// Draws a bold "+N" badge flush with the cell's right edge and hands back the space left for the
// text. With no members, or when the badge would be too wide, the cell comes back unchanged.
QRect DrawMemberCount(QPainter* painter, const QRect& cell, const QModelIndex& index) {
    const int members = HeadMemberCount(index);
    if (members <= 0)
        return cell;
    const QString count = QStringLiteral("+") + QString::number(members);
    QFont font = painter->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // Eight pixels of padding around the count text, shared by the centred text inside the badge.
    const int width = metrics.horizontalAdvance(count) + 8;
    // The badge is dropped when it would take more than half the cell: a 30-pixel badge in a
    // 50-pixel cell gives 60 > 50, so the title keeps the whole cell.
    if (width * 2 > cell.width())
        return cell;
    // Right-aligned and vertically centred, two pixels taller than a line of the bold font.
    const QRect badge(cell.right() - width + 1, cell.top() + (cell.height() - metrics.height() - 2) / 2,
                      width, metrics.height() + 2);
    painter->save();
    painter->setFont(font);
    // Replaces the current pen with a plain one-pixel pen in the same colour, so the outline takes
    // the row's text colour.
    painter->setPen(painter->pen().color());
    // Shrinking by one pixel keeps the outline inside the badge rectangle.
    painter->drawRoundedRect(badge.adjusted(0, 0, -1, -1), 3, 3);
    painter->drawText(badge, Qt::AlignCenter | Qt::TextSingleLine, count);
    painter->restore();
    // Besides the badge width, four more pixels are taken off as a gap between the text and the
    // badge.
    return cell.adjusted(0, 0, -width - 4, 0);
}

void TExpanderStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    // Only the branch indicator of rows that have children is drawn here; every other primitive,
    // and branch lines without children, go to the base style.
    if (element != PE_IndicatorBranch || !(option->state & State_Children)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The box is at most 11 pixels and shrinks to leave a pixel on each side of a small branch
    // area: a 20x9 area gives a 7-pixel box.
    const int side = std::min({11, option->rect.width() - 2, option->rect.height() - 2});
    QRect box(0, 0, side, side);
    box.moveCenter(option->rect.center());
    painter->save();
    // Antialiasing is off so the one-pixel frame and strokes land on whole pixels.
    painter->setRenderHint(QPainter::Antialiasing, false);
    // Filling with the base colour keeps the sign readable on a selected row whatever its
    // highlight colour.
    painter->fillRect(box, option->palette.color(QPalette::Base));
    painter->setPen(option->palette.color(QPalette::Text));
    painter->drawRect(box.adjusted(0, 0, -1, -1));
    const int mid = box.top() + box.height() / 2;
    const int centre = box.left() + box.width() / 2;
    painter->drawLine(box.left() + 2, mid, box.right() - 2, mid);
    // The vertical stroke is drawn only while the row is closed, so a closed head shows a plus and
    // an open one a minus.
    if (!(option->state & State_Open))
        painter->drawLine(centre, box.top() + 2, centre, box.bottom() - 2);
    painter->restore();
}

// Reachable maps to 1, unreachable to 2 and new to 3; any other status maps to 0. A local file
// adds 7, so an unreachable local file gives 9.
int StatePictureIndex(int status, bool localFile) {
    int picture = 0;
    if (status == lsReachable)
        picture = 1;
    else if (status == lsUnreachable)
        picture = 2;
    else if (status == lsNew)
        picture = 3;
    return localFile ? picture + 7 : picture;
}

// Scales the score over the inner width (width - 4), then clamps the edge. With left 10, width 104
// and score 50: 10 + 100 / 100.0 * 50 = 60. A score of 0 gives 10, which is raised to 14, so even
// an empty score shows a two-pixel sliver.
int ScoreBarRight(int left, int width, int score) {
    const int innerLeft = left + 2;
    int right = left + static_cast<int>((width - 4) / 100.0 * score);
    if (right < innerLeft + 2)
        right = innerLeft + 2;
    if (right > left + width - 2)
        right = left + width - 3;
    return right;
}

namespace {
void drawBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) {
    // A copy with no text, icon or check indicator makes the style paint only the item background
    // (selection, hover, focus), because the delegates draw the content themselves.
    QStyleOptionViewItem bg = option;
    bg.text.clear();
    bg.icon = QIcon();
    bg.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    bg.index = index;
    const QWidget* w = option.widget;
    // The view's own style is used when there is a widget, so backgrounds match the view;
    // otherwise the application style.
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &bg, painter, w);
}

QColor textColor(const QStyleOptionViewItem& option) {
    return option.state & QStyle::State_Selected ? option.palette.color(QPalette::HighlightedText)
                                                 : option.palette.color(QPalette::Text);
}

void drawLine(QPainter* painter, const QRect& rect, const QString& text) {
    // Text too wide for the rect loses its tail to an ellipsis and stays on one vertically centred
    // line.
    const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width());
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// Descriptions turn into one line of plain text for the second row line.
QString oneLine(const std::string& description) {
    QString text = BytesToQString(StripTags(description));
    // CR and LF become spaces, then simplified() trims the ends and collapses runs of whitespace,
    // so "a\r\n  b" becomes "a b".
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}
} // namespace

void TRecordsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const TSessionNode* node = IndexNode(index);
    const TEntryRec* rec = node ? node->Record() : nullptr;
    // Rows without a record get the default painting.
    if (!rec) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    drawBackground(painter, option, index);
    // A null options pointer means single-line rows.
    const bool details = m_opts && m_opts->ViewRecordsDetails;
    QFont font = option.font;
    // Unread records are drawn bold.
    font.setBold(!rec->Read);
    painter->setFont(font);
    painter->setPen(textColor(option));
    QRect cell = option.rect.adjusted(2, 1, -2, 0);
    // In details mode the cell content is confined to the top 19 pixels, the single-line row
    // height, so the lower part stays free for the description.
    if (details)
        cell.setHeight(19);

    switch (index.column()) {
    case rcLink: {
        QFont link = option.font;
        link.setUnderline(true);
        painter->setFont(link);
        drawLine(painter, cell, BytesToQString(rec->Link));
        break;
    }
    case rcScore: {
        // A 10-pixel bar placed 2 + (h - 13) / 2 below the cell top; in a 19-pixel cell that is 5,
        // so the bar spans rows 5 to 14.
        QRect bar(cell.left(), cell.top() + 2 + (cell.height() - 13) / 2, cell.width(), 10);
        // Scores outside 0..100 are clamped before scaling: 130 draws as a full bar, -5 as an
        // empty one.
        const int score = std::min(100, std::max(0, static_cast<int>(rec->Score)));
        const int right = ScoreBarRight(bar.left(), bar.width(), score);
        painter->setPen(textColor(option));
        painter->drawRect(bar.adjusted(0, 0, -1, -1));
        // The view's colours give the bar its colour; on a selection of the same colour it takes
        // the selected text's.
        QColor fill = option.palette.color(QPalette::LinkVisited);
        if (option.state & QStyle::State_Selected && fill == option.palette.color(QPalette::Highlight))
            fill = textColor(option);
        // The fill starts two pixels inside the frame and ends at the scaled right edge.
        painter->fillRect(QRect(QPoint(bar.left() + 2, bar.top() + 2), QPoint(right, bar.bottom() - 2)),
                          fill);
        break;
    }
    case rcStatus: {
        // The 16x16 legend picture is centred in the cell.
        const QPixmap pic = LegendPicture(StatePictureIndex(rec->Status, rec->LocalFile));
        painter->drawPixmap(cell.left() + (cell.width() - 16) / 2, cell.top() + (cell.height() - 16) / 2,
                            pic);
        break;
    }
    case rcParked: {
        // Picture 11 marks a parked record and 12 one that is not.
        const QPixmap pic = LegendPicture(rec->Parked ? 11 : 12);
        painter->drawPixmap(cell.left() + (cell.width() - 16) / 2, cell.top() + (cell.height() - 16) / 2,
                            pic);
        break;
    }
    case rcDate:
        drawLine(painter, cell, BytesToQString(ShortDateText(rec->Date)));
        break;
    case rcSize:
        drawLine(painter, cell, LangSizeText(rec->DocSize));
        break;
    case rcSource:
        drawLine(painter, cell, BytesToQString(rec->Source));
        break;
    default:
        // Any column without its own case (the title column among them) shows the title, with the
        // member badge of a head row.
        drawLine(painter, DrawMemberCount(painter, cell, index), BytesToQString(rec->Title));
        break;
    }

    // The description line runs under the whole row; each cell draws its own part of it.
    if (details && option.rect.height() >= kDetailsRowHeight - 2) {
        QFont small(QStringLiteral("Tahoma"), 8);
        painter->setFont(small);
        QColor c = textColor(option);
        // Alpha 190 dims the description against the title line.
        c.setAlpha(190);
        painter->setPen(c);
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        const auto* tree = qobject_cast<const QTreeView*>(view);
        const auto* list = qobject_cast<const QTableView*>(view);
        // The header is taken from a tree or a table view; any other view has none, and the line
        // then starts at this cell.
        const QHeaderView* columns = tree ? tree->header() : list ? list->horizontalHeader() : nullptr;
        int indent = 7;
        // Child rows move right by the tree indentation so their description lines up under their
        // own nested title.
        if (tree && index.parent().isValid())
            indent += tree->indentation();
        // The line starts at the row's left edge (the first visible column) and each cell
        // paints the part of it that falls inside the cell.
        int rowLeft = option.rect.left();
        // logicalIndex(0) is the column shown leftmost, so the line keeps its anchor at the
        // visible left edge when columns have been moved.
        if (columns)
            rowLeft = view->visualRect(index.siblingAtColumn(columns->logicalIndex(0))).left();
        // The line reaches from its start to the viewport's right edge; without a view it is 600
        // pixels wide.
        const int visibleWidth = view ? view->viewport()->width() - rowLeft - indent : 600;
        // At least 40 pixels wide, 16 tall and 20 pixels below the row top, which in a 40-pixel
        // row is rows 20 to 35.
        const QRect line(rowLeft + indent, option.rect.top() + 20, std::max(40, visibleWidth), 16);
        // Every cell draws the same full-width text, but clipping to its own rect keeps only its
        // share, and the shares join into one line across the row.
        painter->setClipRect(option.rect);
        painter->drawText(
            line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            painter->fontMetrics().elidedText(oneLine(rec->Description), Qt::ElideRight, line.width()));
    }
    painter->restore();
}

QSize TRecordsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // The height is fixed, 40 with descriptions and 19 without, whatever the content.
    s.setHeight(m_opts && m_opts->ViewRecordsDetails ? kDetailsRowHeight : 19);
    return s;
}

void TFoldersDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const TSessionNode* node = IndexNode(index);
    const TEntryPRec* folder = node ? node->Folder() : nullptr;
    // Rows without a folder get the default painting.
    if (!folder) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    drawBackground(painter, option, index);
    // The model counts a folder's unread records once per change, not at every paint.
    const int unread = index.siblingAtColumn(fcNew).data(SortKeyRole).toInt();
    QFont font = option.font;
    // Folders with unread records are drawn bold in every column.
    font.setBold(unread > 0);
    painter->setFont(font);
    painter->setPen(textColor(option));
    QRect cell = option.rect.adjusted(2, 1, -2, 0);
    // The keywords column draws picture 4 or 5, depending on the focused-folder role of column 0,
    // then the text 21 pixels further right: a 16-pixel picture plus a gap. The member badge takes
    // its room from that text.
    if (index.column() == fcKeywords) {
        const bool focused = index.siblingAtColumn(0).data(FocusedFolderRole).toBool();
        painter->drawPixmap(cell.left() + 1, cell.top() + (cell.height() - 16) / 2,
                            LegendPicture(focused ? 4 : 5));
        drawLine(painter, DrawMemberCount(painter, cell.adjusted(21, 0, 0, 0), index),
                 index.data(Qt::DisplayRole).toString());
    } else if (index.column() == fcNew) {
        // A zero unread count leaves the cell blank rather than showing 0.
        if (unread > 0)
            drawLine(painter, cell, QString::number(unread));
    } else {
        drawLine(painter, cell, index.data(Qt::DisplayRole).toString());
    }
    painter->restore();
}

QSize TFoldersDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // The style's height is kept unless it is under 17 pixels.
    s.setHeight(std::max(17, s.height()));
    return s;
}
