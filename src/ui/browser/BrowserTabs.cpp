// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/browser/BrowserTabs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "ui/browser/BrowserFrame.h"
#include "ui/browser/WebPlugin.h"
#include "ui/shell/ExternalBrowser.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/shell/ProductInfo.h"

// The object is parented to the form, which owns it. OpenExternal is a public hook whose default
// opens the address outside the program; openOutside also copes with it being empty.
TBrowserTabs::TBrowserTabs(TMainForm* form) : QObject(form), m_form(form) {
    setObjectName(QStringLiteral("BrowserTabs"));
    OpenExternal = [](const QString& address) { return OpenURLExternal(address); };
}

// The count includes page 0, which is never a browser.
int TBrowserTabs::TabCount() const {
    return m_form->pgcViewer()->count();
}

// Returns null on page 0 or when the shown page is not a TfrmBrowser.
TfrmBrowser* TBrowserTabs::ShownBrowser() const {
    QWidget* page = m_form->pgcViewer()->currentWidget();
    if (!page || m_form->pgcViewer()->currentIndex() == 0)
        return nullptr;
    return qobject_cast<TfrmBrowser*>(page);
}

// Without web components, the address goes to openOutside. Otherwise a new frame gets the
// "popBrowser" menu, and the current number of tabs becomes its caption: with only page 0 present,
// the caption is "1".
bool TBrowserTabs::OpenInNewTab(const QString& address) {
    QString why;
    if (!WebComponents(&why))
        return openOutside(address, why);
    TfrmBrowser* frame = nullptr;
    int index = -1;
    try {
        frame = new TfrmBrowser(nullptr, m_form->Menu(QStringLiteral("popBrowser")));
        index = m_form->AddViewerPage(frame, QString::number(m_form->pgcTabs()->count()));
        // The tab bar and the viewer are switched to the same index so they stay in step.
        m_form->pgcTabs()->setCurrentIndex(index);
        m_form->pgcViewer()->setCurrentIndex(index);
        // The frame's hooks send its status text to the main status bar, its zoom button to
        // ToggleZoom and its close button to CloseShownTab.
        frame->OnStatusText = [this](const QString& text) { m_form->StatusBar()->SetSimpleText(text); };
        frame->OnZoomRequest = [this] { ToggleZoom(); };
        frame->OnCloseRequest = [this] { CloseShownTab(); };
        frame->show();
        m_form->WriteLog('T', QStringLiteral("Creating browser for ") + address);
        frame->Navigate(address);
        return true;
    } catch (...) {
        QMessageBox::critical(m_form, ProgramName(), LangText(303), QMessageBox::Ok | QMessageBox::Cancel);
        if (index > 0)
            m_form->RemoveViewerPage(index);
        else
            delete frame;
        m_form->pgcViewer()->setCurrentIndex(0);
        m_form->pgcTabs()->setCurrentIndex(0);
        m_form->pgcTabs()->setVisible(m_form->pgcViewer()->count() > 1);
        return false;
    }
}

// A missing help file gives a warning naming its native path and returns false. Otherwise the
// desktop browser opens the file's URL.
bool TBrowserTabs::ShowHelpTopic(const QString& page) {
    const QString path = QDir(m_form->HelpFolder()).filePath(page);
    if (!QFileInfo::exists(path)) {
        QMessageBox::warning(m_form, ProgramName(), QDir::toNativeSeparators(path));
        return false;
    }
    const QString url = QUrl::fromLocalFile(path).toString();
    if (StartDefaultBrowser(url))
        return true;
    // The help is the program's own: without a desktop browser the program shows it itself. A
    // tab that cannot open says so itself, naming the page.
    m_form->WriteLog('T', QStringLiteral("No external browser for help; opening ") + url +
                              QStringLiteral(" in a tab"));
    return OpenInNewTab(url);
}

