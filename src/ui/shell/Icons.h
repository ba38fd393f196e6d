// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The project's own icon set (SVG, compiled in from data/icons).

#include <QIcon>
#include <QPixmap>
#include <QString>

// An icon of the set by name ("open", "save", ...); a null icon for an unknown name.
QIcon ProjectIcon(const QString& name);
QIcon AppIcon();
QIcon DefaultCategoryIcon();

// The 13 legend pictures (16 x 16): 0-3 web record states (visited, reachable, unreachable,
// new), 4 folder focused, 5 folder not focused, 6 folder of a local search, 7-10 local-file
// record states, 11 parked, 12 not parked.
constexpr int kLegendPictureCount = 13;
QPixmap LegendPicture(int index);

// The log window's pictures by image index (0 information, 1 engine progress,
// 3 download completed, 4 engine error); null for the others.
QPixmap LogPicture(int index);
