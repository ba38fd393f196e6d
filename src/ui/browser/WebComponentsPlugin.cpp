// SPDX-License-Identifier: GPL-3.0-or-later
// The browser engine's side of the plugin: web views over a guarded (or recording) page.
// Everything here is built into the plugin library, never into the program.

#include <QWebEngineHistory>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "ui/authoring/RecordingPage.h"
#include "ui/browser/GuardedPage.h"
#include "ui/browser/WebComponents.h"

namespace {

// TWebView is both the engine's widget and the program's IWebView, so Widget() returns the view
// itself. Each engine signal is forwarded to the matching hook only while that hook is set, so
// after DropHooks the signals still fire but reach nobody.
class TWebView : public QWebEngineView, public IWebView {
public:
    TWebView(QWidget* parent, IWebComponents::TViewKind kind) : QWebEngineView(parent) {
        // A recording view keeps its TRecordingPage in both pointers: m_page for the guarded
        // behaviour shared with browsing views, m_recording for ShowCopy. Its navigation check
        // asks the owner's OnBeforeNavigate and lets every navigation through while no hook is
        // set.
        if (kind == IWebComponents::TViewKind::Recording) {
            auto* page = new TRecordingPage(this);
            page->OnBeforeNavigate = [this](const QUrl& url, const QByteArray& body) {
                return OnBeforeNavigate ? OnBeforeNavigate(url, body) : true;
            };
            m_page = page;
            m_recording = page;
        } else {
            m_page = new TGuardedPage(this);
        }
        // This is set after either branch, so refusals from both kinds of page reach the owner's
        // OnRefused.
        m_page->OnRefused = [this](const QUrl& url) {
            if (OnRefused)
                OnRefused(url);
        };
        setPage(m_page);
        connect(this, &QWebEngineView::urlChanged, this, [this](const QUrl& url) {
            if (OnUrlChanged)
                OnUrlChanged(url);
        });
        connect(this, &QWebEngineView::loadStarted, this, [this] {
            if (OnLoadStarted)
                OnLoadStarted();
        });
        connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
            if (OnLoadFinished)
                OnLoadFinished(ok);
        });
        // Hovering and PDF printing are signals of the page, not the view, so they are connected
        // on m_page.
        connect(m_page, &QWebEnginePage::linkHovered, this, [this](const QString& link) {
            if (OnLinkHovered)
                OnLinkHovered(link);
        });
        connect(m_page, &QWebEnginePage::pdfPrintingFinished, this, [this](const QString&, bool ok) {
            if (OnPrintFinished)
                OnPrintFinished(ok);
        });
    }

    QWidget* Widget() override { return this; }
    void OpenFromProgram(const QUrl& url) override { m_page->OpenFromProgram(url); }
    QUrl Url() const override { return url(); }
    QString Title() const override { return title(); }
    bool CanGoBack() const override { return history()->canGoBack(); }
    bool CanGoForward() const override { return history()->canGoForward(); }
    void Back() override { back(); }
    void Forward() override { forward(); }
    void Stop() override { stop(); }
    void Reload() override { reload(); }
    void SetZoomFactor(double factor) override { setZoomFactor(factor); }
    void SavePage() override { m_page->triggerAction(QWebEnginePage::SavePage); }
    void PrintToPdf(const QString& path) override { m_page->printToPdf(path); }
    void RunJavaScript(const QString& script, std::function<void(const QVariant&)> done) override {
        // An empty callback is not passed on; the overload without one is used instead. Both calls
        // run the script in ApplicationWorld, apart from the page's own scripts.
        if (done)
            m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, std::move(done));
        else
            m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld);
    }
    void ToHtml(std::function<void(const QString&)> done) override { m_page->toHtml(std::move(done)); }
    // On a browsing view m_recording is null, so ShowCopy does nothing and ShowingCopy returns
    // false.
    void ShowCopy(const QByteArray& html, const QUrl& base) override {
        if (m_recording)
            m_recording->ShowCopy(html, base);
    }
    bool ShowingCopy() const override { return m_recording && m_recording->ShowingCopy(); }

private:
    TGuardedPage* m_page = nullptr;
    TRecordingPage* m_recording = nullptr; // the same page, when it records
};

class TWebComponents : public IWebComponents {
public:
    // The view is created as a child of `parent`, so the widget tree owns and deletes it; the
    // caller only gets its IWebView side.
    IWebView* CreateView(QWidget* parent, TViewKind kind) override { return new TWebView(parent, kind); }
};

} // namespace

// A single static components object serves every call. A program built against another
// kWebComponentsVersion gets null, so it never uses views whose classes are laid out differently.
extern "C" Q_DECL_EXPORT IWebComponents* QuestrelWebComponents(int version) {
    static TWebComponents components;
    return version == kWebComponentsVersion ? &components : nullptr;
}
