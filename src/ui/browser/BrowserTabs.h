#pragma once
// Browser tabs in the viewer area: "Preview" (the report) first, numbered browser tabs
// after it; zoom mode lets a browser tab fill the window.

#include <QObject>
#include <QPointer>

class QWidget;
class TMainForm;
class TfrmBrowser;

class TBrowserTabs : public QObject {
    Q_OBJECT
public:
    explicit TBrowserTabs(TMainForm* form);

    // Opens `address` in a new tab; false (with interface text 303) when it failed.
    bool OpenInNewTab(const QString& address);
    // Closes the tab shown (never the report page).
    void CloseShownTab();
    // Toggles zoom mode when a browser tab is shown.
    void ToggleZoom();
    bool Zoomed() const;
    TfrmBrowser* ShownBrowser() const;
    int TabCount() const;

private:
    void enterZoom(TfrmBrowser* frame);
    void leaveZoom();

    TMainForm* m_form;
    bool m_zoomed = false;
    enum { FocusNone, FocusRecords, FocusFolders } m_focusBeforeZoom = FocusNone;
    QPointer<TfrmBrowser> m_zoomedFrame;
};
