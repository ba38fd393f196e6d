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

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;

private:
    QUrl m_postTarget;
    QByteArray m_postBody;
};
