// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine editor's web page: tells its owner about every main-frame navigation before it is
// sent, with the form body of a POST. A script run at document creation serialises a form as
// it is submitted and hands the body over through the console channel, before the browser asks
// for the navigation.

#include <QByteArray>
#include <functional>

#include "ui/browser/GuardedPage.h"

class TRecordingPage : public TGuardedPage {
    Q_OBJECT
public:
    explicit TRecordingPage(QObject* parent);

    // Called for each main-frame navigation the page is about to start; false cancels it.
    // `postBody` is empty for a GET.
    std::function<bool(const QUrl& url, const QByteArray& postBody)> OnBeforeNavigate;

    // Shows a copy of a page the program made (a result page with its results marked); `base`
    // resolves its relative links. The copy is shown with the page's own scripts off, as the
    // parser saw it; the next navigation turns them back on.
    void ShowCopy(const QByteArray& html, const QUrl& base);
    bool ShowingCopy() const { return m_showingCopy; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;

private:
    void leaveCopy();

    bool m_copyLoading = false; // the next main-frame load is the copy's own
    bool m_showingCopy = false;
    bool m_scriptsBeforeCopy = true;
    QUrl m_postTarget;
    QByteArray m_postBody;
};
