#include "ui/views/ColumnFit.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

namespace {
// Room beside a caption for the cell margins and the sort arrow.
constexpr int kCaptionRoom = 24;
constexpr int kCellRoom = 12;
constexpr int kIconColumn = 34;

int CaptionWidth(QTreeWidget* tree, int column) {
    const QFontMetrics fm(tree->header()->font());
    // A header cell with a picture shows the picture instead of its caption.
    const QString caption = tree->headerItem()->text(column);
    if (caption.isEmpty() || !tree->headerItem()->icon(column).isNull())
        return kIconColumn;
    return fm.horizontalAdvance(caption) + kCaptionRoom;
}

int FitWidth(QTreeWidget* tree, const TColumnSample& sample) {
    const int caption = CaptionWidth(tree, sample.column);
    if (sample.text.isEmpty())
        return caption;
    QFont font = tree->font();
    font.setBold(sample.bold);
    return std::max(caption, QFontMetrics(font).horizontalAdvance(sample.text) + kCellRoom);
}
// Checks the first pane once the splitter has been laid out on its first showing.
class TFirstShow : public QObject {
public:
    TFirstShow(QSplitter* splitter, int width) : QObject(splitter), m_width(width) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* splitter = static_cast<QSplitter*>(watched);
            const int width = m_width;
            QTimer::singleShot(0, splitter, [splitter, width] {
                if (splitter->isVisible())
                    WidenFirstPane(splitter, width);
            });
            deleteLater();
        }
        return false;
    }

private:
    int m_width;
};
} // namespace

void FitColumns(QTreeWidget* tree, int stretchColumn, const std::vector<TColumnSample>& samples,
                TColumnFit mode) {
    QHeaderView* header = tree->header();
    const bool stretchShown = !header->isSectionHidden(stretchColumn);
    header->setStretchLastSection(!stretchShown);
    header->setSectionResizeMode(QHeaderView::Interactive);
    if (stretchShown)
        header->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
    header->setMinimumSectionSize(std::min(header->minimumSectionSize(), kIconColumn));
    for (const TColumnSample& sample : samples) {
        if (sample.column == stretchColumn || sample.column >= tree->columnCount() ||
            header->isSectionHidden(sample.column))
            continue;
        const int fit = FitWidth(tree, sample);
        const int now = header->sectionSize(sample.column);
        const bool tooWide = mode == TColumnFit::Restored && now > fit + fit / 2;
        if (mode == TColumnFit::First || now < fit || tooWide)
            header->resizeSection(sample.column, fit);
    }
}

int WidthWithoutScrolling(QTreeWidget* tree, int stretchColumn) {
    QHeaderView* header = tree->header();
    int width = 0;
    for (int c = 0; c < tree->columnCount(); ++c) {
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
        auto* check = new TFirstShow(splitter, width);
        splitter->installEventFilter(check);
        return;
    }
    const int total = sizes[0] + sizes[1];
    // On a small screen (or at a large scale) the first pane keeps to under half.
    const int first = std::min(width, total * 9 / 20);
    sizes[1] = total - first;
    sizes[0] = first;
    splitter->setSizes(sizes);
}
