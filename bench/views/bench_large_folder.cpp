// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of 1,000,000 records in the records view: the time to the first paint, a sort by
// score, scrolling, and the heap the view takes beside the loaded session, for the tree view
// over the session model, for the flat records list over the same rows (no item per row: its
// rows are laid out by one fixed height), for the item widget the windows used before them
// (its fill kept here: one item per record holding its texts and sort keys), and for the
// window itself, where the session views choose the list or the tree.
// Times are given as the clock on the wall and as the processor time the process used: the
// second holds still when other programs load the machine.
//
//   bench_large_folder [RECORDS]     prints the figures (1,000,000 records unless given)
//   BENCH_ONLY=tree,list,widget,window   measures these only (one alone: its memory alone)

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <string>
#include <type_traits>
#include <unistd.h>

#include "app/QuestrelWindow.h"
#include "core/session/SessionTree.h"
#include "core/shell/DateUtil.h"
#include "core/shell/TextCodec.h"
#include "ui/session/SessionCommands.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/SessionModel.h"
#include "ui/views/RecordsList.h"
#include "ui/views/SessionPresentation.h"
#include "ui/views/SessionViews.h"

namespace {
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The processor time of the process so far.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A moment on both clocks.
struct TStart {
    Clock::time_point wall = Clock::now();
    double cpu = cpuMs();
};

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

// A span of time on both clocks.
struct TSpan {
    double wall = 0, cpu = 0;
};

TSpan since(const TStart& start) {
    return {msSince(start.wall), cpuMs() - start.cpu};
}

// Processes events until `view`'s viewport has painted; the time it took.
TSpan untilPainted(QAbstractItemView* view, const TStart& start) {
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
    const TSpan span = since(start);
    view->viewport()->removeEventFilter(&watch);
    return span;
}

// Page by page down the first `pages` pages: the mean time of a step to its paint.
TSpan scrollStep(QAbstractItemView* view, int pages) {
    QScrollBar* bar = view->verticalScrollBar();
    const TStart start;
    for (int i = 1; i <= pages; ++i) {
        bar->setValue(std::min(bar->maximum(), i * bar->pageStep() * 50));
        view->viewport()->repaint();
    }
    const TSpan all = since(start);
    return {all.wall / pages, all.cpu / pages};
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

// The records view's settings, alike for all.
void setUp(QAbstractItemView& view) {
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.resize(1000, 700);
    if (auto* tree = qobject_cast<QTreeView*>(&view)) {
        tree->setUniformRowHeights(true);
        tree->setRootIsDecorated(false);
    }
}

struct TFigures {
    bool measured = false;
    TSpan firstPaint, sort, sortItself, scroll;
    double heap = 0, resident = 0;
    // The session beside which the memory counts.
    double sessionHeap = 0, sessionResident = 0;
};

// Shows the view and measures it up to its first paint (from `start`), a scroll, and the
// memory it holds then (beside `heapBefore` and `residentBefore`).
void showAndMeasure(QAbstractItemView& view, const TStart& start, double heapBefore, double residentBefore,
                    TFigures& out) {
    out.measured = true;
    view.show();
    out.firstPaint = untilPainted(&view, start);
    out.scroll = scrollStep(&view, 40);
    out.heap = heapMB() - heapBefore;
    out.resident = residentMB() - residentBefore;
}

// The tree view or the flat records list over the model's presentation of the folder.
template <class View> TFigures measureModelView(TSessionTree& tree) {
    TFigures out;
    const double before = heapMB(), residentBefore = residentMB();
    TStart start;
    TSessionModel model(tree);
    TRecordsPresentation rows(&model);
    View view;
    setUp(view);
    view.setModel(&rows);
    if constexpr (std::is_same_v<View, TRecordsList>)
        view.FitRowHeight();
    rows.ShowFolder(tree.Root()->Child(0), 0, 0);
    view.setCurrentIndex(rows.index(0, 0));
    showAndMeasure(view, start, before, residentBefore, out);
    start = TStart();
    rows.sort(rcScore, Qt::DescendingOrder);
    out.sortItself = since(start);
    view.scrollTo(rows.index(0, 0));
    out.sort = untilPainted(&view, start);
    return out;
}

TFigures measureItemWidget(TSessionTree& tree) {
    TFigures out;
    const double before = heapMB(), residentBefore = residentMB();
    TStart start;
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
    start = TStart();
    view.sortItems(rcScore, Qt::DescendingOrder);
    out.sortItself = since(start);
    view.scrollToItem(view.topLevelItem(0));
    out.sort = untilPainted(&view, start);
    return out;
}

// The window: a session read into it (a small folder first, then the large one, as a file
// would be), then the large folder shown through the session views (the list or the tree, as
// they choose), to the first paint of the records view shown; then a sort by score as the
// search's end asks for it. The memory counts beside the session as the window holds it.
TFigures measureWindow(const std::string& small, const std::string& large) {
    TFigures out;
    QTemporaryDir dir;
    const std::string appPath = (dir.path() + QStringLiteral("/")).toStdString();
    TQuestrelWindow window(nullptr, appPath, appPath + "settings.conf");
    TMainForm& form = *window.Form();
    form.Opts.AppPath = appPath;
    form.Opts.ViewThreadsBy = rtNone;
    form.resize(1200, 800);
    form.show();
    TSessionViews* views = window.Views();
    form.SessionTree.LoadFromStream(small);
    QApplication::processEvents();
    double heapBefore = heapMB(), residentBefore = residentMB();
    form.SessionTree.LoadFromStream(large);
    QApplication::processEvents();
    out.sessionHeap = heapMB() - heapBefore;
    out.sessionResident = residentMB() - residentBefore;
    heapBefore = heapMB();
    residentBefore = residentMB();

    TStart start;
    views->FocusFolder(form.SessionTree.Root()->Child(1));
    views->ShowFocusedFolder(false);
    QAbstractItemView* records = views->RecordsView();
    out.measured = true;
    out.firstPaint = untilPainted(records, start);
    out.scroll = scrollStep(records, 40);
    out.heap = heapMB() - heapBefore;
    out.resident = residentMB() - residentBefore;
    start = TStart();
    views->SortRecordsByScore();
    out.sortItself = since(start);
    out.sort = untilPainted(views->RecordsView(), start);
    window.Session()->SetModified(false);
    return out;
}

// Paints a small folder in both kinds of view once, so that the first measured view does not
// pay for what Qt sets up on its first paint (fonts, style, glyphs).
void warmUp() {
    TSessionTree few;
    fillFolder(few, 3);
    TSessionModel model(few);
    TRecordsPresentation rows(&model);
    rows.ShowFolder(few.Root()->Child(0), 0, 0);
    QTreeView tree;
    TRecordsList list;
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(&tree), static_cast<QAbstractItemView*>(&list)}) {
        setUp(*view);
        view->setModel(&rows);
        view->show();
        untilPainted(view, TStart());
        view->hide();
    }
}

