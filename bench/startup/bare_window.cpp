// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of the desktop program's start: a Qt Widgets window with the same chrome (a menu
// bar, two tool bars, a tree beside a table, a status bar) and nothing behind it.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    for (const char* title : {"&File", "&Edit", "&View", "&Search", "&Tools", "&Help"}) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
        for (int i = 0; i < 8; ++i)
            menu->addAction(QStringLiteral("Command %1").arg(i));
    }
    for (int bar = 0; bar < 2; ++bar) {
        QToolBar* tools = window.addToolBar(QStringLiteral("Tools %1").arg(bar));
        for (int i = 0; i < 10; ++i)
            tools->addAction(window.style()->standardIcon(QStyle::StandardPixmap(i)), QStringLiteral("Tool"));
    }
    auto* splitter = new QSplitter(&window);
    auto* tree = new QTreeWidget(splitter);
    tree->setHeaderLabels({QStringLiteral("Keywords"), QStringLiteral("Total"), QStringLiteral("New")});
    auto* table = new QTableWidget(0, 5, splitter);
    table->setHorizontalHeaderLabels({QStringLiteral("Title"), QStringLiteral("Score"),
                                      QStringLiteral("Source"), QStringLiteral("Date"),
                                      QStringLiteral("Link")});
    window.setCentralWidget(splitter);
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
