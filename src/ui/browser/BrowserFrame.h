// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One browser tab: tool bar, address box and the embedded web view. The view comes from the
// browser plugin; where the browser cannot start, a line saying why stands in its place.

#include <QWidget>
#include <functional>

class QAction;
class QComboBox;
class QMenu;
class QToolBar;
class QToolButton;
class IWebView;

class TfrmBrowser : public QWidget {
    Q_OBJECT
public:
    explicit TfrmBrowser(QWidget* parent, QMenu* browserMenu = nullptr);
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
    bool m_downloadFlag = true;
    int m_zoomLevel = 2;
};
