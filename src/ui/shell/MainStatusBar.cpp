// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/MainStatusBar.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

namespace {
// Fixed pixel positions and widths. Of the two left positions only their difference (3) is used,
// as the gap between bevel and log, and kBevelLeft - 4 (329) is the narrowest width the simple
// text gets.
constexpr int kBevelLeft = 333;
constexpr int kLogLeft = 336;
constexpr int kCancelWidth = 84;
constexpr int kProgressWidth = 150;
constexpr int kPanelWidth = 485;
} // namespace

// Both modes' widgets sit on one child area and are placed by hand in placePanels, so switching
// modes is only a matter of which ones are shown. The bar starts in simple mode with Cancel,
// progress and panel hidden.
TMainStatusBar::TMainStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusBar"));
    setSizeGripEnabled(false);
    m_area = new QWidget(this);
    m_area->setMinimumHeight(24);
    addWidget(m_area, 1);
    // The filter reruns placePanels when the area itself is resized, which can come after the
    // bar's own resize event.
    m_area->installEventFilter(this);

    m_simple = new QLabel(m_area);
    m_simple->setObjectName(QStringLiteral("lblStatusText"));
    m_simple->setProperty("lngSkip", true);
    m_simple->setTextFormat(Qt::PlainText);

    m_bevel = new QFrame(m_area);
    m_bevel->setObjectName(QStringLiteral("bvlLog"));
    m_bevel->setFrameShape(QFrame::VLine);
    m_bevel->setFrameShadow(QFrame::Sunken);

    m_log = new QComboBox(m_area);
    m_log->setObjectName(QStringLiteral("cbxLog"));
    m_log->setProperty("lngSkip", true);
    m_log->setFocusPolicy(Qt::NoFocus);
    m_log->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), m_area);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setFocusPolicy(Qt::NoFocus);
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { background-color: #c62828; color: white; "
                                           "font-weight: bold; border: 1px solid #7f1010; }"
                                           "QPushButton:pressed { background-color: #9a1c1c; }"));
    // Cancel only emits cancelRequested; stopping the work is left to whoever listens.
    connect(m_cancel, &QPushButton::clicked, this, &TMainStatusBar::cancelRequested);

    m_progress = new QProgressBar(m_area);
    m_progress->setObjectName(QStringLiteral("pbStatus"));
    m_progress->setTextVisible(false);

    m_panel = new QLabel(m_area);
    m_panel->setObjectName(QStringLiteral("lblStatusPanel"));
    m_panel->setProperty("lngSkip", true);
    m_panel->setTextFormat(Qt::PlainText);

    m_cancel->hide();
    m_progress->hide();
    m_panel->hide();
    placePanels();
}

void TMainStatusBar::SetSimpleText(const QString& text) {
    // The full text is kept apart from the label because the label may show an elided copy;
    // placePanels works out the elision and the bevel position from this value.
    m_simpleText = text;
    placePanels();
}
QString TMainStatusBar::SimpleText() const {
    return m_simpleText;
}

void TMainStatusBar::EnterProgressMode(int maximum) {
    m_progressMode = true;
    m_simple->hide();
    m_bevel->hide();
    m_log->hide();
    // Progress restarts at 0 of 0..maximum each time the mode is entered.
    m_progress->setMinimum(0);
    m_progress->setValue(0);
    m_progress->setMaximum(maximum);
    m_progress->show();
    m_cancel->show();
    m_panel->show();
    placePanels();
}

void TMainStatusBar::LeaveProgressMode() {
    // The panel text is cleared so a later progress session does not show the previous operation's
    // text.
    m_panel->clear();
    m_progress->hide();
    m_cancel->hide();
    m_panel->hide();
    m_progressMode = false;
    m_simple->show();
    m_bevel->show();
    m_log->show();
    placePanels();
}

void TMainStatusBar::SetPanelText(const QString& text) {
    m_panel->setText(text);
}
QString TMainStatusBar::PanelText() const {
    return m_panel->text();
}
void TMainStatusBar::SetProgressMaximum(int maximum) {
    m_progress->setMaximum(maximum);
}
void TMainStatusBar::SetProgressPosition(int position) {
    m_progress->setValue(position);
}

void TMainStatusBar::StepProgress() {
    // Stops at the maximum, so extra steps leave the bar full instead of overrunning.
    if (m_progress->value() < m_progress->maximum())
        m_progress->setValue(m_progress->value() + 1);
}

void TMainStatusBar::AppendLogLine(const QString& line) {
    m_log->addItem(line);
    // Selects the new line so the closed combo always shows the latest entry.
    m_log->setCurrentIndex(m_log->count() - 1);
}

void TMainStatusBar::ClearLog() {
    m_log->clear();
}

void TMainStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    placePanels();
}

bool TMainStatusBar::eventFilter(QObject* watched, QEvent* event) {
    // The bevel goes back to 333 and the log line is stretched on every resize.
    if (watched == m_area && event->type() == QEvent::Resize)
        placePanels();
    return QStatusBar::eventFilter(watched, event);
}

void TMainStatusBar::placePanels() {
    // Before the area is laid out, its minimum height (24) and a width of at least 376 are used,
    // so no geometry comes out negative.
    const int h = std::max(m_area->height(), m_area->minimumHeight());
    const int w = std::max(m_area->width(), kLogLeft + 40);
    // A longer text (another language's hints) pushes the bevel right, up to half the bar;
    // beyond that it ends in an ellipsis and the tool tip holds it whole.
    const int narrowest = kBevelLeft - 4;
    const int needed = m_simple->fontMetrics().horizontalAdvance(m_simpleText) + 6;
    // With w = 1000 the text width lies in 329..500. A 200-pixel text gets 329, giving the bevel
    // at 333 and the log at 336. A 420-pixel text gets 426, bevel at 430, log at 433. A 700-pixel
    // text is held to 500 and elided.
    const int simpleWidth = std::clamp(needed, narrowest, std::max(narrowest, w / 2));
    const QString shown =
        m_simple->fontMetrics().elidedText(m_simpleText, Qt::ElideRight, simpleWidth - 2, Qt::TextSingleLine);
    m_simple->setText(shown);
    // The tool tip is set only when the text was cut short.
    m_simple->setToolTip(shown == m_simpleText ? QString() : m_simpleText);
    const int bevelLeft = simpleWidth + 4;
    const int logLeft = bevelLeft + (kLogLeft - kBevelLeft);
    m_simple->setGeometry(2, 0, simpleWidth, h);
    m_bevel->setGeometry(bevelLeft, 1, 2, h - 2);
    m_log->setGeometry(logLeft, 1, std::max(40, w - logLeft), h - 2);
    // Progress widgets are placed even while hidden, so entering the mode needs only show calls.
    // Cancel spans 0..84, the progress bar starts at 86, and the panel starts at 242 and is at
    // least 485 wide.
    m_cancel->setGeometry(0, 1, kCancelWidth, h - 2);
    m_progress->setGeometry(kCancelWidth + 2, 3, kProgressWidth, h - 6);
    const int panelLeft = kCancelWidth + kProgressWidth + 8;
    m_panel->setGeometry(panelLeft, 0, std::max(kPanelWidth, w - panelLeft), h);
}
