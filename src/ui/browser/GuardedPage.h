// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The web page of a browser tab: refuses the addresses MayNavigate refuses, whether the program
// or the page itself asks for them.

#include <QUrl>
#include <QWebEnginePage>
#include <functional>

#include "ui/browser/NavigationPolicy.h"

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
