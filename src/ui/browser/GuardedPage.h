#pragma once
// The web page of a browser tab. Tabs show links of records and pages from strangers, so the
// page refuses addresses that would run script or read the user's files: javascript:, vbscript:
// and data: always, and file: unless the program itself opened that file (a local record).

#include <QUrl>
#include <QWebEnginePage>
#include <functional>

// True when a tab may go to `url`; `openedByProgram` is the file the program itself asked for.
bool MayNavigate(const QUrl& url, const QUrl& openedByProgram);

class TGuardedPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit TGuardedPage(QObject* parent);

    // The program opens `url` (a record's link); a local file is allowed for this load only.
    void OpenFromProgram(const QUrl& url);

    // Called with the address of every refused navigation.
    std::function<void(const QUrl&)> OnRefused;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    QUrl m_openedByProgram;
};
