// SPDX-License-Identifier: GPL-3.0-or-later
// The colours of the folders, records and report views: the desktop's palette until the user
// chooses colours, a chosen scheme applied whole (links, readable selection, score bars), and
// Reset going back to the desktop's.

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeView>
#include <cmath>
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "core/session/SessionTree.h"
#include "ui/options/OptionsDlg.h"
#include "ui/shell/SessionModel.h"
#include "ui/views/SessionViews.h"
#include "ui/views/ViewColours.h"

namespace {
// Builds a dark palette whose roles all differ from Qt's defaults, so a view that takes the
// desktop's colours can be told apart from one left at the defaults. Its Link colour is the one
// the report's anchors are later expected to carry.
QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::WindowText, QColor(0xdd, 0xdd, 0xdd));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1f, 0x22));
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x27, 0x2a));
    p.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, QColor(0xdd, 0xdd, 0xdd));
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x65, 0xca));
    p.setColor(QPalette::HighlightedText, QColor(0xfa, 0xfa, 0xfa));
    p.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
    return p;
}

// Looks up a scheme by name and variation in ColourSchemes() and returns a reference into that
// list. The first match wins, and an unknown pair throws runtime_error, which fails the calling
// test.
const TColourScheme& scheme(const char* name, int variation) {
    for (const TColourScheme& s : ColourSchemes())
        if (std::string(s.Scheme) == name && s.Variation == variation)
            return s;
    throw std::runtime_error("no such scheme");
}

