// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/authoring/vtedit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/engines/LibraryFileErrors.h"
#include "core/search/ThreadUnit.h"
#include "core/shell/FileErrors.h"
#include "core/shell/TextCodec.h"
#include "core/shell/finder_utils.h"
#include "ui/authoring/DetEngAdjFrame.h"
#include "ui/authoring/EditorActions.h"
#include "ui/authoring/EditorPrompts.h"
#include "ui/authoring/PreviewResults.h"
#include "ui/browser/BrowserFrame.h"
#include "ui/browser/PageSource.h"
#include "ui/browser/WebComponents.h"
#include "ui/browser/WebPlugin.h"
#include "ui/shell/ErrorTexts.h"
#include "ui/shell/LangUnit.h"

namespace {
// A relative name, so SaveEngineFile sends an untitled engine through SaveEngineFileAs, whose
// dialog suggests this name inside the user engines folder.
const QString kUntitled = QStringLiteral("Untitled.vse");

using TEngineEditorCommand = TEditorCommand<TfrmVTEdit, void (*)(TfrmVTEdit*)>;

// Word wrap lets the long instruction texts fit the wizard panel, whose width is capped in
// createWizard.
QLabel* Wrapped(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A button bound to a command is usable exactly when the command is.
void FollowEnabled(QAbstractButton* button, QAction* action) {
    // The current state is copied first because the connection below only reports later changes.
    button->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::enabledChanged, button, &QAbstractButton::setEnabled);
}

// The button's name is "btn" plus the action's name without its first three characters; for
// example, "actInitAnalyse" gives "btnInitAnalyse". A click triggers the action, so the button and
// the menu command run the same callback.
QPushButton* LargeButton(QAction* action, QWidget* parent) {
    auto* button = new QPushButton(action->text(), parent);
    button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
    button->setMinimumHeight(40);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    FollowEnabled(button, action);
    return button;
}

// A nonzero message number selects the translated text. Zero falls back to the raw message bytes
// from the download.
QString DownloadFailureText(const TDownloadOutcome& outcome) {
    return outcome.MessageNumber ? LangText(outcome.MessageNumber) : BytesToQString(outcome.Message);
}

// A copy this large would not fit the address the browser loads it through.
constexpr size_t kLargestPageCopy = 1500 * 1000;

// Outlines every marked anchor and picks out the chosen one; runs apart from the page's own
// scripts. Its only argument is the chosen result's number.
const char* kHighlightScript = R"JS(
(function (chosen) {
  var picked = null;
  document.querySelectorAll('a[%1]').forEach(function (a) {
    var mine = a.getAttribute('%1') === chosen;
    a.style.outline = mine ? '3px solid #d93025' : '1px dashed #d93025';
    a.style.backgroundColor = mine ? '#fff59d' : '';
    if (mine) picked = a;
  });
  if (picked) picked.scrollIntoView({block: 'center'});
  return picked !== null;
})('%2')
)JS";
} // namespace

// The order of steps matters. createWizard and the record check look actions up by name, so
// createActions must come first. The record check also needs the "lblNoRecording" label from
// createWizard and m_view from createBrowser. ShowEngine writes to m_address, which createBrowser
// sets.
TfrmVTEdit::TfrmVTEdit(const std::string& appPath, const TFinderOpts& settings, TAuthoringPrompts prompts,
                       QWidget* parent)
    : QMainWindow(parent), Prompts(std::move(prompts)), m_appPath(appPath), m_settings(settings) {
    setObjectName(QStringLiteral("TfrmVTEdit"));
    setProperty("lngSkipCaption", true); // the caption names the file
    setWindowFlag(Qt::Window);
    // Closing deletes the window, so the destructor below runs on every close that is accepted.
    setAttribute(Qt::WA_DeleteOnClose);
    createActions();
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    m_wizard = createWizard();
    m_browser = createBrowser();
    // Recording watches the browser's requests: without the browser there is nothing to watch.
    QAction* record = Action(QStringLiteral("actRecScript"));
    record->setEnabled(m_view != nullptr);
    if (!m_view) {
        // The label is created hidden on the request page in createWizard. Only here does it get
        // its text and become visible.
        auto* why = findChild<QLabel*>(QStringLiteral("lblNoRecording"));
        why->setText(LangText(2501));
        why->show();
    }
    layout->addWidget(m_wizard);
    layout->addWidget(m_browser, 1);
    setCentralWidget(central);
    createStatusBar();
    // The title is built from a translated text, so it is rebuilt on each language change.
    TLangManager::instance().RegisterWindow(this, [this] { SetFileName(m_fileName); });
    // The scope operator selects the free function that makes a blank engine, not this class's
    // NewEngine member, which would prompt about unsaved changes.
    m_engine = ::NewEngine();
    m_fileName = kUntitled;
    ShowEngine();
    // Besides clearing the flag, this sets the first title and disables Save until something is
    // edited.
    SetModified(false);
    ShowPage(0);
}

