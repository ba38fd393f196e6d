// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Browser tabs in the viewer area: "Preview" (the report) first, numbered browser tabs
// after it; zoom mode lets a browser tab fill the window.

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class TMainForm;
class TfrmBrowser;

class TBrowserTabs : public QObject {
    Q_OBJECT
public:
    explicit TBrowserTabs(TMainForm* form);

    // Opens `address` in a new tab; false (with interface text 303) when it failed. Where the
    // browser cannot start (as root with its sandbox on, no plugin) the address goes to the
    // external browser instead, with the reason in the log and the status line.
    bool OpenInNewTab(const QString& address);
    // Opens a help page of the current language ("main.htm", ...) in the browser the desktop
    // names, else in a new tab; false when neither could show it (it is said then).
    bool ShowHelpTopic(const QString& page);
    // Closes the tab shown (never the report page).
    void CloseShownTab();
    // Toggles zoom mode when a browser tab is shown.
    void ToggleZoom();
    bool Zoomed() const;
    TfrmBrowser* ShownBrowser() const;
    int TabCount() const;

    // The external browser; window tests catch the addresses here.
    std::function<bool(const QString& address)> OpenExternal;

private:
    bool openOutside(const QString& address, const QString& why);
    void enterZoom(TfrmBrowser* frame);
    void leaveZoom();

    TMainForm* m_form;
    bool m_zoomed = false;
    // The folders or records view when it had the focus as the zoom began.
    QPointer<QWidget> m_focusBeforeZoom;
    QPointer<TfrmBrowser> m_zoomedFrame;
};
