// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/LoadSplash.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include "core/shell/finder_utils.h"
#include "ui/shell/Icons.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/ProductInfo.h"

namespace {
// Each StepProgress call adds this much to the 0..100 bar, so ten calls fill it. An eleventh call
// is held at 100 by the clamp in StepProgress.
constexpr int kStep = 10;
}

// The window flags give a frameless splash that stays above other windows. The constructor centres
// it on the primary screen and registers it with the language manager.
TfrmLoadSplash::TfrmLoadSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TfrmLoadSplash"));
    setFixedSize(280, 105);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    // This runs after setFixedSize, so rect() is already 280x105 and the box frame covers the
    // whole window.
    frame->setGeometry(rect());

    auto* logo = new QLabel(frame);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setPixmap(AppIcon().pixmap(48, 48));

    auto* panel = new QLabel(frame);
    panel->setObjectName(QStringLiteral("Panel1"));
    // The text is built in code from a fixed name and ProgramFileVersion(), and it is marked
    // lngSkip like the status label below.
    panel->setProperty("lngSkip", true);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAlignment(Qt::AlignCenter);
    QFont f = panel->font();
    f.setBold(true);
    f.setPixelSize(19);
    panel->setFont(f);
    panel->setText(QStringLiteral("Questrel v.") + ProgramFileVersion());

    m_info = new QLabel(frame);
    m_info->setObjectName(QStringLiteral("lblInfo"));
    m_info->setProperty("lngSkip", true);

    m_bar = new QProgressBar(frame);
    m_bar->setObjectName(QStringLiteral("pbarLoad"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    // The bar shows no text and is at most 10 pixels high, so it stays a thin strip under the
    // status line.
    m_bar->setMaximumHeight(10);

    auto* top = new QHBoxLayout;
    top->addWidget(logo);
    top->addWidget(panel, 1);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top);
    layout->addWidget(m_info);
    layout->addWidget(m_bar);

    // The available area's centre minus the window's own centre gives the top-left corner. For
    // example, a 1920x1040 area has its centre at (959,519) and the window's centre is (139,52),
    // so the window moves to (820,467). Without a primary screen the default position stays.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    TLangManager::instance().RegisterWindow(this);
}

void TfrmLoadSplash::ShowStatus(const QString& text) {
    m_info->setText(text);
    // Paints the new step at once: start-up runs without returning to the event loop.
    if (isVisible())
        repaint();
}

void TfrmLoadSplash::StepProgress() {
    // The step is clamped to the bar's maximum. For example, at 95 the value becomes min(100, 105)
    // = 100.
    m_bar->setValue(std::min(m_bar->maximum(), m_bar->value() + kStep));
}
void TfrmLoadSplash::FinishProgress() {
    // Jumps to the maximum however many steps have run, so a start-up that took fewer than ten
    // steps still ends on a full bar.
    m_bar->setValue(m_bar->maximum());
}
QString TfrmLoadSplash::StatusText() const {
    return m_info->text();
}
int TfrmLoadSplash::Progress() const {
    return m_bar->value();
}
