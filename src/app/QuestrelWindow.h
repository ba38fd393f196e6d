// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop application put together: the frame and the features that plug into it (session
// views, session commands, searches with the categories bar, export, browser tabs, the category
// editor and engine packages), built and connected in this one place. `main` and the window
// tests build the window the same way.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

class TAuthoringCommands;
class TEngineEditorCommands;
class TBrowserTabs;
class TExportCommands;
class TImportCommands;
class TLocalSearchCommands;
class TLogFile;
class TMainForm;
class TOptionsCommands;
class TRecordCommands;
class TSearchCommands;
class TSessionCommands;
class TSessionViews;
class TValidationCommands;
class QWidget;

// Runs `work` from the event loop once `window` has shown (soon, when it already shows).
void RunOnceShown(QWidget* window, std::function<void()> work);

class TQuestrelWindow : public QObject {
    Q_OBJECT
public:
    // `settingsPath` empty means the user's settings file.
    TQuestrelWindow(TLogFile* log, const std::string& userDataPath, const std::string& settingsPath = {});
    ~TQuestrelWindow() override;

    // The start-up sequence: settings and layout, categories, the session or package named by
    // `argument` (else the last session), languages. `showSplash` false in tests.
    void Start(const QString& argument, bool showSplash = true);

    TMainForm* Form() const { return m_form.get(); }
    TSessionViews* Views() const { return m_views; }
    TSessionCommands* Session() const { return m_session; }
    TSearchCommands* Search() const { return m_search; }
    TExportCommands* Export() const { return m_export; }
    TBrowserTabs* BrowserTabs() const { return m_tabs; }
    TValidationCommands* Validation() const { return m_validation; }
    TAuthoringCommands* Authoring() const { return m_authoring; }
    TEngineEditorCommands* EngineEditor() const { return m_engineEditor; }
    TOptionsCommands* Options() const { return m_options; }

    // The first-start wizard with every import offered; the imports chosen run after the start.
    void RunFirstStartWizard();

    // Files a later start of the program handed over: sessions open (after the question about
    // unsaved changes), packages install; the window comes to the front.
    void OpenGivenFiles(const QStringList& files);

signals:
    // A package given on the command line, once the window is ready for it.
    void packageGiven(const QString& path);

private:
    void connectSession();
    void connectViewOptions();
    void connectSearches();
    void connectViewerCommands();
    void connectMaintenance();
    void connectOptions();
    // Opens `path` at start-up; else starts a new session.
    bool openAtStartup(const QString& path);

    std::unique_ptr<TMainForm> m_form;
    TSessionViews* m_views;
    TSessionCommands* m_session;
    TSearchCommands* m_search;
    TExportCommands* m_export;
    TBrowserTabs* m_tabs;
    TValidationCommands* m_validation;
    TRecordCommands* m_records;
    TLocalSearchCommands* m_localSearch;
    TImportCommands* m_imports;
    TAuthoringCommands* m_authoring;
    TEngineEditorCommands* m_engineEditor;
    TOptionsCommands* m_options;
};
