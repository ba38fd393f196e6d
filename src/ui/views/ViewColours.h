// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The colours of the folders and records views and of the shown report: the desktop's palette
// until the user chooses colours of their own in Preferences (a colour box or a scheme). An
// exported report keeps the stored colours; only what the program shows follows the desktop.

#include <QColor>
#include <QPalette>

#include "core/report/HTMLResult.h"
#include "core/shell/finderOptsUnit.h"

class QAbstractItemView;
class QTextBrowser;

struct TViewColours {
    QColor Background;
    QColor Text;
    QColor Link;
    QColor Selection;
    QColor SelectedText;
    QColor ScoreBar;
};

QColor FromTColor(TColor colour);
TColor ToTColor(const QColor& colour);

// Black or white, whichever reads better on `background`.
QColor ReadableOn(const QColor& background);

// The colours in use: the desktop's (`desktop`, the application's palette) while the settings
// follow it, else the stored ones, with a selected-text colour that reads on the selection.
TViewColours ViewColours(const TFinderOpts& opts, const QPalette& desktop);

// A view takes the colours as its base, text, highlight and highlighted text; the score bars
// are drawn in its visited-link colour.
void ApplyViewColours(QAbstractItemView* view, const TViewColours& colours);

// The report viewer takes background, text and link colours; its documents' links are given
// the link colour by style sheet too (rich text colours links by the application palette).
void ApplyReportColours(QTextBrowser* viewer, const TViewColours& colours);

// The options of a report shown in the program: those of the settings with the colours in use.
TReportOptions ShownReportOptions(const TFinderOpts& opts, const TViewColours& colours);
