// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One browser tab: tool bar, address box and the embedded web view. The view comes from the
// browser plugin; where the browser cannot start, a line saying why stands in its place.

#include <QWidget>
#include <functional>

#include "ui/browser/WebComponents.h"

class QAction;
class QComboBox;
class QMenu;
class QToolBar;
class QToolButton;

class TfrmBrowser : public QWidget {
    Q_OBJECT
public:
    // The engine editor asks for a recording view: one that reports the requests it sends.
    explicit TfrmBrowser(QWidget* parent, QMenu* browserMenu = nullptr,
                         IWebComponents::TViewKind kind = IWebComponents::TViewKind::Browsing);
    ~TfrmBrowser() override;

    void Navigate(const QString& address);
    // Zoom levels 0 (smallest) to 4 (largest); the view's own range limits them.
    void SetZoomLevel(int level);
    int ZoomLevel() const { return m_zoomLevel; }
    static int HighestZoomLevel() { return 4; }
    void Stop();

    // Null when the browser could not start.
    IWebView* Browser() const { return m_view; }
    QComboBox* cbURL() const { return m_url; }
    QToolButton* btnZoomView() const { return m_zoom; }
    QToolButton* btnBack() const { return m_back; }
    QToolButton* btnForward() const { return m_forward; }
    QToolButton* btnFont() const { return m_font; }
    QToolButton* btnExit() const { return m_exit; }
    // "View HTML source": hidden unless the host shows it.
    QToolButton* btnViewSource() const { return m_source; }
    void SetSourceButtonShown(bool shown);
    // "Close minibrowser": hidden where the frame cannot be closed (the engine editor).
    void SetCloseButtonShown(bool shown);
    // Why the browser could not start (empty when it runs).
    QString WhyNoBrowser() const { return m_whyNoBrowser; }

    // The hooks to the main window; the frame drops them before it goes.
    std::function<void(const QString&)> OnStatusText;
    std::function<void()> OnZoomRequest;
    std::function<void()> OnCloseRequest;
    bool Downloading() const { return !m_downloadFlag; }

private:
    void connectView();
    void updateHistoryButtons();
    void addressEntered();
    void addAddress(const QString& address);
    void sendLink();
    void print();

    IWebView* m_view = nullptr;
    QComboBox* m_url = nullptr;
    QToolButton* m_zoom = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    QToolButton* m_font = nullptr;
    QToolButton* m_exit = nullptr;
    QToolButton* m_source = nullptr;
    QAction* m_sourceButton = nullptr;
    QAction* m_exitButton = nullptr;
    QString m_whyNoBrowser;
    bool m_downloadFlag = true;
    int m_zoomLevel = 2;
};