bool TBrowserTabs::openOutside(const QString& address, const QString& why) {
    m_form->WriteLog('E', why);
    const bool opened = OpenExternal && OpenExternal(address);
    const QString outcome = LangFormat(opened ? 2152 : 2153, {address});
    m_form->WriteLog(opened ? 'I' : 'E', outcome);
    m_form->StatusBar()->SetSimpleText(why + QLatin1Char(' ') + outcome);
    if (!opened)
        QMessageBox::critical(m_form, ProgramName(), why + QLatin1Char('\n') + outcome);
    return opened;
}

// Page 0 is never closed. busy is a scope that holds the views-busy state until the method
// returns.
void TBrowserTabs::CloseShownTab() {
    const int index = m_form->pgcViewer()->currentIndex();
    if (index <= 0)
        return;
    const TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
    TfrmBrowser* frame = ShownBrowser();
    if (!frame)
        return;
    // A count of 2 means page 0 plus this browser. Zoom is left before the last browser goes, so
    // the hidden panels come back.
    if (m_form->pgcViewer()->count() == 2 && Zoomed())
        leaveZoom();
    // Updates are held off while the page is removed. The frame is stopped and its hooks are
    // cleared first, so it calls nothing back while it is torn down.
    m_form->setUpdatesEnabled(false);
    frame->Stop();
    frame->OnStatusText = nullptr;
    frame->OnZoomRequest = nullptr;
    frame->OnCloseRequest = nullptr;
    m_form->RemoveViewerPage(index);
    m_form->setUpdatesEnabled(true);
    // The tab bar's index is clamped to the remaining pages. If the bar still reports 3 while
    // three pages (0..2) remain, page 2 is shown. The tab bar hides once only page 0 is left.
    const int current = std::min(m_form->pgcTabs()->currentIndex(), m_form->pgcViewer()->count() - 1);
    m_form->pgcViewer()->setCurrentIndex(std::max(0, current));
    m_form->pgcTabs()->setVisible(m_form->pgcViewer()->count() > 1);
}

bool TBrowserTabs::Zoomed() const {
    return m_zoomed;
}

// On page 0 there is no shown browser, so nothing is zoomed.
void TBrowserTabs::ToggleZoom() {
    if (Zoomed()) {
        leaveZoom();
        return;
    }
    if (TfrmBrowser* frame = ShownBrowser())
        enterZoom(frame);
}

namespace {
// The same list is built on entering and leaving zoom: the tree panel, the status bar, the
// category panels, the form's direct tool bars and the menu bar. This lets each widget restore the
// visibility it recorded.
QList<QWidget*> zoomHidden(TMainForm* form) {
    QList<QWidget*> list;
    list << form->TreePanel() << form->StatusBar() << form->pnlCategories() << form->pnlCategoryVis();
    for (QToolBar* bar : form->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        list << bar;
    list << form->menuBar();
    return list;
}
} // namespace

void TBrowserTabs::enterZoom(TfrmBrowser* frame) {
    m_zoomed = true;
    m_zoomedFrame = frame;
    frame->btnZoomView()->setChecked(true);
    QWidget* focus = QApplication::focusWidget();
    // Focus is remembered only when it was inside the tree panel, which is about to be hidden.
    // leaveZoom gives it back there.
    m_focusBeforeZoom = focus && m_form->TreePanel()->isAncestorOf(focus) ? focus : nullptr;
    // The viewer fills the window: everything around it steps aside.
    for (QWidget* w : zoomHidden(m_form)) {
        // Visibility is recorded relative to the form, so a widget that was hidden before zooming
        // stays hidden afterwards.
        w->setProperty("zoomWasVisible", w->isVisibleTo(m_form));
        w->hide();
    }
}

void TBrowserTabs::leaveZoom() {
    m_zoomed = false;
    if (m_zoomedFrame)
        m_zoomedFrame->btnZoomView()->setChecked(false);
    m_zoomedFrame = nullptr;
    for (QWidget* w : zoomHidden(m_form))
        if (w->property("zoomWasVisible").toBool())
            w->show();
    if (m_focusBeforeZoom)
        m_focusBeforeZoom->setFocus();
    m_focusBeforeZoom = nullptr;
}
