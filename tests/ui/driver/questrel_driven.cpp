// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program as it runs, with one step after its window shows that brings it into the
// state a test wants to end it in:
//
//     questrel-driven ACTION [the program's own arguments]
//
// search           searches the first category of the bar (answering the search dialog)
// validate         validates every folder of the session
// category-editor  opens the category editor and types into its description
// engine-editor    opens the engine editor
// dialog           opens the preferences, modally
// dark-palette     gives the application a dark palette, as a desktop switching to dark does
//
// It writes "ready" on its standard output once the state is reached (for the network steps: once
// the step has begun; the test sees the connection come in).

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <string>
#include <vector>

#include "app/QuestrelWindow.h"
#include "app/Startup.h"
#include "ui/authoring/AuthoringCommands.h"
#include "ui/authoring/EngineEditorCommands.h"
#include "ui/authoring/vtcated.h"
#include "ui/maintenance/ValidationCommands.h"
#include "ui/options/OptionsCommands.h"
#include "ui/search/SearchCommands.h"
#include "ui/shell/MainForm.h"

namespace {
void Ready() {
    std::puts("ready");
    std::fflush(stdout);
}

void Search(TQuestrelWindow& w) {
    TSearchCommands* search = w.Search();
    search->Prompts.DialogShown = [](TfmSearch* dialog) {
        QTimer::singleShot(0, dialog, [dialog] {
            if (dialog->btnNext()->isVisible())
                dialog->Next();
            dialog->edSearchString()->setEditText(QStringLiteral("ending"));
            dialog->Confirm();
        });
    };
    QTreeWidget* categories = w.Form()->treeCats();
    categories->setCurrentItem(categories->topLevelItem(0));
    categories->topLevelItem(0)->setSelected(true);
    Ready();
    search->SearchFromBar();
}

void Drive(TQuestrelWindow& w, const std::string& action) {
    if (action == "search") {
        Search(w);
    } else if (action == "validate") {
        Ready();
        w.Validation()->ValidateAllLinks();
    } else if (action == "category-editor") {
        w.Authoring()->RunCategoryEditor();
        w.Authoring()->Editor()->edCatDescription()->setPlainText(QStringLiteral("Work not saved yet"));
        Ready();
    } else if (action == "engine-editor") {
        w.EngineEditor()->RunEngineEditor();
        Ready();
    } else if (action == "dark-palette") {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
        dark.setColor(QPalette::WindowText, QColor(0xdd, 0xdd, 0xdd));
        dark.setColor(QPalette::Base, QColor(0x1e, 0x1f, 0x22));
        dark.setColor(QPalette::AlternateBase, QColor(0x26, 0x27, 0x2a));
        dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
        dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::ButtonText, QColor(0xdd, 0xdd, 0xdd));
        dark.setColor(QPalette::Highlight, QColor(0x2f, 0x65, 0xca));
        dark.setColor(QPalette::HighlightedText, QColor(0xfa, 0xfa, 0xfa));
        dark.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
        QApplication::setPalette(dark);
        Ready();
    } else if (action == "dialog") {
        // Ready is said from inside the dialog's own loop.
        QTimer::singleShot(0, w.Form(), Ready);
        w.Options()->ShowOptions(TfmOptions::General);
    }
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("Usage: questrel-driven ACTION [questrel's arguments]\n", stderr);
        return 2;
    }
    const std::string action = argv[1];
    std::vector<char*> arguments{argv[0]};
    for (int i = 2; i < argc; ++i)
        arguments.push_back(argv[i]);
    int count = static_cast<int>(arguments.size());
    return RunQuestrel(count, arguments.data(), [action](TQuestrelWindow& w) { Drive(w, action); });
}
