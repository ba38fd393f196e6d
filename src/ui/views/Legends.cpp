// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/views/Legends.h"

#include <QPainter>

#include "ui/shell/Icons.h"
#include "ui/shell/LangUnit.h"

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
    const int width = kPicture + widest + 18 + 8;
    const int height = 5 * kPicture + 30;
    resize(width, height);
    if (mainWindow) {
        const QRect frame = mainWindow->geometry();
        move(frame.left() + frame.width() - width + 20, frame.top() + 20);
    }
    TLangManager::instance().RegisterWindow(this);
}

void TfmLegends::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < 4; ++i) {
        const int y = i * (kPicture + 2) + 10;
        painter.drawPixmap(4, y, LegendPicture(i));
        painter.drawText(QRect(24, y, width() - 24, kPicture), Qt::AlignLeft | Qt::AlignVCenter,
                         LangText(308 + i));
    }
}