// Contrast ratio of two colours as the web's accessibility rules define it.
double contrast(const QColor& a, const QColor& b) {
    // Relative luminance: each channel is scaled to 0..1 and linearised, then weighted, with green
    // counting most and blue least.
    auto luminance = [](const QColor& c) {
        auto lin = [](int v) {
            const double x = v / 255.0;
            // Small channel values fall on the linear segment, and values above the 0.03928
            // threshold go through the power curve; 255 gives 1.0 and 0 gives 0.
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
    };
    const double l1 = luminance(a), l2 = luminance(b);
    // The brighter luminance goes over the darker, with 0.05 added to each. The ratio runs from 1
    // for equal colours to 21 for black on white (1.05 / 0.05).
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

// The colours the viewer's document gives its links.
QSet<QString> linkColours(QTextBrowser* viewer) {
    // A set of colour names, so the result does not depend on how many links the report has or how
    // its text is split into fragments. An empty set means no anchor was found.
    QSet<QString> colours;
    // Walks every block and every fragment of the viewer's document. Only fragments whose
    // character format is an anchor add their foreground colour, as its "#rrggbb" name.
    for (QTextBlock b = viewer->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                colours << it.fragment().charFormat().foreground().color().name();
    return colours;
}

// The tests change the application palette globally, so this fixture puts the saved palette back
// after each one; otherwise the next test would start under another desktop palette.
class ViewColoursTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLanguages(data);
        // Saved before any test sets its own palette, for TearDown to restore.
        saved = QApplication::palette();
    }
    void TearDown() override {
        // The window is destroyed first, so it no longer exists when the restored palette is
        // applied.
        w.reset();
        QApplication::setPalette(saved);
    }
    // A window showing one folder whose record has the full score, focused.
    void openWindow() {
        w = std::make_unique<TestWindow>(data);
        form = w->form;
        // Auto-save is turned off so the test's changes stay out of the stored session while the
        // window is open.
        form->Opts.AutoSave = false;
        TEntryPRec f;
        f.Keywords = "colours";
        // A top-level folder (null parent) with one record as its only child; Child(0) below is
        // that record.
        TSessionNode* folder = form->SessionTree.AddItem(nullptr, f);
        TEntryRec r;
        r.Title = "A page";
        r.Link = "https://colours.example/page";
        r.Description = "About colours";
        // A score of 100 fills the score cell with its bar, which scorePixels then counts.
        r.Score = 100;
        form->SessionTree.AddItem(folder, r);
        form->resize(1000, 700);
        form->show();
        // The folder's records are shown first, then the record is focused, then its report is
        // shown. The viewer therefore holds a document with the record's link.
        w->window->Views()->ShowFocusedFolder(false);
        FocusRow(RecordsView(form), folder->Child(0));
        w->window->Views()->ShowRecordReport(true);
    }
    // Checks four palette roles on both the folders and the records views, and Base and Text on
    // the report viewer. The view's object name is attached to a failure to tell which view is at
    // fault.
    void expectViewColours(const QColor& base, const QColor& text, const QColor& selection,
                           const QColor& selectedText) {
        for (QAbstractItemView* view :
             {static_cast<QAbstractItemView*>(FoldersView(form)), RecordsView(form)}) {
            const QPalette p = view->palette();
            EXPECT_EQ(p.color(QPalette::Base), base) << view->objectName().toStdString();
            EXPECT_EQ(p.color(QPalette::Text), text);
            EXPECT_EQ(p.color(QPalette::Highlight), selection);
            EXPECT_EQ(p.color(QPalette::HighlightedText), selectedText);
        }
        EXPECT_EQ(form->Viewer()->palette().color(QPalette::Base), base);
        EXPECT_EQ(form->Viewer()->palette().color(QPalette::Text), text);
    }
    // The options dialog on the window's settings, `change` done to it, then OK.
    template <class Change> void chooseInPreferences(Change change) {
        // The dialog works on the window's own options and settings file, and accept() writes the
        // choice back. ApplyWindowOptions and a freshly shown report then make the views and the
        // viewer's document take it.
        TfmOptions dialog(form->Opts, data.settingsPath().toStdString(), {});
        change(dialog);
        dialog.accept();
        form->ApplyWindowOptions();
        w->window->Views()->ShowRecordReport(true);
    }
    // How many pixels of the records view's score cell have `colour`.
    int scorePixels(const QColor& colour) {
        QAbstractItemView* view = RecordsView(form);
        const QRect cell = view->visualRect(view->currentIndex().siblingAtColumn(rcScore));
        const QImage image = view->viewport()->grab().toImage();
        int n = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                n += QColor(image.pixel(x, y)) == colour;
        return n;
    }

    TestDataFolder data;
    QPalette saved;
    std::unique_ptr<TestWindow> w;
    TMainForm* form = nullptr;
};

TEST_F(ViewColoursTest, UnderADarkDesktopPaletteTheViewsAndTheReportTakeItsColours) {
    const QPalette dark = darkPalette();
    QApplication::setPalette(dark);
    openWindow();
    ASSERT_TRUE(form->Opts.DesktopColors) << "a fresh profile follows the desktop";
    expectViewColours(dark.color(QPalette::Base), dark.color(QPalette::Text), dark.color(QPalette::Highlight),
                      dark.color(QPalette::HighlightedText));
    // The report's links take the palette's Link colour: #8ab4f8 is the Link set in darkPalette.
    EXPECT_EQ(linkColours(form->Viewer()), QSet<QString>{QStringLiteral("#8ab4f8")});

    // The desktop changes its palette while the program runs: the views follow at once.
    QPalette light = dark;
    light.setColor(QPalette::Base, QColor(0xfc, 0xfc, 0xf0));
    light.setColor(QPalette::Text, QColor(0x10, 0x10, 0x10));
    light.setColor(QPalette::Highlight, QColor(0xa0, 0xc0, 0xff));
    light.setColor(QPalette::HighlightedText, QColor(0, 0, 0));
    light.setColor(QPalette::Link, QColor(0x00, 0x44, 0x99));
    QApplication::setPalette(light);
    // Delivers the palette-change events before the views are inspected.
    QCoreApplication::processEvents();
    expectViewColours(light.color(QPalette::Base), light.color(QPalette::Text),
                      light.color(QPalette::Highlight), light.color(QPalette::HighlightedText));
    // #004499 is the light palette's Link colour, so the report was rebuilt under the new palette.
    EXPECT_EQ(linkColours(form->Viewer()), QSet<QString>{QStringLiteral("#004499")});
}

TEST_F(ViewColoursTest, AChosenSchemeAppliesWholeAndResetReturnsToTheDesktop) {
    const QPalette dark = darkPalette();
    QApplication::setPalette(dark);
    openWindow();
    const TColourScheme& green = scheme("Green", 1);
    // ApplyScheme sets all of the scheme's colours at once; the colours expected below are those
    // the Green scheme, variation 1, yields.
    chooseInPreferences([&](TfmOptions& d) { d.ApplyScheme(green); });
    EXPECT_FALSE(form->Opts.DesktopColors);
    expectViewColours(QColor(0xcc, 0xff, 0xcc), QColor(0x00, 0x66, 0x66), QColor(0x00, 0xff, 0x00),
                      Qt::black);
    EXPECT_EQ(linkColours(form->Viewer()), QSet<QString>{QStringLiteral("#009900")})
        << "not blue under Green";
    // More than 20 pixels of the cell in the bar colour shows the bar was drawn in it, without
    // depending on the bar's exact length.
    EXPECT_GT(scorePixels(QColor(0x00, 0x66, 0x00)), 20) << "the score bar in the scheme's colour";

    chooseInPreferences([](TfmOptions& d) { d.ResetColours(); });
    EXPECT_TRUE(form->Opts.DesktopColors);
    // Reset puts the visited and active link colours back to a fresh TFinderOpts' defaults; the
    // visited one is also the score bars' colour.
    EXPECT_EQ(form->Opts.HTMLVLinkColor, TFinderOpts().HTMLVLinkColor) << "the score bars' colour too";
    EXPECT_EQ(form->Opts.HTMLALinkColor, TFinderOpts().HTMLALinkColor);
    expectViewColours(dark.color(QPalette::Base), dark.color(QPalette::Text), dark.color(QPalette::Highlight),
                      dark.color(QPalette::HighlightedText));
    // No pixel of the scheme's green is left in the score cell.
    EXPECT_EQ(scorePixels(QColor(0x00, 0x66, 0x00)), 0) << "no green bar left";
    EXPECT_EQ(linkColours(form->Viewer()), QSet<QString>{QStringLiteral("#8ab4f8")});
}

TEST_F(ViewColoursTest, EverySchemesSelectionIsReadable) {
    // Runs through every scheme without a window, filling the options as a chosen scheme would and
    // building the view colours straight from them.
    for (const TColourScheme& s : ColourSchemes()) {
        TFinderOpts o;
        o.DesktopColors = false;
        o.HTMLBgColor = s.Background;
        o.HTMLTextColor = s.Text;
        o.HTMLLinkColor = s.Link;
        o.HTMLALinkColor = s.ActiveLink;
        o.HTMLVLinkColor = s.VisitedLink;
        // The application palette is passed, but with DesktopColors off the selection must be the
        // scheme's ActiveLink colour, as the next check requires.
        const TViewColours c = ViewColours(o, QApplication::palette());
        // At least 4.5 to 1 between the selection and its text; the scheme name and variation
        // identify a failing scheme.
        EXPECT_GE(contrast(c.Selection, c.SelectedText), 4.5) << s.Scheme << " #" << s.Variation;
        EXPECT_EQ(c.Selection, FromTColor(s.ActiveLink));
    }
}

TEST_F(ViewColoursTest, PreferencesShowTheDesktopColoursUntilOneIsChosen) {
    const QPalette dark = darkPalette();
    QApplication::setPalette(dark);
    TFinderOpts opts;
    TfmOptions dialog(opts, data.settingsPath().toStdString(), {});
    // A fresh TFinderOpts follows the desktop.
    EXPECT_TRUE(dialog.FollowsDesktop());
    // ShownColour is what the dialog displays, here the desktop's Base, while Colour is the stored
    // option value, which stays as it was.
    EXPECT_EQ(FromTColor(dialog.ShownColour("BgColor")), dark.color(QPalette::Base));
    EXPECT_EQ(dialog.Colour("BgColor"), opts.HTMLBgColor) << "the stored colour stays for exports";
    EXPECT_EQ(dialog.Preview()->palette().color(QPalette::Base), dark.color(QPalette::Base));

    // Choosing the text colour keeps the dark background seen, now as the user's own.
    dialog.SetColour("TextColor", 0x00FFFF);
    EXPECT_FALSE(dialog.FollowsDesktop());
    dialog.accept();
    EXPECT_FALSE(opts.DesktopColors);
    EXPECT_EQ(FromTColor(opts.HTMLBgColor), dark.color(QPalette::Base));
    EXPECT_EQ(FromTColor(opts.HTMLLinkColor), dark.color(QPalette::Link));
    // Exactly the value chosen, compared as unsigned.
    EXPECT_EQ(opts.HTMLTextColor, 0x00FFFFu);
    TFinderOpts stored;
    // Loading the settings file anew shows that accept() also wrote DesktopColors off to disk.
    stored.Load(data.settingsPath().toStdString());
    EXPECT_FALSE(stored.DesktopColors);
}
} // namespace
