// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/browser/GuardedPage.h"

TGuardedPage::TGuardedPage(QObject* parent) : QWebEnginePage(parent) {}

void TGuardedPage::OpenFromProgram(const QUrl& url) {
    m_openedByProgram = url.isLocalFile() ? url : QUrl();
    if (!MayNavigate(url, m_openedByProgram)) {
        if (OnRefused)
            OnRefused(url);
        return;
    }
    setUrl(url);
}

bool TGuardedPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // Only the load the program started may reach the local file; a page's own links may not.
    const bool programLoad = isMainFrame && type == NavigationTypeTyped;
    if (!MayNavigate(url, programLoad ? m_openedByProgram : QUrl())) {
        if (OnRefused)
            OnRefused(url);
        return false;
    }
    if (isMainFrame && type != NavigationTypeTyped)
        m_openedByProgram.clear();
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}
