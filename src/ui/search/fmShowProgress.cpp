// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/search/fmShowProgress.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include "core/search/SearchRun.h"
#include "core/shell/TextCodec.h"
#include "core/shell/finderOptsUnit.h"
#include "ui/search/EngineTexts.h"
#include "ui/search/ProgressFrm.h"
#include "ui/shell/LangUnit.h"

namespace {
// Column order of the engine list; ecCount is the number of columns.
enum TEngineColumn { ecName, ecStatus, ecResults, ecTime, ecMessage, ecCount };
// The least window width once the engine list shows.
constexpr int kEndOfRunWidth = 640;
// The list is sized for at most this many rows; further rows scroll.
constexpr int kMostEngineRows = 12;
} // namespace

// The window starts with only the panels, the check box and the button. The engine list and the
// limit label stay hidden until ShowEndOfRun.
TfmProgress::TfmProgress(TFinderOpts& opts, int panelCount, QWidget* parent)
    : QWidget(parent, Qt::Window), m_opts(opts) {
    setObjectName(QStringLiteral("TfmProgress"));
    setWindowIcon(QApplication::windowIcon());
    // A window of its own (own taskbar entry) that never keeps the program alive by itself.
    setAttribute(Qt::WA_QuitOnClose, false);

    // There is at least one panel even when panelCount is 0 or negative. Panels are stacked
    // kHeight apart from y 1, plus 4 pixels, so 3 panels take 3 * kHeight + 4.
    const int count = std::max(1, panelCount);
    const int columnHeight = count * TfrmProgress::kHeight + 4;
    m_column = new QWidget(this);
    m_column->setObjectName(QStringLiteral("pnlPanels"));
    m_column->setGeometry(0, 0, kColumnWidth, columnHeight);
    for (int i = 0; i < count; ++i) {
        auto* panel = new TfrmProgress(m_column);
        panel->setObjectName(QStringLiteral("p_") + QString::number(i));
        // Each panel is 356 wide at x 4, inside the 364-wide column.
        panel->setGeometry(4, i * TfrmProgress::kHeight + 1, 356, TfrmProgress::kHeight);
        // The maximum is kept at 1 or more, because a 0..0 range makes QProgressBar show a busy
        // indicator instead of a fill.
        panel->Progress()->setMaximum(std::max(1, opts.ResultsPerEngine));
        m_panels.push_back(panel);
    }

    m_lvEngines = new QTreeWidget(this);
    m_lvEngines->setObjectName(QStringLiteral("lvEngines"));
    m_lvEngines->setProperty("lngSkip", true); // its captions are numbered texts
    m_lvEngines->setColumnCount(ecCount);
    m_lvEngines->setRootIsDecorated(false);
    m_lvEngines->setUniformRowHeights(true);
    m_lvEngines->header()->setStretchLastSection(true);
    m_lvEngines->hide();
    m_lblLimit = new QLabel(this);
    m_lblLimit->setObjectName(QStringLiteral("lblLimit"));
    m_lblLimit->setProperty("lngSkip", true); // written by the run
    m_lblLimit->hide();

    m_cbxAutoclose = new QCheckBox(QStringLiteral("Auto close"), this);
    m_cbxAutoclose->setObjectName(QStringLiteral("cbxAutoclose"));
    m_cbxAutoclose->setChecked(opts.AutoCloseProgress);
    // The option goes into the shared options at once, not only when the window closes.
    connect(m_cbxAutoclose, &QCheckBox::toggled, this, [this](bool on) { m_opts.AutoCloseProgress = on; });

    m_btnCancel = new QPushButton(QStringLiteral("&Cancel search"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // The button takes the same close path as Esc and the close box.
    connect(m_btnCancel, &QPushButton::clicked, this, &TfmProgress::CloseRequest);

    TLangManager::instance().RegisterWindow(this, [this] { retranslate(); });
}

void TfmProgress::retranslate() {
    // Runs at each language change through the registration in the constructor.
    m_lvEngines->setHeaderLabels(
        {LangText(2050), LangText(2051), LangText(2052), LangText(2053), LangText(2054)});
    m_lvEngines->setAccessibleName(LangText(2401)); // its texts are numbered, not window texts
    // After the first close the button keeps its after-close text; a language change must not turn
    // it back into the cancel caption.
    if (m_closedOnce)
        m_btnCancel->setText(LangText(2006));
    // Translated texts change widths, so the layout is redone.
    relayout();
}

// Everything is placed by hand, and the window gets a fixed size computed from its contents.
void TfmProgress::relayout() {
    const int columnHeight = m_column->height();
    const bool endOfRun = !m_lvEngines->isHidden();
    // The width is at least the column plus 2, widened for the title, and to 640 or more once the
    // engine list shows.
    int width = std::max(kColumnWidth + 2, m_titleWidth);
    if (endOfRun)
        width = std::max(width, kEndOfRunWidth);
    // The column is centred: at width 640 the 364-wide column sits at x 138.
    m_column->move((width - m_column->width()) / 2, 0);
    int y = columnHeight;
    if (endOfRun) {
        const int rows = std::min(kMostEngineRows, m_lvEngines->topLevelItemCount());
        // sizeHintForRow is -1 when the list has no row; the font height plus 4 stands in then.
        const int rowHeight =
            m_lvEngines->sizeHintForRow(0) > 0 ? m_lvEngines->sizeHintForRow(0) : fontMetrics().height() + 4;
        // Example: with 20 engines and 20-pixel rows, 12 rows are sized, so the height is the
        // header plus 240 plus 6.
        const int listHeight = m_lvEngines->header()->sizeHint().height() + rows * rowHeight + 6;
        m_lvEngines->setGeometry(8, y + 4, width - 16, listHeight);
        y += 4 + listHeight;
        if (!m_lblLimit->isHidden()) {
            const int labelHeight = m_lblLimit->sizeHint().height();
            m_lblLimit->setGeometry(8, y + 2, width - 16, labelHeight);
            y += 2 + labelHeight;
        }
    }
    const int boxHeight = m_cbxAutoclose->sizeHint().height();
    m_cbxAutoclose->setGeometry(8, y + 2, width - 16, boxHeight);
    m_btnCancel->setGeometry(8, y + 2 + boxHeight + 12, width - 16, 25);
    // The top of the 25-high button is at y + boxHeight + 14 and its bottom at y + boxHeight + 39.
    // The window height of y + boxHeight + 71 leaves 32 pixels below it.
    setFixedSize(width, y + boxHeight + 71);
}

void TfmProgress::SetCaption(const QString& caption) {
    setWindowTitle(caption);
    // The window manager draws the title in about the application font, bold, between its
    // buttons; the window is made wide enough for that, up to half the screen.
    QFont font = QApplication::font();
    font.setBold(true);
    // The 160 added pixels leave room for the title bar's buttons.
    const int needed = QFontMetrics(font).horizontalAdvance(caption) + 160;
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // Without any screen the cap equals the need, so there is no cap.
    const int most = s ? s->availableGeometry().width() / 2 : needed;
    // Example: on a 1920-wide work area the cap is 960. A title needing 1160 gets 960, and one
    // needing 500 gets 500. On a 600-wide area the cap rises to the column's 366.
    m_titleWidth = std::min(needed, std::max(most, kColumnWidth + 2));
    relayout();
}

void TfmProgress::ShowEndOfRun(const std::vector<TEngineReport>& reports, const QString& limitLine) {
    m_lvEngines->clear();
    for (const TEngineReport& r : reports) {
        auto* row = new QTreeWidgetItem(m_lvEngines);
        row->setText(ecName, BytesToQString(EngineShownName(r)));
        row->setToolTip(ecName, BytesToQString(r.Path));
        row->setText(ecStatus, EngineStatusText(r.State));
        row->setText(ecResults, QString::number(r.Results));
        row->setTextAlignment(ecResults, Qt::AlignRight | Qt::AlignVCenter);
        // Milliseconds are shown as seconds with one decimal, e.g. 1234 gives "1.2".
        row->setText(ecTime, LangFormat(2055, {QString::number(static_cast<double>(r.Ms) / 1000.0, 'f', 1)}));
        row->setTextAlignment(ecTime, Qt::AlignRight | Qt::AlignVCenter);
        QString message = EngineText(r.Message);
        if (r.CutShort)
            message += LangText(2056);
        if (!r.RestLine.empty())
            message += QStringLiteral(", ") + EngineText(r.RestLine);
        row->setText(ecMessage, message);
        row->setToolTip(ecMessage, message);
        // Only failures turn red; success, cancellation and resting keep the normal colour.
        if (!EngineSucceeded(r.State) && r.State != TEngineReport::TState::Cancelled &&
            r.State != TEngineReport::TState::Resting)
            row->setForeground(ecStatus, QColor(Qt::red));
    }
    m_lvEngines->show();
    // The message column is last and stretches, so only the columns before it are fitted to their
    // contents.
    for (int c = ecName; c < ecMessage; ++c)
        m_lvEngines->resizeColumnToContents(c);
    m_lblLimit->setText(limitLine);
    m_lblLimit->setVisible(!limitLine.isEmpty());
    // Taken before relayout changes the size, so the move below can bring the corner back.
    const QPoint bottomRight = frameGeometry().bottomRight();
    relayout();
    // The window grows up and to the left, keeping its corner.
    if (isVisible())
        move(pos() + bottomRight - frameGeometry().bottomRight());
}

void TfmProgress::ShowAtCorner() {
    // The parent's screen is preferred; the primary screen is used otherwise.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (parentWidget() && parentWidget()->screen())
        screen = parentWidget()->screen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // The frame is known only once shown; place by the window's own size first.
        move(area.right() - width() + 1, area.bottom() - height() + 1);
    }
    show();
    // Once shown, the frame's real size is known, so the window is shifted until the frame's
    // bottom-right corner meets the work area's.
    if (screen) {
        const QRect area = screen->availableGeometry();
        const QRect frame = frameGeometry();
        move(pos() + QPoint(area.right() - frame.right(), area.bottom() - frame.bottom()));
    }
    m_btnCancel->setFocus();
}

// On the first close the window hides with Auto close; without it, it stays, logs a line and
// changes its button. Either way, a run still going is asked to stop. The second close destroys
// the window.
void TfmProgress::CloseRequest() {
    // Destruction is already pending, so any further close, such as one from the close event, does
    // nothing.
    if (m_destroying)
        return;
    if (m_closedOnce) {
        m_destroying = true;
        hide();
        deleteLater();
        return;
    }
    m_opts.AutoCloseProgress = m_cbxAutoclose->isChecked();
    if (m_opts.AutoCloseProgress) {
        hide();
    } else {
        // Closed while the run goes on: the user cancelled it.
        const int results = m_run ? m_run->ResultCounter() : m_results;
        QString line = m_finishLine;
        // While running, the logged line reports the count so far. After the run it is the finish
        // line given, or the plain count line when that is empty.
        if (m_run)
            line = LangPlural(2002, results, {results});
        else if (line.isEmpty())
            line = LangPlural(2001, results, {results});
        emit logLine('I', line);
        m_btnCancel->setText(LangText(2006));
    }
    m_closedOnce = true;
    // m_run is a QPointer, so a run object already destroyed counts as ended and no stop is asked.
    if (m_run)
        emit stopRequested();
}

void TfmProgress::FollowRun(TSearchRun* run) {
    m_run = run;
}

void TfmProgress::RunEnded(int results, const QString& finishLine) {
    // m_run is cleared first, so the closes below log the finish line and do not ask the ended run
    // to stop.
    m_run = nullptr;
    m_results = results;
    m_finishLine = finishLine;
    // If the window was not closed yet, the first close happens here. With Auto close the first
    // close only hid it, so a second close destroys it at once. Without Auto close it stays,
    // showing the logged state.
    if (!m_closedOnce) {
        CloseRequest();
        if (m_opts.AutoCloseProgress)
            CloseRequest();
    } else if (isHidden()) {
        CloseRequest(); // closed with "Auto close" during the run: nothing left to show
    }
}

// The close box never closes the window directly: the event is ignored and CloseRequest decides.
// Only once destruction has begun is the event accepted.
void TfmProgress::closeEvent(QCloseEvent* event) {
    if (m_destroying) {
        event->accept();
        return;
    }
    event->ignore();
    CloseRequest();
}

void TfmProgress::keyPressEvent(QKeyEvent* event) {
    // Esc is taken as a close; every other key goes to QWidget.
    if (event->key() == Qt::Key_Escape) {
        CloseRequest();
        return;
    }
    QWidget::keyPressEvent(event);
}
