// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of 1,000,000 records in the records view: the time to the first paint, a sort by
// score, scrolling, and the heap the view takes beside the loaded session, for the view over
// the session model and for the item widget the windows used before it (its fill kept here:
// one item per record holding its texts and sort keys).
//
//   bench_large_folder [RECORDS]     prints the figures (1,000,000 records unless given)

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <string>
#include <unistd.h>

#include "core/session/SessionTree.h"
#include "core/shell/DateUtil.h"
#include "core/shell/TextCodec.h"
#include "ui/shell/SessionModel.h"
#include "ui/views/SessionPresentation.h"

namespace {
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Bytes the heap holds (every malloc, Qt's strings included; a large block counts whole,
// touched or not).
double heapMB() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The memory the process has in use (resident pages).
double residentMB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void fillFolder(TSessionTree& tree, int records) {
    TEntryPRec f;
    f.Keywords = "one large folder";
    f.Category = "Web";
    f.Package = "Default";
    TSessionNode* folder = tree.AddItem(nullptr, f);
    for (int i = 0; i < records; ++i) {
        TEntryRec r;
        r.Title = "Result " + std::to_string(i) + " about the desktop search of a large folder";
        r.Link = "https://host" + std::to_string(i % 5000) + ".example.org/path/page" + std::to_string(i) +
                 ".html";
        r.Source = "https://engine" + std::to_string(i % 8) + ".example.com/";
        r.Description = "A description of result " + std::to_string(i) + " as the engine gave it.";
        r.Score = int((i * 7919LL) % 1000) / 5;
        r.Status = i % 4;
        r.Date = 46000 + i % 30;
        r.DocSize = i % 100000;
        tree.AddItem(folder, r);
    }
}

// Processes events until `view`'s viewport has painted; the time it took.
double untilPainted(QAbstractItemView* view, Clock::time_point start) {
    struct Watch : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                painted = true;
            return false;
        }
    } watch;
    view->viewport()->installEventFilter(&watch);
    view->viewport()->update();
    while (!watch.painted)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const double ms = msSince(start);
    view->viewport()->removeEventFilter(&watch);
    return ms;
}

// Page by page down the first `pages` pages: the mean time of a step to its paint.
double scrollStep(QAbstractItemView* view, int pages) {
    QScrollBar* bar = view->verticalScrollBar();
    const auto start = Clock::now();
    for (int i = 1; i <= pages; ++i) {
        bar->setValue(std::min(bar->maximum(), i * bar->pageStep() * 50));
        view->viewport()->repaint();
    }
    return msSince(start) / pages;
}

// ---- the item widget as the windows filled it ----
constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kSortKeyRole = Qt::UserRole + 3;

class TOldItem : public QTreeWidgetItem {
public:
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant key = data(column, kSortKeyRole), otherKey = other.data(column, kSortKeyRole);
        if (key.isValid() && otherKey.isValid())
            return key.toDouble() < otherKey.toDouble();
        return QTreeWidgetItem::operator<(other);
    }
};

QTreeWidgetItem* oldItem(const TSessionNode* node) {
    const TEntryRec& r = *node->Record();
    auto* item = new TOldItem;
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
    item->setText(rcTitle, BytesToQString(r.Title));
    item->setText(rcLink, BytesToQString(r.Link));
    item->setText(rcScore, QString::number(std::min<int>(100, r.Score)));
    item->setData(rcScore, kSortKeyRole, double(r.Score));
    item->setText(rcDate, BytesToQString(ShortDateText(r.Date)));
    item->setData(rcDate, kSortKeyRole, r.Date);
    item->setText(rcSource, BytesToQString(r.Source));
    item->setText(rcStatus, QString::number(r.Status));
    item->setText(rcSize, QString::number(r.DocSize));
    item->setData(rcSize, kSortKeyRole, double(r.DocSize));
    return item;
}

// The records view's settings, alike for both.
void setUp(QTreeView& view) {
    view.setUniformRowHeights(true);
    view.setRootIsDecorated(false);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.resize(1000, 700);
}

