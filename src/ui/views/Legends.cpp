// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/views/Legends.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "ui/shell/Icons.h"
#include "ui/shell/LangUnit.h"

// A tool window kept above the main window, with a white background, deleted when closed.
TfmLegends::TfmLegends(QWidget* mainWindow) : QWidget(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("fmLegends"));
    setWindowTitle(QStringLiteral("Legend"));
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    int widest = 0;
    for (int i = 0; i < 4; ++i)
        widest = std::max(widest, fontMetrics().horizontalAdvance(LangText(308 + i)));
    // The width fits a picture, the widest of the four legend texts and the margins; the height
    // gives five picture heights plus 30 for four rows.
    const int width = kPicture + widest + 18 + 8;
    const int height = 5 * kPicture + 30;
    resize(width, height);
    if (mainWindow) {
        const QRect frame = mainWindow->geometry();
        // The right edge is put 20 pixels past the main window's right edge; showEvent pulls the
        // window back onto the screen.
        move(frame.left() + frame.width() - width + 20, frame.top() + 20);
    }
    TLangManager::instance().RegisterWindow(this);
}

// Clamps the top-left corner so the frame lies in the area; right() and bottom() are inclusive,
// hence +1. Example: area x 0 to 1919, frame 300 wide at x 1700 gives x 1620. A frame larger than
// the area keeps its left or top edge at the area's edge.
QPoint KeptInside(const QRect& frame, const QRect& area) {
    QPoint at = frame.topLeft();
    at.setX(std::max(area.left(), std::min(at.x(), area.right() - frame.width() + 1)));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() - frame.height() + 1)));
    return at;
}

void TfmLegends::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Beside a maximised main window the place asked for lies 20 pixels past the screen's edge.
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return;
    // frameGeometry includes the window decorations while move takes pos(), so the window is
    // shifted by the difference.
    const QRect frame = frameGeometry();
    const QPoint at = KeptInside(frame, shown->availableGeometry());
    if (at != frame.topLeft())
        move(pos() + at - frame.topLeft());
}

void TfmLegends::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < 4; ++i) {
        // Rows are one picture height plus 2 apart, starting 10 pixels down, with the text at x 24
        // beside the picture at x 4.
        const int y = i * (kPicture + 2) + 10;
        painter.drawPixmap(4, y, LegendPicture(i));
        painter.drawText(QRect(24, y, width() - 24, kPicture), Qt::AlignLeft | Qt::AlignVCenter,
                         LangText(308 + i));
    }
}
