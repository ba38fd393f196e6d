// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of the command-line tool's start: a QCoreApplication that reads a file and prints
// its size, nothing more.

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QFile file(args.value(1));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    std::printf("%lld bytes\n", static_cast<long long>(file.readAll().size()));
    return 0;
}
