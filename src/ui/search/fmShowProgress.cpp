#include "ui/search/fmShowProgress.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "core/shell/finderOptsUnit.h"
#include "ui/search/ProgressFrm.h"
#include "ui/shell/LangUnit.h"

TfmProgress::TfmProgress(TFinderOpts& opts, int panelCount, QWidget* parent)
    : QWidget(parent, Qt::Window), m_opts(opts) {
    setObjectName(QStringLiteral("TfmProgress"));
    setWindowIcon(QApplication::windowIcon());
    // A window of its own (own taskbar entry) that never keeps the program alive by itself.
    setAttribute(Qt::WA_QuitOnClose, false);

    const int count = std::max(1, panelCount);
    const int columnHeight = count * TfrmProgress::kHeight + 4;
    m_column = new QWidget(this);
    m_column->setObjectName(QStringLiteral("pnlPanels"));
    m_column->setGeometry(0, 0, kColumnWidth, columnHeight);
    for (int i = 0; i < count; ++i) {
        auto* panel = new TfrmProgress(m_column);
        panel->setObjectName(QStringLiteral("p_") + QString::number(i));
        panel->setGeometry(4, i * TfrmProgress::kHeight + 1, 356, TfrmProgress::kHeight);
        panel->Progress()->setMaximum(std::max(1, opts.ResultsPerEngine));
        m_panels.push_back(panel);
    }

    m_cbxAutoclose = new QCheckBox(QStringLiteral("Auto close"), this);
    m_cbxAutoclose->setObjectName(QStringLiteral("cbxAutoclose"));
    m_cbxAutoclose->setChecked(opts.AutoCloseProgress);
    const int boxHeight = m_cbxAutoclose->sizeHint().height();
    m_cbxAutoclose->setGeometry(8, columnHeight + 2, kColumnWidth - 16, boxHeight);
    connect(m_cbxAutoclose, &QCheckBox::toggled, this, [this](bool on) { m_opts.AutoCloseProgress = on; });

    m_btnCancel = new QPushButton(QStringLiteral("&Cancel search"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setGeometry(8, columnHeight + 2 + boxHeight + 12, kColumnWidth - 8 - 8, 25);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfmProgress::CloseRequest);

    setFixedSize(kColumnWidth + 2, columnHeight + boxHeight + 71);
    TLangManager::instance().RegisterWindow(this);
}

void TfmProgress::ShowAtCorner() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (parentWidget() && parentWidget()->screen())
        screen = parentWidget()->screen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // The frame is known only once shown; place by the window's own size first.
        move(area.right() - width() + 1, area.bottom() - height() + 1);
    }
    show();
    if (screen) {
        const QRect area = screen->availableGeometry();
        const QRect frame = frameGeometry();
        move(pos() + QPoint(area.right() - frame.right(), area.bottom() - frame.bottom()));
    }
    m_btnCancel->setFocus();
}

void TfmProgress::CloseRequest() {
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
        if (WriteLog)
            WriteLog('I',
                     QStringLiteral("Completed with %1 results").arg(ResultCounter ? ResultCounter() : 0));
        m_btnCancel->setText(QStringLiteral("Close"));
    }
    m_closedOnce = true;
    if (StopRun)
        StopRun();
}

void TfmProgress::RunEnded() {
    if (!m_closedOnce) {
        CloseRequest();
        if (m_opts.AutoCloseProgress)
            CloseRequest();
    } else if (isHidden()) {
        CloseRequest(); // closed with "Auto close" during the run: nothing left to show
    }
}

void TfmProgress::closeEvent(QCloseEvent* event) {
    if (m_destroying) {
        event->accept();
        return;
    }
    event->ignore();
    CloseRequest();
}

void TfmProgress::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        CloseRequest();
        return;
    }
    QWidget::keyPressEvent(event);
}
