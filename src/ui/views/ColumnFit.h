// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Column widths of the folders and records views: one column takes the free width, every other
// one is as wide as its caption and its usual content. Applied to the first layout, and again
// over a layout restored from the settings (older versions stored narrow or absurd widths) and
// after a change of the interface language (longer captions).

#include <QString>
#include <vector>

class QSplitter;
class QTreeView;

struct TColumnSample {
    int column;
    QString text;      // the column's usual content; empty: as wide as its caption
    bool bold = false; // drawn bold (the texts of new records)
};

enum class TColumnFit {
    First,    // every column takes its fitting width
    Restored, // columns narrower than their fit, or far wider, are corrected
    Captions, // only columns narrower than their fit grow (the user's wider columns stay)
};
// Hidden columns stay hidden.
void FitColumns(QTreeView* tree, int stretchColumn, const std::vector<TColumnSample>& samples,
                TColumnFit mode);

// The width the view needs to show every visible column at its width and the stretching one at
// its caption's width, without a horizontal scroll bar.
int WidthWithoutScrolling(QTreeView* tree, int stretchColumn);

// Widens the splitter's first pane to `width` when it is narrower, taking the room from the
// second pane (the first keeps to half of the splitter at most once it is laid out).
void WidenFirstPane(QSplitter* splitter, int width);