bool wanted(const char* name) {
    const QByteArray only = qgetenv("BENCH_ONLY");
    if (!only.isEmpty())
        return only.split(',').contains(name);
    return std::string(name) != "widget" || !qEnvironmentVariableIsSet("BENCH_SKIP_ITEM_WIDGET");
}

constexpr int kViews = 4;

void printTimes(const char* label, const TFigures (&views)[kViews], TSpan TFigures::*figure,
                const char* goal) {
    std::printf("%-30s", label);
    for (const TFigures& f : views) {
        if (f.measured)
            std::printf(" %8.1f /%7.1f", (f.*figure).wall, (f.*figure).cpu);
        else
            std::printf(" %16s", "-");
    }
    std::printf("   %s\n", goal);
}

void printMemory(const char* label, const TFigures (&views)[kViews], double TFigures::*figure,
                 double TFigures::*whole, const char* goal) {
    std::printf("%-30s", label);
    for (const TFigures& f : views) {
        if (f.measured)
            std::printf(" %6.1f MB %5.1f %%", f.*figure, 100 * (f.*figure) / (f.*whole));
        else
            std::printf(" %16s", "-");
    }
    std::printf("   %s\n", goal);
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;

    warmUp();
    TFigures views[kViews];
    std::string small, large;
    {
        const double empty = heapMB(), residentEmpty = residentMB();
        TSessionTree tree;
        fillFolder(tree, records);
        const double session = heapMB() - empty, sessionResident = residentMB() - residentEmpty;
        std::printf("One folder of %d records: the session takes %.1f MB of heap, %.1f MB resident\n",
                    records, session, sessionResident);
        if (wanted("tree"))
            views[0] = measureModelView<QTreeView>(tree);
        if (wanted("list"))
            views[1] = measureModelView<TRecordsList>(tree);
        if (wanted("widget"))
            views[2] = measureItemWidget(tree);
        for (TFigures& f : views) {
            f.sessionHeap = session;
            f.sessionResident = sessionResident;
        }
        if (wanted("window")) {
            tree.SaveToStream(large);
            TSessionTree few;
            fillFolder(few, 3);
            few.SaveToStream(small);
        }
    }
    if (wanted("window")) {
        malloc_trim(0);
        views[3] = measureWindow(small, large);
        std::printf("The same read into the window: %.1f MB of heap, %.1f MB resident\n",
                    views[3].sessionHeap, views[3].sessionResident);
    }
    std::printf("\n%-30s %16s %16s %16s %16s\n", "ms: wall / processor", "tree view", "records list",
                "item widget", "window");
    printTimes("shown to the first paint", views, &TFigures::firstPaint, "under 100 ms");
    printTimes("sort by score, to the paint", views, &TFigures::sort, "under 1000 ms");
    printTimes("  ... the sort itself", views, &TFigures::sortItself, "");
    printTimes("a scroll step, to the paint", views, &TFigures::scroll, "");
    printMemory("heap the view adds", views, &TFigures::heap, &TFigures::sessionHeap, "");
    printMemory("memory the view adds", views, &TFigures::resident, &TFigures::sessionResident,
                "under 10 % (resident)");
    return 0;
}