struct TFigures {
    double firstPaint = 0, sort = 0, sortItself = 0, scroll = 0, heap = 0, resident = 0;
};

// Shows the view and measures it up to its first paint (from `start`), a scroll, and the
// memory it holds then (beside `heapBefore` and `residentBefore`).
void showAndMeasure(QTreeView& view, Clock::time_point start, double heapBefore, double residentBefore,
                    TFigures& out) {
    view.show();
    out.firstPaint = untilPainted(&view, start);
    out.scroll = scrollStep(&view, 40);
    out.heap = heapMB() - heapBefore;
    out.resident = residentMB() - residentBefore;
}

TFigures measureModelView(TSessionTree& tree) {
    TFigures out;
    const double before = heapMB(), residentBefore = residentMB();
    auto start = Clock::now();
    TSessionModel model(tree);
    TRecordsPresentation rows(&model);
    QTreeView view;
    setUp(view);
    view.setModel(&rows);
    rows.ShowFolder(tree.Root()->Child(0), 0, 0);
    view.setCurrentIndex(rows.index(0, 0));
    showAndMeasure(view, start, before, residentBefore, out);
    start = Clock::now();
    rows.sort(rcScore, Qt::DescendingOrder);
    out.sortItself = msSince(start);
    view.scrollTo(rows.index(0, 0));
    out.sort = untilPainted(&view, start);
    return out;
}

TFigures measureItemWidget(TSessionTree& tree) {
    TFigures out;
    const double before = heapMB(), residentBefore = residentMB();
    auto start = Clock::now();
    QTreeWidget view;
    view.setColumnCount(rcCount);
    setUp(view);
    const TSessionNode* folder = tree.Root()->Child(0);
    QList<QTreeWidgetItem*> top;
    top.reserve(folder->ChildCount());
    for (const auto& child : folder->Children())
        top << oldItem(child.get());
    view.addTopLevelItems(top);
    view.setCurrentItem(view.topLevelItem(0));
    showAndMeasure(view, start, before, residentBefore, out);
    start = Clock::now();
    view.sortItems(rcScore, Qt::DescendingOrder);
    out.sortItself = msSince(start);
    view.scrollToItem(view.topLevelItem(0));
    out.sort = untilPainted(&view, start);
    return out;
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;

    const double empty = heapMB(), residentEmpty = residentMB();
    TSessionTree tree;
    fillFolder(tree, records);
    const double session = heapMB() - empty, sessionResident = residentMB() - residentEmpty;
    std::printf("One folder of %d records: the session takes %.1f MB of heap, %.1f MB resident\n\n", records,
                session, sessionResident);
    std::printf("%-34s %14s %14s   %s\n", "", "model + view", "item widget", "goal");

    const TFigures now = measureModelView(tree);
    const TFigures before =
        qEnvironmentVariableIsSet("BENCH_SKIP_ITEM_WIDGET") ? TFigures{} : measureItemWidget(tree);
    std::printf("%-34s %11.1f ms %11.1f ms   under 100 ms\n", "shown to the first paint", now.firstPaint,
                before.firstPaint);
    std::printf("%-34s %11.1f ms %11.1f ms   under 1000 ms\n", "sort by score, to the paint", now.sort,
                before.sort);
    std::printf("%-34s %11.1f ms %11.1f ms\n", "  ... the sort itself", now.sortItself, before.sortItself);
    std::printf("%-34s %11.2f ms %11.2f ms\n", "a scroll step, to the paint", now.scroll, before.scroll);
    std::printf("%-34s %11.1f MB %11.1f MB\n", "heap the view adds", now.heap, before.heap);
    std::printf("%-34s %12.1f %% %12.1f %%\n", "  ... of the session's heap", 100 * now.heap / session,
                100 * before.heap / session);
    std::printf("%-34s %11.1f MB %11.1f MB\n", "memory the view adds (resident)", now.resident,
                before.resident);
    std::printf("%-34s %12.1f %% %12.1f %%   under 10 %%\n", "  ... of the session's",
                100 * now.resident / sessionResident, 100 * before.resident / sessionResident);
    return 0;
}
