// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/search/ProgressFrm.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "ui/search/EngineTexts.h"

// Draws one progress panel: a bold engine label, a progress bar without text and a sunken status
// line, at the fixed size kWidth by kHeight. ShowState translates the label and the status through
// EngineText. It elides the label to the panel width and keeps the full label as a tooltip. It
// colours the status red when the state marks an error.
TfrmProgress::TfrmProgress(QWidget* parent) : QFrame(parent) {
    setFixedSize(kWidth, kHeight);
    m_lblEngineName = new QLabel(QStringLiteral("Loading engine information ..."), this);
    m_lblEngineName->setObjectName(QStringLiteral("lblEngineName"));
    QFont bold = m_lblEngineName->font();
    bold.setBold(true);
    m_lblEngineName->setFont(bold);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(12);
    m_stLog = new QLabel(QStringLiteral("Loading, please wait  ..."), this);
    m_stLog->setObjectName(QStringLiteral("stLog"));
    m_stLog->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(1);
    layout->addWidget(m_lblEngineName);
    layout->addWidget(m_progress);
    layout->addWidget(m_stLog);
}

void TfrmProgress::ShowState(const TProgressPanelState& state) {
    const QFontMetrics fm(m_lblEngineName->font());
    const QString label = EngineText(state.EngineLabel);
    m_lblEngineName->setText(fm.elidedText(label, Qt::ElideRight, kWidth - 6));
    m_lblEngineName->setToolTip(label);
    // 64-bit values are clamped into 0..INT_MAX. The maximum is at least 1, so BarMax 0 gives the
    // range 0..1 with value 0 instead of Qt's busy indicator. The position is capped at BarMax so
    // the bar never exceeds its end.
    auto clampInt = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, INT_MAX)); };
    m_progress->setMaximum(std::max(1, clampInt(state.BarMax)));
    m_progress->setValue(clampInt(std::min(state.BarPosition, state.BarMax)));
    m_stLog->setText(EngineText(state.StatusText));
    m_error = state.StatusError;
    QPalette p = m_stLog->palette();
    // When there is no error, the panel's own text colour is restored, undoing a red left by an
    // earlier state.
    p.setColor(QPalette::WindowText, m_error ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    m_stLog->setPalette(p);
}
