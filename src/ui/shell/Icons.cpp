// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/Icons.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace {
// Builds the path inside the compiled-in resource tree, so "open" becomes ":/icons/open.svg".
QString iconPath(const QString& name) {
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

// Draws the named SVG scaled to fill a `size` by `size` square on a transparent background. A
// missing or unparsable file gives a null pixmap rather than an empty transparent square.
QPixmap render(const QString& name, int size) {
    QSvgRenderer renderer(iconPath(name));
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    if (!renderer.isValid())
        return QPixmap();
    QPainter p(&pm);
    renderer.render(&p);
    return pm;
}
} // namespace

QIcon ProjectIcon(const QString& name) {
    // Checking that the resource exists first is what gives an unknown name the null icon the
    // header describes.
    if (!QFile::exists(iconPath(name)))
        return QIcon();
    return QIcon(iconPath(name));
}

QIcon AppIcon() {
    return ProjectIcon(QStringLiteral("questrel"));
}

QIcon DefaultCategoryIcon() {
    return ProjectIcon(QStringLiteral("category"));
}

QPixmap LegendPicture(int index) {
    static const char* const names[kLegendPictureCount] = {
        "legend-web-visited",    "legend-web-reachable",    "legend-web-unreachable", "legend-web-new",
        "legend-folder-focused", "legend-folder",           "legend-folder-local",    "legend-file-visited",
        "legend-file-reachable", "legend-file-unreachable", "legend-file-new",        "legend-parked",
        "legend-unparked"};
    // A negative index, or one of 13 and above, gives a null pixmap instead of reading outside the
    // name table.
    if (index < 0 || index >= kLegendPictureCount)
        return QPixmap();
    return render(QLatin1String(names[index]), 16);
}

QPixmap LogPicture(int index) {
    // Only indices 0, 1, 3 and 4 have pictures. Index 2 and every other value fall to the default
    // and give a null pixmap.
    switch (index) {
    case 0:
        return render(QStringLiteral("log-info"), 16);
    case 1:
        return render(QStringLiteral("log-progress"), 16);
    case 3:
        return render(QStringLiteral("log-done"), 16);
    case 4:
        return render(QStringLiteral("log-error"), 16);
    default:
        return QPixmap();
    }
}
