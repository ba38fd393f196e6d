// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/views/ViewColours.h"

#include <QAbstractItemView>
#include <QTextBrowser>
#include <cmath>

// TColor keeps red in the lowest byte, green in the next and blue in the third. For example,
// 0x0000FF gives pure red (255, 0, 0).
QColor FromTColor(TColor colour) {
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// The inverse of FromTColor: alpha is dropped and the fourth byte stays zero.
TColor ToTColor(const QColor& colour) {
    return TColor(colour.red()) | (TColor(colour.green()) << 8) | (TColor(colour.blue()) << 16);
}

QColor ReadableOn(const QColor& background) {
    // Relative luminance as the web's contrast rules weigh the channels; the middle point
    // between black's and white's contrast lies near 0.18.
    auto linear = [](int channel) {
        const double c = channel / 255.0;
        // The standard sRGB linearization: channels up to 0.03928 fall on the straight segment,
        // and the rest on the 2.4 power curve.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * linear(background.red()) + 0.7152 * linear(background.green()) +
                             0.0722 * linear(background.blue());
    // Example: mid grey 128 gives c ≈ 0.502, which linearizes to ≈ 0.216. The weights sum to 1, so
    // the luminance is 0.216, which is above 0.179, and black is chosen.
    return luminance > 0.179 ? QColor(Qt::black) : QColor(Qt::white);
}

TViewColours ViewColours(const TFinderOpts& opts, const QPalette& desktop) {
    TViewColours c;
    // Reads the Active colour group, and the score bars reuse the highlight colour.
    if (opts.DesktopColors) {
        c.Background = desktop.color(QPalette::Active, QPalette::Base);
        c.Text = desktop.color(QPalette::Active, QPalette::Text);
        c.Link = desktop.color(QPalette::Active, QPalette::Link);
        c.Selection = desktop.color(QPalette::Active, QPalette::Highlight);
        c.SelectedText = desktop.color(QPalette::Active, QPalette::HighlightedText);
        c.ScoreBar = c.Selection;
        return c;
    }
    c.Background = FromTColor(opts.HTMLBgColor);
    c.Text = FromTColor(opts.HTMLTextColor);
    c.Link = FromTColor(opts.HTMLLinkColor);
    c.Selection = FromTColor(opts.HTMLALinkColor);
    // The stored settings have no selected-text colour, so one is derived from the selection.
    c.SelectedText = ReadableOn(c.Selection);
    c.ScoreBar = FromTColor(opts.HTMLVLinkColor);
    return c;
}

void ApplyViewColours(QAbstractItemView* view, const TViewColours& colours) {
    QPalette p = view->palette();
    p.setColor(QPalette::Base, colours.Background);
    p.setColor(QPalette::Text, colours.Text);
    p.setColor(QPalette::Highlight, colours.Selection);
    p.setColor(QPalette::HighlightedText, colours.SelectedText);
    p.setColor(QPalette::LinkVisited, colours.ScoreBar);
    view->setPalette(p);
}

void ApplyReportColours(QTextBrowser* viewer, const TViewColours& colours) {
    QPalette p = viewer->palette();
    p.setColor(QPalette::Base, colours.Background);
    p.setColor(QPalette::Text, colours.Text);
    p.setColor(QPalette::Link, colours.Link);
    viewer->setPalette(p);
    viewer->document()->setDefaultStyleSheet(QStringLiteral("a { color: %1; }").arg(colours.Link.name()));
    viewer->viewport()->update();
}

TReportOptions ShownReportOptions(const TFinderOpts& opts, const TViewColours& colours) {
    TReportOptions r = TReportOptions::From(opts);
    // Stored colours pass through unchanged. Desktop colours replace the report's colours, and all
    // three link roles take the single palette link colour.
    if (!opts.DesktopColors)
        return r;
    r.HTMLBgColor = ToTColor(colours.Background);
    r.HTMLTextColor = ToTColor(colours.Text);
    r.HTMLLinkColor = ToTColor(colours.Link);
    r.HTMLALinkColor = r.HTMLLinkColor;
    r.HTMLVLinkColor = r.HTMLLinkColor;
    return r;
}
