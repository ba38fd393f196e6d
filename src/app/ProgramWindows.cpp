// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProgramWindows.h"

#include <QAction>

#include "core/shell/finderOptsUnit.h"
#include "ui/authoring/AuthoringPrompts.h"
#include "ui/authoring/EditorPrompts.h"
#include "ui/authoring/IPackageMaker.h"
#include "ui/authoring/PackInstall.h"
#include "ui/authoring/PreviewResults.h"
#include "ui/authoring/vtcated.h"
#include "ui/authoring/vtedit.h"
#include "ui/browser/BrowserFrame.h"
#include "ui/options/MyDualListDlg.h"
#include "ui/options/OptionsDlg.h"
#include "ui/options/WizardUnit.h"
#include "ui/search/EngineHealthWindow.h"
#include "ui/search/SearchUnit.h"
#include "ui/search/SpellCheckWindow.h"
#include "ui/search/fmShowProgress.h"
#include "ui/session/AskPassw.h"
#include "ui/session/FindDialog.h"
#include "ui/session/SesInfo.h"
#include "ui/shell/About.h"
#include "ui/shell/LoadSplash.h"
#include "ui/shell/LogForm.h"
#include "ui/shell/RecentList.h"
#include "ui/views/Legends.h"
#include "ui/views/ResultProps_unit.h"

// The category properties dialog needs a category to open: the window tests list its texts.
struct TProgramWindows::TWindows {
    // Members are built in declaration order, not the order of this list, so opts, history,
    // searchState, sessionProps, anImport and prompts must stay declared above the windows that
    // are given them.
    explicit TWindows(const std::string& userDataPath)
        : search(opts, userDataPath, history, searchState), sessionInfo(nullptr, sessionProps, opts),
          options(opts, {}, {}), wizard({}, {{&anImport, false}}), engineEditor(userDataPath, opts, prompts),
          categoryEditor(userDataPath, prompts), packageMaker(userDataPath, {}, prompts) {}

    // What the windows are made with.
    TFinderOpts opts;
    // The keyword history the search dialog is built with.
    TRecentList history{QStringLiteral("Keywords"), 10};
    TSearchState searchState;
    TSesEntry sessionProps;
    QAction anImport{QStringLiteral("import")};
    // Built once and handed to the engine editor, the category editor and the package maker.
    const TAuthoringPrompts prompts = TAuthoringPrompts::Standard();

    // The shell, session and search windows.
    TfmAbout about;
    TfrmLog logWindow{nullptr};
    TfrmLoadSplash splash;
    TfmSearch search;
    TfmSpellCheck spellCheck;
    TfmProgress progress{opts, 1};
    TfmResultProps resultProps;
    TfmLegends legends{nullptr};
    TfrmSesInfo sessionInfo;
    TfrmAskPassw password{nullptr, true, {}};
    TfrmBrowser browser{nullptr};
    TFindDialog find;
    TfmOptions options;
    TfmWizard wizard;
    // The authoring windows, and the chooser the customizing commands open.
    TfrmVTEdit engineEditor;
    TfrmPreview preview{nullptr};
    TfmMacroKeyword controlWord{nullptr, {}};
    TfrmAskKeywords testKeywords{nullptr, {}};
    TfmCatEditor categoryEditor;
    TfrmIPackage packageMaker;
    TfrmPInstall packageInstaller{TPackageInfo{}};
    TfrmEngineHealth engineHealth{{}, {}};
    TfrmMyDualList chooser;
};

// TWindows lives on the heap, so the addresses taken below stay valid for this object's whole
// life; copying is deleted so that no second object shares them.
TProgramWindows::TProgramWindows(const std::string& userDataPath)
    : m_windows(std::make_unique<TWindows>(userDataPath)) {
    TWindows& w = *m_windows;
    // Each of the 23 windows declared in TWindows appears once, in the order All returns; a new
    // window member has to be added here as well, or the walks never see it.
    m_all = {&w.about,          &w.logWindow,    &w.splash,
             &w.search,         &w.spellCheck,   &w.progress,
             &w.resultProps,    &w.legends,      &w.sessionInfo,
             &w.password,       &w.browser,      &w.find,
             &w.options,        &w.wizard,       &w.engineEditor,
             &w.preview,        &w.controlWord,  &w.testKeywords,
             &w.categoryEditor, &w.packageMaker, &w.packageInstaller,
             &w.engineHealth,   &w.chooser};
}

// Defined here, where TWindows is complete, since unique_ptr needs the full type to destroy it.
TProgramWindows::~TProgramWindows() = default;
