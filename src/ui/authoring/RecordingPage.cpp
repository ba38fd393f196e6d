// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/authoring/RecordingPage.h"

#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace {
const QString kFormMarker = QStringLiteral("questrel-form-post\n");

// Runs in every document: on a POST form's submission (by its button or by submit()), the
// fields as application/x-www-form-urlencoded, with the action address, go to the console.
const char* kFormScript = R"JS(
(function () {
  var marker = 'questrel-form-post\n';
  function announce(form, submitter) {
    if (!form || (form.method || '').toLowerCase() !== 'post') return;
    var data;
    try { data = new FormData(form, submitter || undefined); } catch (e) { data = new FormData(form); }
    var body = new URLSearchParams(data).toString();
    var action = new URL(form.getAttribute('action') || '', document.baseURI).href;
    console.log(marker + action + '\n' + body);
  }
  document.addEventListener('submit', function (event) {
    announce(event.target, event.submitter);
  }, true);
  var submit = HTMLFormElement.prototype.submit;
  HTMLFormElement.prototype.submit = function () {
    announce(this, null);
    return submit.apply(this, arguments);
  };
})();
)JS";
} // namespace

TRecordingPage::TRecordingPage(QObject* parent) : TGuardedPage(parent) {
    QWebEngineScript script;
    script.setName(QStringLiteral("questrel-form-capture"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QString::fromLatin1(kFormScript));
    scripts().insert(script);
}

void TRecordingPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                              int line, const QString& source) {
    if (!message.startsWith(kFormMarker))
        return TGuardedPage::javaScriptConsoleMessage(level, message, line, source);
    const QString rest = message.mid(kFormMarker.size());
    const qsizetype lineEnd = rest.indexOf(QLatin1Char('\n'));
    if (lineEnd < 0)
        return;
    m_postTarget = QUrl(rest.left(lineEnd));
    m_postBody = rest.mid(lineEnd + 1).toUtf8();
}

void TRecordingPage::ShowCopy(const QByteArray& html, const QUrl& base) {
    if (!m_showingCopy)
        m_scriptsBeforeCopy = settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    m_showingCopy = true;
    m_copyLoading = true;
    // Copies are made of the page as a search reads it, in UTF-8 whatever the page declares.
    setContent(html, QStringLiteral("text/html;charset=UTF-8"), base);
}

void TRecordingPage::leaveCopy() {
    if (!m_showingCopy)
        return;
    m_showingCopy = false;
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, m_scriptsBeforeCopy);
}

bool TRecordingPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (isMainFrame && m_copyLoading) {
        // The program's own copy arrives as a data address, which no page may open.
        m_copyLoading = false;
        if (type == NavigationTypeTyped && url.scheme() == QLatin1String("data"))
            return true;
    }
    if (isMainFrame)
        leaveCopy();
    if (!TGuardedPage::acceptNavigationRequest(url, type, isMainFrame))
        return false;
    if (!isMainFrame)
        return true;
    // The announced body belongs to this navigation only when it goes where the form posts.
    QByteArray body;
    if (type == NavigationTypeFormSubmitted &&
        m_postTarget.adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment))
        body = m_postBody;
    m_postTarget.clear();
    m_postBody.clear();
    return OnBeforeNavigate ? OnBeforeNavigate(url, body) : true;
}
