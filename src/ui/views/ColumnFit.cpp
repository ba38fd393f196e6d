// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/views/ColumnFit.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace {
// Room beside a caption for the cell margins and the sort arrow.
constexpr int kCaptionRoom = 24;
constexpr int kCellRoom = 12;
constexpr int kIconColumn = 34;

int CaptionWidth(QTreeView* tree, int column) {
    const QFontMetrics fm(tree->header()->font());
    // A header cell with a picture shows the picture instead of its caption.
    const QString caption = tree->model()->headerData(column, Qt::Horizontal).toString();
    if (caption.isEmpty() || tree->model()->headerData(column, Qt::Horizontal, Qt::DecorationRole).isValid())
        return kIconColumn;
    return fm.horizontalAdvance(caption) + kCaptionRoom;
}

int FitWidth(QTreeView* tree, const TColumnSample& sample) {
    const int caption = CaptionWidth(tree, sample.column);
    if (sample.text.isEmpty())
        return caption;
    QFont font = tree->font();
    font.setBold(sample.bold);
    return std::max(caption, QFontMetrics(font).horizontalAdvance(sample.text) + kCellRoom);
}
// The first pane's wanted width, checked once the splitter has been laid out on its first
// showing (the latest wish counts).
constexpr const char* kWantedWidth = "questrelFirstPaneWidth";

class TFirstShow : public QObject {
public:
    explicit TFirstShow(QSplitter* splitter) : QObject(splitter) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* splitter = static_cast<QSplitter*>(watched);
            QTimer::singleShot(0, splitter, [splitter] {
                // The width was set before the splitter knew its own: keep it to half at most now.
                const QList<int> sizes = splitter->sizes();
                if (!splitter->isVisible() || sizes.size() < 2)
                    return;
                const int total = sizes[0] + sizes[1];
                const int first = std::min(splitter->property(kWantedWidth).toInt(), total / 2);
                splitter->setSizes({first, total - first});
            });
            splitter->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};
} // namespace

void FitColumns(QTreeView* tree, int stretchColumn, const std::vector<TColumnSample>& samples,
                TColumnFit mode) {
    QHeaderView* header = tree->header();
    const bool stretchShown = !header->isSectionHidden(stretchColumn);
    header->setStretchLastSection(!stretchShown);
    header->setSectionResizeMode(QHeaderView::Interactive);
    if (stretchShown)
        header->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
    header->setMinimumSectionSize(std::min(header->minimumSectionSize(), kIconColumn));
    for (const TColumnSample& sample : samples) {
        if (sample.column == stretchColumn || sample.column >= tree->model()->columnCount() ||
            header->isSectionHidden(sample.column))
            continue;
        const int fit = FitWidth(tree, sample);
        const int now = header->sectionSize(sample.column);
        const bool tooWide = mode == TColumnFit::Restored && now > fit + fit / 2;
        if (mode == TColumnFit::First || now < fit || tooWide)
            header->resizeSection(sample.column, fit);
    }
}

int WidthWithoutScrolling(QTreeView* tree, int stretchColumn) {
    QHeaderView* header = tree->header();
    int width = 0;
    for (int c = 0; c < tree->model()->columnCount(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        width += c == stretchColumn ? CaptionWidth(tree, c) + 40 : header->sectionSize(c);
    }
    return width + 2 * tree->frameWidth() + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
}

void WidenFirstPane(QSplitter* splitter, int width) {
    QList<int> sizes = splitter->sizes();
    if (sizes.size() < 2 || sizes[0] >= width)
        return;
    if (!splitter->isVisible()) {
        // Not laid out yet: its sizes say nothing; the second pane takes the room that is left
        // when the window shows (its stretch factor), and the widths are checked again then.
        splitter->setSizes({width, std::max(sizes[1], 3 * width)});
        if (!splitter->property(kWantedWidth).isValid())
            splitter->installEventFilter(new TFirstShow(splitter));
        splitter->setProperty(kWantedWidth, width);
        return;
    }
    const int total = sizes[0] + sizes[1];
    // On a small screen (or at a large scale) the first pane keeps to half at most.
    const int first = std::min(width, total / 2);
    sizes[1] = total - first;
    sizes[0] = first;
    splitter->setSizes(sizes);
}
