// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine editor: a four-page wizard beside the program's browser frame. The user opens an engine's
// search page, records the request its search form sends with a control word, tunes the result
// detection, tries the engine on a live result page and saves it into the user's library.

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "core/authoring/EngineAnalysis.h"
#include "core/engines/DataFormats.h"
#include "core/search/EngineHealth.h"
#include "core/shell/finderOptsUnit.h"
#include "ui/authoring/AuthoringPrompts.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QThread;
class QToolButton;
class IWebView;
class TfrmBrowser;
class TfrmDetEngAdj;
class TfrmPreview;

class TfrmVTEdit : public QMainWindow {
    Q_OBJECT
public:
    TfrmVTEdit(const std::string& appPath, const TFinderOpts& settings, TAuthoringPrompts prompts,
               QWidget* parent = nullptr);
    ~TfrmVTEdit() override;

    QAction* Action(const QString& name) const;

    // Commands.
    bool NewEngine();
    bool OpenEngine(const QString& path = {}); // asks for the file when none is given
    bool SaveEngineFile();
    bool SaveEngineFileAs();
    // Yes, No or Cancel; No without asking when nothing changed. Saving is the caller's.
    QMessageBox::StandardButton AskSaveChanges();
    void RecordScript();
    void InitialAnalysis();
    void TryScript();
    void ChangeKeywords();

    // The capture step: the request the browser is about to send while recording.
    void CaptureRequest(const QUrl& url, const QByteArray& postBody);

    // The browser frame's full-screen button: the browser takes the whole window, or gives the
    // wizard and the status bar back.
    void ToggleFullBrowser();
    bool FullBrowser() const { return m_fullBrowser; }
    // The browser's status text (the link under the mouse) in the status bar.
    void ShowBrowserStatus(const QString& text);

    // Wizard pages 0..3.
    void ShowPage(int index);
    int CurrentPage() const;

    const TEngine& Engine() const { return m_engine; }
    // The engine as the controls hold it now.
    TEngine EditedEngine() const;
    QString FileName() const { return m_fileName; }
    bool Modified() const { return m_modified; }
    bool Recording() const { return m_recording; }
    bool Busy() const { return m_busy; }
    const std::string& PageBuffer() const { return m_pageBuffer; }
    // The folder new engines are saved into: the user's own package.
    QString UserEnginesFolder() const;

    // Null when the browser could not start.
    IWebView* Browser() const { return m_view; }
    TfrmBrowser* BrowserFrame() const { return m_browser; }
    QLineEdit* AddressBox() const { return m_address; }
    TfrmDetEngAdj* Frame() const { return fmDetEngAdj; }
    TfrmPreview* Preview() const;

    QLineEdit* edScript = nullptr;
    QLineEdit* edParams = nullptr;
    QCheckBox* cbxPost = nullptr;
    QLineEdit* edExample = nullptr;
    QLineEdit* edMainURL = nullptr;
    QLineEdit* edSearchInfo = nullptr;
    TfrmDetEngAdj* fmDetEngAdj = nullptr;

    // Dialogs go through these; window tests answer them.
    TAuthoringPrompts Prompts;
    // How the engines fared in the searches: an engine whose last search found its page laid out
    // anew is offered a new analysis when it is opened.
    std::string StatsFile = TEngineHealth::DefaultPath();

signals:
    // A download, analysis or test run has ended (whatever its outcome).
    void operationFinished();
    // The preview of a test run is shown.
    void previewShown(TfrmPreview* preview);
    // An engine file was written.
    void engineSaved(const QString& path);
    // The browser shows the test run's result page with result `result`'s anchor picked out
    // (0: every result's anchor outlined, none picked); `found` tells whether that anchor is there.
    void resultAnchorShown(int result, bool found);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    QWidget* createWizard();
    TfrmBrowser* createBrowser();
    void createStatusBar();

    void ShowEngine();
    void StoreEngine();
    void SetModified(bool modified);
    void SetFileName(const QString& name);
    bool saveTo(const QString& path);
    void unlockBox(QLineEdit* box);
    void lockBox(QLineEdit* box, bool keepText);
    void setRecording(bool on);
    void analyseSearchPage();
    void offerReanalysis(const QString& path);
    bool askControlWord(QString& word);

    // Work done in the download's thread on the page it brought (the client tells of Cancel).
    using TPageWork = std::function<void(const TDownloadOutcome& outcome, const THttpClient& client)>;
    // Downloads in a worker thread with the busy display; `work` runs in that thread after a
    // successful download, `done` on the window's thread after it (on success only).
    void download(const THttpRequest& request, std::function<void()> done, TPageWork work = {});
    // The busy display: the text panel shows `text`, the bar runs from 0 to `maximum` at `value`.
    void beginBusy(const QString& text, int maximum, int value);
    void endBusy();
    // From any thread: the bar's new value (and range and text, when given).
    void postProgress(int value, int maximum = -1, int textNumber = 0);
    void cancelOperation();
    void runTestPass();
    void previewClosed(int outcome);
    // The browser shows the test run's page with the results' anchors marked.
    void showResultPage(const std::vector<TTestResult>& results);
    void highlightResultAnchor(int result);
    void showPageSource();

    std::string m_appPath;
    TFinderOpts m_settings;
    TEngine m_engine;
    TEngine m_savedEngine; // as last opened or saved: the "what changed" comparison
    bool m_hasSavedEngine = false;
    QString m_fileName;
    bool m_modified = false;
    bool m_tested = false;
    bool m_recording = false;
    bool m_captureArmed = false;
    bool m_busy = false;
    bool m_closeWhenIdle = false; // closed while an operation ran: close once it has returned
    bool m_closing = false;
    bool m_fullBrowser = false;
    std::string m_pageBuffer;
    std::string m_pageAddress; // where the page in m_pageBuffer came from
    std::string m_testKeywords;
    std::string m_testUrl; // the address the test run fetched
    int m_shownResult = 0; // the result whose anchor the page copy picks out

    QStackedWidget* m_pages = nullptr;
    QLabel* m_pageTitle = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QWidget* m_wizard = nullptr;
    TfrmBrowser* m_browser = nullptr;
    QLineEdit* m_address = nullptr; // the browser frame's address box
    IWebView* m_view = nullptr;
    QPushButton* m_cancelPanel = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_statusText = nullptr;
    QPointer<TfrmPreview> m_preview;

    std::shared_ptr<THttpClient> m_client; // the running download's, for Cancel
    QThread* m_thread = nullptr;
};