TfrmVTEdit::~TfrmVTEdit() {
    // The browser hooks set in createBrowser capture this window, so they are removed before its
    // members go.
    if (m_view)
        m_view->DropHooks(); // the view goes after this window's own members
    // Abort asks the running download or analysis to stop, so that the wait below can return.
    if (m_client)
        m_client->Abort();
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

// Returns null when no preview is open; previewClosed clears the pointer when the preview goes.
TfrmPreview* TfrmVTEdit::Preview() const {
    return m_preview;
}

// Searches this window's children by object name and returns null when none has that name. Every
// command lookup in this class goes through it.
QAction* TfrmVTEdit::Action(const QString& name) const {
    return findChild<QAction*>(name);
}

void TfrmVTEdit::createActions() {
    // The table is static and shared by every editor window, so each callback receives the window
    // as an argument instead of capturing it. The object names here are the keys that Action, the
    // toolbar and the buttons use.
    static const TEngineEditorCommand commands[] = {
        {"actNewEngine", "New engine", "", "Ctrl+N", nullptr, [](TfrmVTEdit* e) { e->NewEngine(); }},
        {"actOpenEngine", "Open engine file ..", "Open engine file", "Ctrl+O", nullptr,
         [](TfrmVTEdit* e) { e->OpenEngine(); }},
        {"actSaveEngineFile", "Save engine file", "", "Ctrl+S", nullptr,
         [](TfrmVTEdit* e) { e->SaveEngineFile(); }},
        {"actSaveEngineFileAs", "Save engine file as ..", "", "Ctrl+Shift+S", nullptr,
         [](TfrmVTEdit* e) { e->SaveEngineFileAs(); }},
        {"actCloseEditor", "Close editor", "", "Ctrl+F4", nullptr, [](TfrmVTEdit* e) { e->close(); }},
        {"actRecScript", "Record script", "Record search script", "Alt+R", nullptr,
         [](TfrmVTEdit* e) { e->RecordScript(); }},
        {"actInitAnalyse", "Initial analysis", "", "", nullptr, [](TfrmVTEdit* e) { e->InitialAnalysis(); }},
        {"actTryScript", "Try search script", "", "Ctrl+T", nullptr, [](TfrmVTEdit* e) { e->TryScript(); }},
        {"actChangeKeywords", "...", "Change the control word", "", nullptr,
         [](TfrmVTEdit* e) { e->ChangeKeywords(); }},
    };
    AddEditorActions(this, commands);
    // Being checkable lets setRecording mark the command as on while a capture is armed.
    Action(QStringLiteral("actRecScript"))->setCheckable(true);
}

QWidget* TfrmVTEdit::createWizard() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlWizard"));
    panel->setMinimumWidth(420);
    panel->setMaximumWidth(580);
    auto* tools = new QToolBar(panel);
    tools->setObjectName(QStringLiteral("tbEngine"));
    tools->setOrientation(Qt::Vertical);
    // The toolbar holds the file commands, so they stay reachable on every wizard page.
    for (const char* name :
         {"actNewEngine", "actOpenEngine", "actSaveEngineFile", "actSaveEngineFileAs", "actCloseEditor"})
        tools->addAction(Action(QLatin1String(name)));

    m_pageTitle = new QLabel(panel);
    m_pageTitle->setObjectName(QStringLiteral("lblPageTitle"));
    m_pageTitle->setProperty("lngSkip", true); // the page's numbered text
    QFont titleFont = m_pageTitle->font();
    titleFont.setBold(true);
    m_pageTitle->setFont(titleFont);
    // The stacked pages are added in a fixed order further down, and ShowPage relies on that
    // order.
    m_pages = new QStackedWidget(panel);
    m_pages->setObjectName(QStringLiteral("pcWizard"));

    // Page 1: the search page.
    auto* page1 = new QWidget(m_pages);
    page1->setObjectName(QStringLiteral("tsSearchPage"));
    auto* l1 = new QVBoxLayout(page1);
    QLabel* info1 = Wrapped(
        QStringLiteral(
            "First, you must locate search page using mini-browser.\nAfter you will make it, "
            "press the \"Initial analysis\" button to start initial analysis.\nInitial analysis may take a "
            "long time, so please, be patient.."),
        page1);
    info1->setObjectName(QStringLiteral("lblSearchPageInfo"));
    l1->addWidget(info1);
    // The analysis command is also reachable by pressing Enter in the finish page's address box.
    l1->addWidget(LargeButton(Action(QStringLiteral("actInitAnalyse")), page1));
    l1->addStretch(1);

    // Page 2: the request.
    auto* page2 = new QWidget(m_pages);
    page2->setObjectName(QStringLiteral("tsRequest"));
    auto* l2 = new QGridLayout(page2);
    // The script and parameter boxes start locked. A ".." button unlocks one, and the event filter
    // locks it again on Enter or Esc.
    edScript = new QLineEdit(page2);
    edScript->setObjectName(QStringLiteral("edScript"));
    edParams = new QLineEdit(page2);
    edParams->setObjectName(QStringLiteral("edParams"));
    auto* unlockScript = new QToolButton(page2);
    unlockScript->setObjectName(QStringLiteral("btnChangeKeywords"));
    unlockScript->setText(QStringLiteral(".."));
    auto* unlockParams = new QToolButton(page2);
    unlockParams->setObjectName(QStringLiteral("btnChangeParams"));
    unlockParams->setText(QStringLiteral(".."));
    connect(unlockScript, &QToolButton::clicked, this, [this] { unlockBox(edScript); });
    connect(unlockParams, &QToolButton::clicked, this, [this] { unlockBox(edParams); });
    cbxPost = new QCheckBox(QStringLiteral("Post parameters (if any)"), page2);
    cbxPost->setObjectName(QStringLiteral("cbxPost"));
    edExample = new QLineEdit(page2);
    edExample->setObjectName(QStringLiteral("edExample"));
    edExample->setReadOnly(true);
    // The filter copies the control word to the clipboard whenever this box gains focus.
    edExample->installEventFilter(this);
    auto* changeWord = new QToolButton(page2);
    changeWord->setObjectName(QStringLiteral("btnExample"));
    changeWord->setDefaultAction(Action(QStringLiteral("actChangeKeywords")));
    changeWord->setToolButtonStyle(Qt::ToolButtonTextOnly); // the command has no icon, only its "..."
    // "..." says nothing by itself: the button's tool tip and name are the command's hint.
    auto nameChangeWord = [changeWord, change = Action(QStringLiteral("actChangeKeywords"))] {
        change->setToolTip(change->statusTip());
        changeWord->setAccessibleName(change->statusTip());
    };
    // Called once now, and again after each language change, because translating changes the
    // command's status tip.
    nameChangeWord();
    connect(&TLangManager::instance(), &TLangManager::languageChanged, changeWord, nameChangeWord);
    auto* record = new QPushButton(QStringLiteral("Record script"), page2);
    record->setObjectName(QStringLiteral("btnRecScript"));
    record->setCheckable(true);
    record->setMinimumHeight(40);
    QAction* recAction = Action(QStringLiteral("actRecScript"));
    // The button is checkable by itself, so a click flips both the button and, through trigger,
    // the checkable action.
    connect(record, &QPushButton::clicked, recAction, &QAction::trigger);
    // Keeps the button in step when the action's check changes through its signal. setRecording
    // blocks that signal and sets the button directly instead.
    connect(recAction, &QAction::toggled, record, &QPushButton::setChecked);
    FollowEnabled(record, recAction);
    // Where the browser cannot start, this says why recording is off.
    auto* noRecording = Wrapped(QString(), page2);
    noRecording->setObjectName(QStringLiteral("lblNoRecording"));
    noRecording->setProperty("lngSkip", true); // a numbered text
    noRecording->hide();
    QLabel* info2 = Wrapped(
        QStringLiteral("To rewrite script, press \"Record script\" and follow the instructions.\nTo change "
                       "script or control word press \"...\".\nScript must contain "
                       "<%SEARCHKEYWORDS%> macro for proper work."),
        page2);
    info2->setObjectName(QStringLiteral("lblRequestInfo"));
    // Plain text makes the "<%SEARCHKEYWORDS%>" macro name show literally rather than being read
    // as markup.
    info2->setTextFormat(Qt::PlainText);
    auto* lblScript = new QLabel(QStringLiteral("Search script:"), page2);
    lblScript->setObjectName(QStringLiteral("lblScript"));
    auto* lblParams = new QLabel(QStringLiteral("Parameters:"), page2);
    lblParams->setObjectName(QStringLiteral("lblParams"));
    auto* lblExample = new QLabel(QStringLiteral("Control word"), page2);
    lblExample->setObjectName(QStringLiteral("lblExample"));
    // Buddies give each label's mnemonic a box to focus.
    lblScript->setBuddy(edScript);
    lblParams->setBuddy(edParams);
    lblExample->setBuddy(edExample);
    l2->addWidget(lblScript, 0, 0, 1, 2);
    l2->addWidget(edScript, 1, 0);
    l2->addWidget(unlockScript, 1, 1);
    l2->addWidget(lblParams, 2, 0, 1, 2);
    l2->addWidget(edParams, 3, 0);
    l2->addWidget(unlockParams, 3, 1);
    l2->addWidget(cbxPost, 4, 0, 1, 2);
    l2->addWidget(lblExample, 5, 0, 1, 2);
    l2->addWidget(edExample, 6, 0);
    l2->addWidget(changeWord, 6, 1);
    l2->addWidget(record, 7, 0, 1, 2);
    l2->addWidget(noRecording, 8, 0, 1, 2);
    l2->addWidget(info2, 9, 0, 1, 2);
    // The empty row below the last widget takes the spare height, which keeps the rows packed at
    // the top.
    l2->setRowStretch(10, 1);
    for (QLineEdit* box : {edScript, edParams}) {
        // The text set by ShowEngine is kept while the box turns read-only and grey.
        lockBox(box, true);
        box->installEventFilter(this);
    }

    // Page 3: the detection settings.
    fmDetEngAdj = new TfrmDetEngAdj(m_pages);
    // Adjustments made in the frame go straight into m_engine, not only into the boxes that
    // EditedEngine reads later.
    fmDetEngAdj->OnAdjustChange = [this](TfrmDetEngAdj* frame) {
        frame->StoreSettings(m_engine);
        SetModified(true);
    };
    connect(fmDetEngAdj, &TfrmDetEngAdj::changed, this, [this] { SetModified(true); });

    // Page 4: finish.
    auto* page4 = new QWidget(m_pages);
    page4->setObjectName(QStringLiteral("tsFinish"));
    auto* l4 = new QVBoxLayout(page4);
    auto* form = new QFormLayout;
    edMainURL = new QLineEdit(page4);
    edMainURL->setObjectName(QStringLiteral("edMainURL"));
    edSearchInfo = new QLineEdit(page4);
    edSearchInfo->setObjectName(QStringLiteral("edSearchInfo"));
    form->addRow(QStringLiteral("Search page at:"), edMainURL);
    form->addRow(QStringLiteral("Description:"), edSearchInfo);
    NameFormLabels(form);
    l4->addLayout(form);
    QLabel* info4 =
        Wrapped(QStringLiteral("The analysis of search system is completed successfully!\nNow it is "
                               "recommended to test engine before save it.\nUse category editor to group "
                               "engines to categories."),
                page4);
    info4->setObjectName(QStringLiteral("lblFinishInfo"));
    l4->addWidget(info4);
    for (const char* name : {"actTryScript", "actSaveEngineFile", "actNewEngine"})
        l4->addWidget(LargeButton(Action(QLatin1String(name)), page4));
    l4->addStretch(1);
    // Enter in the address box copies the address into the browser and starts the same confirmed
    // analysis as the button.
    connect(edMainURL, &QLineEdit::returnPressed, this, [this] {
        m_address->setText(edMainURL->text());
        InitialAnalysis();
    });

    // Index 0 is the search page, 1 the request, 2 the detection settings and 3 the finish page.
    // ShowPage's checks for 1 and 3, and its title numbers 985 to 988, depend on this order.
    for (QWidget* page : {page1, page2, static_cast<QWidget*>(fmDetEngAdj), page4})
        m_pages->addWidget(page);
    // textEdited and clicked fire only for user input, not for setText or setChecked. ShowEngine
    // can therefore fill the boxes without marking the engine modified.
    for (QLineEdit* box : {edScript, edParams, edMainURL, edSearchInfo})
        connect(box, &QLineEdit::textEdited, this, [this] { SetModified(true); });
    connect(cbxPost, &QCheckBox::clicked, this, [this] { SetModified(true); });

    m_back = new QPushButton(QStringLiteral("Back"), panel);
    m_back->setObjectName(QStringLiteral("btnBack"));
    m_next = new QPushButton(QStringLiteral("Next"), panel);
    m_next->setObjectName(QStringLiteral("btnNext"));
    // ShowPage ignores indexes outside the pages, and both buttons are disabled at the ends.
    connect(m_back, &QPushButton::clicked, this, [this] { ShowPage(CurrentPage() - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { ShowPage(CurrentPage() + 1); });
    auto* nav = new QHBoxLayout;
    nav->addStretch(1);
    nav->addWidget(m_back);
    nav->addWidget(m_next);

    auto* right = new QVBoxLayout;
    right->addWidget(m_pageTitle);
    right->addWidget(m_pages, 1);
    right->addLayout(nav);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools);
    layout->addLayout(right, 1);
    return panel;
}

TfrmBrowser* TfrmVTEdit::createBrowser() {
    auto* frame = new TfrmBrowser(this, nullptr, IWebComponents::TViewKind::Recording);
    frame->SetCloseButtonShown(false); // the editor's browser stays
    frame->SetSourceButtonShown(true);
    // The zoom request hides the wizard and status bar so that the browser fills the window.
    frame->OnZoomRequest = [this] { ToggleFullBrowser(); };
    frame->OnStatusText = [this](const QString& text) { ShowBrowserStatus(text); };
    // m_address is the browser's own address box. Analysis reads the search page's URL from it.
    m_address = frame->cbURL()->lineEdit();
    // The view is null where the browser cannot start; the constructor then turns recording off.
    m_view = frame->Browser();
    if (!m_view)
        return frame; // engines can still be written and tried; only recording needs the browser
    m_view->Widget()->setObjectName(QStringLiteral("wbBrowser"));
    // The capture hook sees each request before it is sent; outside recording it lets it pass.
    m_view->OnBeforeNavigate = [this](const QUrl& url, const QByteArray& body) {
        // Disarming before the capture makes each arming capture at most one request.
        if (m_captureArmed) {
            m_captureArmed = false;
            CaptureRequest(url, body);
        }
        // Returning true lets every navigation proceed, even the captured one.
        return true;
    };
    // The test run's page copy picks out a result's anchor once it is loaded.
    m_view->OnLoadFinished = [this, frameStep = m_view->OnLoadFinished](bool ok) {
        if (frameStep)
            frameStep(ok);
        if (ok && m_view->ShowingCopy())
            highlightResultAnchor(m_shownResult);
    };
    return frame;
}

void TfrmVTEdit::ToggleFullBrowser() {
    m_fullBrowser = !m_fullBrowser;
    // Keeps the zoom button's check in line with the state, whichever way the toggle was started.
    m_browser->btnZoomView()->setChecked(m_fullBrowser);
    m_wizard->setVisible(!m_fullBrowser);
    statusBar()->setVisible(!m_fullBrowser);
}

void TfrmVTEdit::ShowBrowserStatus(const QString& text) {
    m_statusText->setText(text);
}

void TfrmVTEdit::createStatusBar() {
    // The Cancel button and progress bar stay hidden until beginBusy. They sit in the status bar,
    // which beginBusy does not disable.
    m_cancelPanel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelPanel->setObjectName(QStringLiteral("pnlCancel"));
    m_cancelPanel->setStyleSheet(QStringLiteral("background-color: red; color: white;"));
    connect(m_cancelPanel, &QPushButton::clicked, this, &TfrmVTEdit::cancelOperation);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbProgress"));
    m_progress->setRange(0, 10000);
    m_statusText = new QLabel(this);
    m_statusText->setObjectName(QStringLiteral("lblStatus"));
    // Browser status and busy texts are set at run time, so the language manager leaves this label
    // alone.
    m_statusText->setProperty("lngSkip", true);
    statusBar()->addWidget(m_cancelPanel);
    statusBar()->addWidget(m_progress);
    statusBar()->addWidget(m_statusText, 1);
    m_cancelPanel->hide();
    m_progress->hide();
}

void TfrmVTEdit::ShowPage(int index) {
    // Out-of-range indexes, such as Back on the first page, are ignored.
    if (index < 0 || index >= m_pages->count())
        return;
    m_pages->setCurrentIndex(index);
    // Each page's title is a numbered text. Page 0 uses text 985 and page 3 uses 988.
    m_pageTitle->setText(LangText(985 + index));
    m_back->setEnabled(index > 0);
    m_next->setEnabled(index < m_pages->count() - 1);
    // Without the browser nothing can record: the page says why instead of asking for a word.
    if (index == 1 && m_engine.Script.empty() && !m_recording && m_view) {
        // Deferred: the page shows before the control-word prompt opens.
        QTimer::singleShot(0, this, [this] {
            RecordScript();
            edExample->setFocus();
            edExample->selectAll();
        });
    } else if (index == 3 && !m_tested) {
        QTimer::singleShot(0, this, [this] {
            if (Prompts.Message(this, QMessageBox::Question, LangText(1009),
                                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
                TryScript();
        });
    }
}

int TfrmVTEdit::CurrentPage() const {
    return m_pages->currentIndex();
}

// Copies m_engine into every box. The main URL also goes to the browser address, so the next
// analysis starts from it.
void TfrmVTEdit::ShowEngine() {
    edMainURL->setText(BytesToQString(m_engine.MainURL));
    m_address->setText(BytesToQString(m_engine.MainURL));
    edSearchInfo->setText(BytesToQString(m_engine.SearchInfo));
    edScript->setText(BytesToQString(m_engine.Script));
    edParams->setText(BytesToQString(m_engine.Params));
    cbxPost->setChecked(m_engine.Post);
    fmDetEngAdj->ShowSettings(m_engine);
}

void TfrmVTEdit::StoreEngine() {
    // The boxes' values become the engine that saving, testing and the next EditedEngine start
    // from.
    m_engine = EditedEngine();
}

TEngine TfrmVTEdit::EditedEngine() const {
    // MainURL and Script change only through the analysis, the capture and Enter in their boxes.
    TEngine engine = m_engine;
    engine.SearchInfo = QStringToBytes(edSearchInfo->text());
    engine.Params = QStringToBytes(edParams->text());
    engine.Post = cbxPost->isChecked();
    fmDetEngAdj->StoreSettings(engine);
    // Reserved1 and Reserved2 hold the engine's IncludeLinks and ResultMarks rules: saving in
    // the editor keeps them.
    engine.Reserved4 = 0;
    engine.Reserved5 = 0;
    engine.Reserved6 = 0;
    return engine;
}

void TfrmVTEdit::SetModified(bool modified) {
    // Save is enabled only while there are changes, so Ctrl+S does nothing on an unchanged engine.
    m_modified = modified;
    SetFileName(m_fileName);
    Action(QStringLiteral("actSaveEngineFile"))->setEnabled(modified);
}

void TfrmVTEdit::SetFileName(const QString& name) {
    m_fileName = name;
    // For example, "C:/engines/Web.vse" with changes gives text 980 followed by " - Web.vse*".
    // Only the file's name appears, never its folder.
    setWindowTitle(LangText(980) + QStringLiteral(" - ") + QFileInfo(name).fileName() +
                   (m_modified ? QStringLiteral("*") : QString()));
}

QMessageBox::StandardButton TfrmVTEdit::AskSaveChanges() {
    // Unchanged engines answer No, so callers go on without asking. Callers stop on Cancel, save
    // on Yes and stop if that save fails, and discard on No.
    if (!m_modified)
        return QMessageBox::No;
    return Prompts.Message(this, QMessageBox::Warning, LangFormat(1006, {QFileInfo(m_fileName).fileName()}),
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

bool TfrmVTEdit::NewEngine() {
    const QMessageBox::StandardButton answer = AskSaveChanges();
    if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !SaveEngineFile()))
        return false;
    m_engine = ::NewEngine();
    // No saved engine means the next test run has nothing to compare its results with.
    m_hasSavedEngine = false;
    // The blank engine counts as untested, so the finish page will offer a test run.
    m_tested = false;
    setRecording(false);
    // Clears the control word, so recording asks for a new one.
    edExample->clear();
    ShowEngine();
    SetFileName(kUntitled);
    SetModified(false);
    ShowPage(0);
    return true;
}

bool TfrmVTEdit::OpenEngine(const QString& given) {
    const QMessageBox::StandardButton answer = AskSaveChanges();
    if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !SaveEngineFile()))
        return false;
    QString path = given;
    // A given path skips the dialog. An empty one asks for a single file in the user engines
    // folder, and cancelling the dialog returns false with nothing changed.
    if (path.isEmpty()) {
        const QStringList files =
            Prompts.OpenFiles(this, LangText(1010), UserEnginesFolder(), LangText(1012), false);
        if (files.isEmpty())
            return false;
        path = files.first();
    }
    TEngine engine;
    TErrorDetail error;
    // The engine is loaded into a local first, so a failed load leaves the current engine and its
    // boxes untouched.
    if (!LoadEngineFile(QStringToBytes(path), engine, m_settings.DataFileKey, error)) {
        Prompts.Message(this, QMessageBox::Critical, LangFormat(1013, {ErrorReasonText(error)}),
                        QMessageBox::Ok);
        return false;
    }
    m_engine = engine;
    // The loaded engine is kept as the saved one, so test runs can compare the edited engine's
    // results with it.
    m_savedEngine = engine;
    m_hasSavedEngine = true;
    // An opened engine counts as tested, so the finish page does not offer a test run.
    m_tested = true;
    setRecording(false);
    ShowEngine();
    SetFileName(path);
    SetModified(false);
    offerReanalysis(path);
    return true;
}

void TfrmVTEdit::offerReanalysis(const QString& path) {
    // Nothing is offered without a stats file or without a search page to analyse again.
    if (StatsFile.empty() || m_engine.MainURL.empty())
        return;
    TEngineHealth health(StatsFile);
    // Searches know an engine by its file's name.
    if (!health.Load() ||
        health.LastStatus(QStringToBytes(QFileInfo(path).completeBaseName())) != "layout-changed")
        return;
    if (Prompts.Message(this, QMessageBox::Question, LangText(1005), QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    m_address->setText(BytesToQString(m_engine.MainURL));
    // This goes straight to the analysis, without InitialAnalysis's empty-address check and
    // confirmation, since the user has just agreed.
    analyseSearchPage();
}

QString TfrmVTEdit::UserEnginesFolder() const {
    // The folder named "UserMade" under the engines root, with its name matched regardless of
    // case.
    return BytesToQString(ResolvePathNoCase(EnginesRoot(m_appPath), "UserMade"));
}

bool TfrmVTEdit::SaveEngineFile() {
    // A relative name such as the untitled one has never been saved, so the user must choose a
    // path.
    if (!QFileInfo(m_fileName).isAbsolute())
        return SaveEngineFileAs();
    return saveTo(m_fileName);
}

bool TfrmVTEdit::SaveEngineFileAs() {
    // Storing first lets the macro check, and the file saved later, see the edited script.
    StoreEngine();
    if (!ScriptHasMacro(m_engine)) {
        Prompts.Message(this, QMessageBox::Critical, LangText(1007), QMessageBox::Ok);
        return false;
    }
    // The folder is created so the dialog can open in it even before the first save.
    QDir().mkpath(UserEnginesFolder());
    // For example, an untitled engine is suggested as "Untitled.vse" inside the user engines
    // folder.
    const QString suggested = QDir(UserEnginesFolder()).filePath(QFileInfo(m_fileName).fileName());
    QString path = Prompts.SaveFile(this, LangText(1011), suggested, LangText(1012));
    if (path.isEmpty())
        return false;
    // Without ".vse" the file would not show in the editors' open dialogs.
    if (!path.endsWith(QLatin1String(".vse"), Qt::CaseInsensitive)) {
        // "MyEngine" becomes "MyEngine.vse". "Web.VSE" is left alone, because the check ignores
        // case.
        path += QStringLiteral(".vse");
        // The dialog asked about the name as typed; this is another file.
        if (QFileInfo::exists(path) &&
            Prompts.Message(this, QMessageBox::Warning, LangFormat(2502, {QDir::toNativeSeparators(path)}),
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return false;
    }
    return saveTo(path);
}

bool TfrmVTEdit::saveTo(const QString& chosenPath) {
    // An engine of the program's library is saved as the user's own copy, which hides it.
    const QString path = BytesToQString(WritableLibraryPath(m_appPath, QStringToBytes(chosenPath)));
    StoreEngine();
    // Checked again here because SaveEngineFile reaches this directly for files that already have
    // a path.
    if (!ScriptHasMacro(m_engine)) {
        Prompts.Message(this, QMessageBox::Critical, LangText(1007), QMessageBox::Ok);
        return false;
    }
    TErrorDetail error;
    if (!::SaveEngineFile(QStringToBytes(path), m_engine, m_settings.DataFileKey, error)) {
        Prompts.Message(this, QMessageBox::Critical, LangFormat(1014, {ErrorReasonText(error)}),
                        QMessageBox::Ok);
        return false;
    }
    // After a save, later test runs compare against this engine.
    m_savedEngine = m_engine;
    m_hasSavedEngine = true;
    SetFileName(path);
    SetModified(false);
    emit engineSaved(path);
    return true;
}

void TfrmVTEdit::closeEvent(QCloseEvent* event) {
    // m_closing is set by the download's finished handler, after the user was already asked about
    // saving, so that question is not repeated.
    if (m_closing) { // the operation the close waited for has returned
        event->accept();
        return;
    }
    const QMessageBox::StandardButton answer = AskSaveChanges();
    if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !SaveEngineFile())) {
        event->ignore();
        return;
    }
    if (m_thread) {
        // A download or an analysis runs: it is cancelled, and the window goes once it returns.
        m_closeWhenIdle = true;
        cancelOperation();
        event->ignore();
        return;
    }
    if (m_preview) {
        // Disconnecting first keeps previewClosed from running when the preview finishes during
        // this close, since it would mark the closing engine modified.
        disconnect(m_preview, nullptr, this, nullptr);
        m_preview->close();
    }
    event->accept();
}

void TfrmVTEdit::keyPressEvent(QKeyEvent* event) {
    // Esc stops what runs, or closes the idle editor (an unlocked script box takes its own Esc).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_thread)
            cancelOperation();
        else
            close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TfrmVTEdit::unlockBox(QLineEdit* box) {
    // Editing the script or parameters by hand makes the engine untested again.
    m_tested = false;
    SetModified(true);
    box->setReadOnly(false);
    // The default palette drops the grey that lockBox set.
    box->setPalette(QPalette());
    box->setFocus();
}

void TfrmVTEdit::lockBox(QLineEdit* box, bool keepText) {
    // Keeping the text commits what was typed. Otherwise the box goes back to the engine's stored
    // script or parameters, which discards the edit.
    if (!keepText)
        box->setText(BytesToQString(box == edScript ? m_engine.Script : m_engine.Params));
    box->setReadOnly(true);
    QPalette grey = box->palette();
    // A read-only box gets the button colour as its background, so locked boxes look grey.
    grey.setColor(QPalette::Base, box->palette().color(QPalette::Button));
    box->setPalette(grey);
}

bool TfrmVTEdit::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    // Locked boxes pass every key on, so only an unlocked box reacts to Enter and Esc.
    if ((box == edScript || box == edParams) && event->type() == QEvent::KeyPress && !box->isReadOnly()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            (box == edScript ? m_engine.Script : m_engine.Params) = QStringToBytes(box->text());
            lockBox(box, true);
            return true;
        }
        if (key == Qt::Key_Escape) {
            lockBox(box, false);
            return true;
        }
    }
    if (watched == edExample && event->type() == QEvent::FocusIn) {
        // Copies the selection when there is one, otherwise the whole control word.
        QApplication::clipboard()->setText(edExample->selectedText().isEmpty() ? edExample->text()
                                                                               : edExample->selectedText());
        // Deferred so the selection is made after the focus event has been handled.
        QTimer::singleShot(0, edExample, [this] { edExample->selectAll(); });
    }
    // Events not consumed above still reach the box.
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmVTEdit::askControlWord(QString& word) {
    // The prompt receives the detection frame's excluded-links text, and opens with the current
    // control word.
    TfmMacroKeyword prompt(this, fmDetEngAdj->memExclLinks->toPlainText());
    prompt.edKeywords->setText(edExample->text());
    prompt.OnRefused = [this](const QString& text) {
        Prompts.Message(this, QMessageBox::Critical, text, QMessageBox::Ok | QMessageBox::Cancel);
    };
    // Anything but acceptance returns false and leaves the word argument untouched.
    if (Prompts.Exec(&prompt) != QDialog::Accepted)
        return false;
    word = prompt.Word();
    return true;
}

void TfrmVTEdit::setRecording(bool on) {
    m_recording = on;
    m_captureArmed = on;
    // The blocker keeps setChecked from emitting toggled, so the record button is set directly
    // below instead of through its connection.
    const QSignalBlocker block(Action(QStringLiteral("actRecScript")));
    Action(QStringLiteral("actRecScript"))->setChecked(on);
    if (auto* button = findChild<QPushButton*>(QStringLiteral("btnRecScript")))
        button->setChecked(on);
}

void TfrmVTEdit::RecordScript() {
    if (!m_view)
        return;
    SetModified(true);
    // Triggering while recording switches it off. A script captured by then is not yet tried, so
    // the engine counts as untested.
    if (m_recording) {
        m_tested = false;
        setRecording(false);
        return;
    }
    QString word;
    if (!askControlWord(word)) {
        setRecording(false);
        return;
    }
    // The word is shown in upper case and copied to the clipboard before the capture is armed.
    edExample->setText(word.toUpper());
    QApplication::clipboard()->setText(edExample->text());
    Prompts.Message(this, QMessageBox::Information,
                    LangText(2500) + QLatin1Char('\n') + LangText(989) + QLatin1Char('\n') + LangText(990) +
                        QLatin1Char('\n') + LangText(991),
                    QMessageBox::Ok);
    setRecording(true);
}

void TfrmVTEdit::ChangeKeywords() {
    SetModified(true);
    QString word;
    if (!askControlWord(word))
        return;
    // Here the chosen word is shown in lower case. No recording is started, and the script is not
    // changed.
    edExample->setText(word.toLower());
    edExample->setFocus();
    edExample->selectAll();
}

void TfrmVTEdit::CaptureRequest(const QUrl& url, const QByteArray& postBody) {
    // The capture hook fires once; recording stays on without it until switched off and on.
    m_captureArmed = false;
    const TCapturedScript captured =
        CaptureScript(QStringToBytes(url.toString(QUrl::FullyEncoded)), postBody.toStdString(),
                      QStringToBytes(edExample->text()), m_engine.MainURL);
    if (!captured.Found) {
        // The navigation goes on; the question waits until the browser has its answer.
        QTimer::singleShot(0, this, [this] {
            if (Prompts.Message(this, QMessageBox::Critical,
                                LangText(981) + QLatin1Char('\n') + LangText(982),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) == QMessageBox::Yes)
                showPageSource();
        });
        return;
    }
    SetModified(true);
    m_engine.Script = captured.Script;
    m_engine.Params = captured.Params;
    m_engine.Post = captured.Post;
    edScript->setText(BytesToQString(m_engine.Script));
    edParams->setText(BytesToQString(m_engine.Params));
    cbxPost->setChecked(m_engine.Post);
    setRecording(false);
    // Deferred for the same reason as above. After the message, the wizard moves to the detection
    // settings page.
    QTimer::singleShot(0, this, [this] {
        Prompts.Message(this, QMessageBox::Information, LangText(983), QMessageBox::Ok);
        ShowPage(2);
    });
}

void TfrmVTEdit::beginBusy(const QString& text, int maximum, int value) {
    // m_busy keeps download, InitialAnalysis and TryScript from starting a second operation. The
    // disabled panels block edits while the operation runs.
    m_busy = true;
    m_wizard->setEnabled(false);
    m_browser->setEnabled(false);
    m_progress->setRange(0, maximum);
    m_statusText->setText(text);
    m_progress->setValue(value);
    m_progress->show();
    m_cancelPanel->show();
}

void TfrmVTEdit::endBusy() {
    // The flag is cleared first, so progress updates still queued from the worker are dropped.
    m_busy = false;
    m_wizard->setEnabled(true);
    m_browser->setEnabled(true);
    m_progress->hide();
    m_cancelPanel->hide();
    m_statusText->clear();
}

void TfrmVTEdit::postProgress(int value, int maximum, int textNumber) {
    // Queued to this window, which waits for the worker before it goes.
    QMetaObject::invokeMethod(
        this,
        [this, value, maximum, textNumber] {
            // Drops updates that arrive after endBusy.
            if (!m_busy)
                return;
            // The text first: whoever watches the bar sees each step with the text it belongs to.
            if (textNumber)
                m_statusText->setText(LangText(textNumber));
            // A negative maximum keeps the current range, and a zero text number keeps the current
            // text.
            if (maximum >= 0)
                m_progress->setRange(0, maximum);
            // For example, 12000 against a maximum of 10000 shows 10000.
            m_progress->setValue(std::min(value, m_progress->maximum())); // full beyond the end
        },
        Qt::QueuedConnection);
}

void TfrmVTEdit::cancelOperation() {
    // With no download running there is nothing to abort.
    if (m_client)
        m_client->Abort();
}

void TfrmVTEdit::download(const THttpRequest& request, std::function<void()> done, TPageWork work) {
    // A second request while one runs is ignored, so callers check m_busy to see whether theirs
    // started.
    if (m_busy)
        return;
    constexpr int kDownloadSteps = 10000;
    beginBusy(LangText(996), kDownloadSteps, 1);
    m_client = std::make_shared<THttpClient>();
    // The bar advances by the bytes of each block received.
    auto received = std::make_shared<int64_t>(1);
    m_client->OnProgress = [this, received](int64_t bytes) {
        *received += bytes;
        postProgress(int(std::min<int64_t>(*received, kDownloadSteps)));
    };
    // The outcome is shared: the worker thread fills it, and the finished handler reads it
    // afterwards.
    auto outcome = std::make_shared<TDownloadOutcome>();
    m_thread = QThread::create([client = m_client, request, outcome, work = std::move(work)] {
        *outcome = DownloadPage(*client, request);
        // The optional page work runs on the worker thread, and only after a successful download.
        if (outcome->Ok && work)
            work(*outcome, *client);
    });
    connect(m_thread, &QThread::finished, this, [this, outcome, done = std::move(done)] {
        // The thread object is the signal's sender, so it is deleted later rather than here.
        m_thread->deleteLater();
        m_thread = nullptr;
        m_client.reset();
        // The page as a search reads it: decoded from its charset.
        m_pageBuffer = outcome->Ok ? std::move(outcome->Text) : std::move(outcome->Page);
        m_pageAddress = std::move(outcome->Address);
        endBusy();
        if (m_closeWhenIdle) {
            // Closed while it ran: the download was cancelled for the window to go.
            m_closing = true;
            close();
            return;
        }
        if (!outcome->Ok) {
            // On failure, operationFinished is still emitted, but the done callback is not called.
            Prompts.Message(this, QMessageBox::Critical, DownloadFailureText(*outcome), QMessageBox::Cancel);
            emit operationFinished();
            return;
        }
        done();
    });
    m_thread->start();
}

void TfrmVTEdit::InitialAnalysis() {
    if (m_busy)
        return;
    // Analysis reads the search page from the browser's address box, so an empty one stops here.
    if (m_address->text().trimmed().isEmpty()) {
        Prompts.Message(this, QMessageBox::Critical, LangText(994), QMessageBox::Cancel);
        return;
    }
    if (Prompts.Message(this, QMessageBox::Information, LangText(995),
                        QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    analyseSearchPage();
}

void TfrmVTEdit::analyseSearchPage() {
    SetModified(true);
    // The trimmed browser address becomes the engine's main URL and is shown on the finish page.
    m_engine.MainURL = QStringToBytes(m_address->text().trimmed());
    edMainURL->setText(BytesToQString(m_engine.MainURL));
    // Excluded lines from an earlier analysis are cleared before a new one fills them.
    fmDetEngAdj->SetExcludedLines({});
    // The walk over the page's items runs in the download's thread and steps the bar; Cancel
    // ends it with the proposals found so far.
    auto analysis = std::make_shared<TPageAnalysis>();
    TPageWork analyse = [this, analysis](const TDownloadOutcome& outcome, const THttpClient& client) {
        int shown = -1;
        *analysis = AnalyseSearchPage(outcome.Text, outcome.Address, [&](size_t done, size_t total) {
            if (done == 0)
                postProgress(0, int(total), 992);
            // A step per item, shown at most a few hundred times.
            const int step = total ? int(done * 400 / total) : 0;
            if (step != shown) {
                shown = step;
                postProgress(int(done));
            }
            return !client.AbortRequested();
        });
    };
    download(
        BuildPageRequest(m_engine.MainURL, {}, false, m_settings),
        [this, analysis] {
            QStringList lines;
            for (const std::string& line : analysis->Exclusions)
                lines << BytesToQString(line);
            fmDetEngAdj->SetExcludedLines(lines);
            edSearchInfo->setText(BytesToQString(analysis->Description));
            emit operationFinished();
        },
        analyse);
    // If the download did not start, no handler is connected, so no page change is left waiting.
    if (!m_busy)
        return;
    // The wizard moves on whatever the download gives.
    connect(
        this, &TfrmVTEdit::operationFinished, this, [this] { ShowPage(1); }, Qt::SingleShotConnection);
}

void TfrmVTEdit::TryScript() {
    if (m_busy)
        return;
    // The prompt opens with the current control word as the search words.
    TfrmAskKeywords prompt(this, edExample->text());
    if (Prompts.Exec(&prompt) != QDialog::Accepted)
        return;
    m_testKeywords = QStringToBytes(prompt.Keywords());
    // Marked tested when the run starts, so the finish page stops offering a test.
    m_tested = true;
    StoreEngine();
    const THttpRequest request = BuildTestRequest(m_engine, m_testKeywords, m_settings);
    // The test address is kept as the address for the marked page copy that showResultPage loads.
    m_testUrl = request.Url;
    download(request, [this] { runTestPass(); });
}

void TfrmVTEdit::runTestPass() {
    // The edited engine, not m_engine, is parsed, so unsaved adjustments take part in the test.
    const TEngine engine = EditedEngine();
    // The bar: a step for the pass, one per result, one for the finished report.
    const int steps = engine.ResultsPerPage + 2;
    beginBusy(LangText(993), steps, 0);
    const auto step = [this] {
        m_progress->setValue(std::min(m_progress->value() + 1, m_progress->maximum()));
    };
    step();
    std::vector<TTestResult> results;
    // On a parse failure, busy ends and operationFinished is emitted, with no preview shown.
    if (!ParseTestPage(engine, m_testKeywords, m_pageBuffer, results)) {
        endBusy();
        emit operationFinished();
        return;
    }
    for (size_t i = 0; i < results.size(); ++i)
        step();
    QString comparison;
    std::vector<TTestResult> savedResults;
    // The same page is parsed with the last saved engine. For example, 8 saved results against 10
    // edited ones gives text 1008 with 8 and 10.
    if (m_hasSavedEngine && ParseTestPage(m_savedEngine, m_testKeywords, m_pageBuffer, savedResults))
        comparison = LangFormat(1008, {int(savedResults.size()), int(results.size())});
    // The preview is created once and reused for reruns. Its finished signal leads to
    // previewClosed, and its anchor requests lead to highlightResultAnchor.
    if (!m_preview) {
        m_preview = new TfrmPreview(this);
        m_preview->setAttribute(Qt::WA_DeleteOnClose);
        m_preview->setWindowModality(Qt::WindowModal);
        connect(m_preview, &QDialog::finished, this, &TfrmVTEdit::previewClosed);
        connect(m_preview, &TfrmPreview::anchorRequested, this, &TfrmVTEdit::highlightResultAnchor);
    }
    m_preview->ShowResults(TReportOptions::From(m_settings), engine.MainURL + "(" + engine.SearchInfo + ")",
                           results, comparison);
    step();
    // The preview gets its own copy of the detection settings, and previewClosed copies them back.
    m_preview->Frame()->CopyFrom(*fmDetEngAdj);
    m_preview->show();
    // Busy state is not ended here; the preview's closing ends it.
    showResultPage(results);
    emit previewShown(m_preview);
}

void TfrmVTEdit::showResultPage(const std::vector<TTestResult>& results) {
    // The copy holds the downloaded page with each found result's anchor marked for the highlight
    // script.
    std::string copy = MarkResultAnchors(m_pageBuffer, results);
    if (copy.size() > kLargestPageCopy) {
        // An empty page rather than an earlier copy whose marks would name other results.
        copy.clear();
        m_statusText->setText(LangText(2252));
    }
    // The choice is reset, so the copy's first load highlights result 0.
    m_shownResult = 0;
    if (m_view)
        m_view->ShowCopy(QByteArray::fromStdString(copy), QUrl(BytesToQString(m_testUrl)));
}

void TfrmVTEdit::highlightResultAnchor(int result) {
    // Highlighting works only on the marked page copy, not on a page the user browsed to.
    if (!m_view || !m_view->ShowingCopy())
        return;
    // Remembered so that a later load of the copy highlights the same result again.
    m_shownResult = result;
    const QString script = QString::fromLatin1(kHighlightScript)
                               .arg(QLatin1String(kResultAnchorAttribute), QString::number(result));
    // The guard lets the script's answer arrive after this window is gone without touching it. The
    // signal reports whether an anchor for that result was found.
    m_view->RunJavaScript(script, [this, guard = QPointer<TfrmVTEdit>(this), result](const QVariant& found) {
        if (guard)
            emit resultAnchorShown(result, found.toBool());
    });
}

void TfrmVTEdit::showPageSource() {
    if (m_view)
        ShowPageSource(m_view, this);
}

void TfrmVTEdit::previewClosed(int outcome) {
    // The settings adjusted in the preview come back into the detection frame, and from there into
    // the stored engine.
    fmDetEngAdj->CopyFrom(*m_preview->Frame());
    m_preview = nullptr; // it deletes itself once closed
    StoreEngine();
    SetModified(true);
    // A rerun is deferred until the preview has finished closing. Busy state stays on, since
    // runTestPass starts it again.
    if (outcome == TfrmPreview::Rerun) {
        QTimer::singleShot(0, this, &TfrmVTEdit::runTestPass);
        return;
    }
    endBusy();
    emit operationFinished();
}
