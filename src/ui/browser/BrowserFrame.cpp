// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/browser/BrowserFrame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "ui/browser/PageSource.h"
#include "ui/browser/WebComponents.h"
#include "ui/browser/WebPlugin.h"
#include "ui/shell/Icons.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/ProductInfo.h"

namespace {
// Zoom factors of the five font sizes, smallest to largest.
constexpr double kZoomFactors[] = {0.7, 0.85, 1.0, 1.25, 1.5};

// Builds an auto-raised button on the bar and returns it. The named project icon is used when it
// loads; otherwise the style's standard pixmap is used. Every call in this file passes an empty
// name, so these buttons always show the standard pixmap.
QToolButton* toolButton(QToolBar* bar, const char* name, const QString& hint, const QString& icon,
                        QStyle::StandardPixmap fallback) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    QIcon i = icon.isEmpty() ? QIcon() : ProjectIcon(icon);
    b->setIcon(i.isNull() ? bar->style()->standardIcon(fallback) : i);
    bar->addWidget(b);
    return b;
}
} // namespace

TfrmBrowser::TfrmBrowser(QWidget* parent, QMenu* browserMenu, IWebComponents::TViewKind kind)
    : QWidget(parent) {
    setObjectName(QStringLiteral("frmBrowser"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    auto* left = new QToolBar(this);
    left->setObjectName(QStringLiteral("tbLeft"));
    left->setIconSize(QSize(16, 16));
    // The button is checkable, so a click toggles its check mark. The host's OnZoomRequest decides
    // what the click does, and TBrowserTabs sets the check itself when it enters or leaves zoom.
    m_zoom = toolButton(left, "btnZoomView", QStringLiteral("Full screen"), {}, QStyle::SP_TitleBarMaxButton);
    m_zoom->setCheckable(true);
    m_back = toolButton(left, "btnBack", QStringLiteral("Back"), {}, QStyle::SP_ArrowBack);
    m_forward = toolButton(left, "btnForward", QStringLiteral("Forward"), {}, QStyle::SP_ArrowForward);
    auto* stop = toolButton(left, "btnStop", QStringLiteral("Stop"), {}, QStyle::SP_BrowserStop);
    auto* refresh = toolButton(left, "btnRefresh", QStringLiteral("Refresh"), {}, QStyle::SP_BrowserReload);
    m_font = toolButton(left, "btnFont", QStringLiteral("Font size"), {}, QStyle::SP_FileDialogDetailedView);
    auto* fontMenu = new QMenu(m_font);
    auto* fontGroup = new QActionGroup(fontMenu);
    // The menu lists the sizes largest first, so item i stands for zoom level 4 - i. "Largest" (i
    // = 0) is miFont4 at level 4, and "Smallest" (i = 4) is miFont0 at level 0. At the default
    // level 2, "Medium" starts checked.
    const char* const sizes[] = {"Largest", "Larger", "Medium", "Smaller", "Smallest"};
    for (int i = 0; i < 5; ++i) {
        QAction* a = fontMenu->addAction(QLatin1String(sizes[i]));
        a->setObjectName(QStringLiteral("miFont%1").arg(4 - i));
        a->setCheckable(true);
        a->setChecked(4 - i == m_zoomLevel);
        fontGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { SetZoomLevel(4 - i); });
    }
    // SetZoomLevel can be called from outside the menu, so the checks are matched to m_zoomLevel
    // again each time the menu opens.
    connect(fontMenu, &QMenu::aboutToShow, this, [this, fontMenu] {
        for (QAction* a : fontMenu->actions())
            a->setChecked(a->objectName() == QStringLiteral("miFont%1").arg(m_zoomLevel));
    });
    m_font->setMenu(fontMenu);
    m_font->setPopupMode(QToolButton::MenuButtonPopup);
    auto* printButton =
        toolButton(left, "btnPrint", QStringLiteral("Print"), {}, QStyle::SP_DialogSaveButton);
    auto* mail = toolButton(left, "btnMail", QStringLiteral("Send a Link"), {}, QStyle::SP_DialogYesButton);
    m_exit =
        toolButton(left, "btnExit", QStringLiteral("Close minibrowser"), {}, QStyle::SP_DialogCloseButton);
    // The last action on the bar is the one just added for the close button. SetCloseButtonShown
    // toggles this action, not the button.
    m_exitButton = left->actions().constLast();
    m_source = toolButton(left, "btnViewSource", QStringLiteral("View HTML source"), {},
                          QStyle::SP_FileDialogContentsView);
    m_sourceButton = left->actions().constLast(); // a tool bar hides its widgets through their actions
    // The source button starts hidden until the host calls SetSourceButtonShown(true).
    m_sourceButton->setVisible(false);
    top->addWidget(left);

    m_url = new QComboBox(this);
    m_url->setObjectName(QStringLiteral("cbURL"));
    m_url->setAccessibleName(QStringLiteral("Address"));
    m_url->setEditable(true);
    // Typed text is never added to the list by the combo itself; only addAddress adds entries, and
    // it skips duplicates and empty text.
    m_url->setInsertPolicy(QComboBox::NoInsert);
    m_url->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = m_url->font();
    bold.setBold(true);
    m_url->setFont(bold);
    top->addWidget(m_url, 1);

    auto* right = new QToolBar(this);
    right->setObjectName(QStringLiteral("tbRight"));
    auto* saveAs = new QToolButton(right);
    saveAs->setObjectName(QStringLiteral("btnSaveAs"));
    saveAs->setText(QStringLiteral("Save as ..."));
    saveAs->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Without a menu, the Save as button only triggers SavePage.
    if (browserMenu) {
        saveAs->setMenu(browserMenu);
        saveAs->setPopupMode(QToolButton::MenuButtonPopup);
    }
    right->addWidget(saveAs);
    top->addWidget(right);
    layout->addLayout(top);

    // On failure, WebComponents writes the reason into m_whyNoBrowser. The notice shows that
    // reason, and WhyNoBrowser returns it.
    if (IWebComponents* web = WebComponents(&m_whyNoBrowser)) {
        m_view = web->CreateView(this, kind);
        m_view->Widget()->setObjectName(QStringLiteral("WebBrowser"));
        layout->addWidget(m_view->Widget(), 1);
        connectView();
    } else {
        layout->addWidget(CreateNoBrowserNotice(m_whyNoBrowser, this), 1);
        // Only closing and full screen have something to act on.
        for (QToolButton* button : findChildren<QToolButton*>())
            button->setEnabled(button == m_exit || button == m_zoom);
        m_url->setEnabled(false);
    }
    // Wraps a view command in a slot that does nothing while m_view is null. This lets the same
    // connections serve a frame whose browser never started.
    const auto withView = [this](void (IWebView::*command)()) {
        return [this, command] {
            if (m_view)
                (m_view->*command)();
        };
    };
    connect(m_back, &QToolButton::clicked, this, withView(&IWebView::Back));
    connect(m_forward, &QToolButton::clicked, this, withView(&IWebView::Forward));
    connect(stop, &QToolButton::clicked, this, withView(&IWebView::Stop));
    connect(refresh, &QToolButton::clicked, this, withView(&IWebView::Reload));
    connect(printButton, &QToolButton::clicked, this, &TfrmBrowser::print);
    connect(mail, &QToolButton::clicked, this, &TfrmBrowser::sendLink);
    connect(saveAs, &QToolButton::clicked, this, withView(&IWebView::SavePage));
    connect(m_zoom, &QToolButton::clicked, this, [this] {
        if (OnZoomRequest)
            OnZoomRequest();
    });
    connect(m_exit, &QToolButton::clicked, this, [this] {
        Stop();
        // The frame is about to go, so it sends no more zoom requests. The view is stopped first
        // so that no load keeps running into the closing frame.
        OnZoomRequest = nullptr;
        // Through the message queue: the frame is not destroyed inside its own click.
        if (OnCloseRequest)
            QMetaObject::invokeMethod(this, OnCloseRequest, Qt::QueuedConnection);
    });
    connect(m_source, &QToolButton::clicked, this, [this] {
        if (m_view)
            ShowPageSource(m_view, this);
    });
    connect(m_url->lineEdit(), &QLineEdit::returnPressed, this, &TfrmBrowser::addressEntered);
    // The history buttons start disabled. updateHistoryButtons enables them from the view's
    // history once URLs change and loads finish.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    // Its texts are its own section's, also inside another window.
    setProperty("lngOwnSection", true);
    TLangManager::instance().RegisterWindow(this);
}

// The frame's hooks are cleared and the view drops its own, because the view's callbacks capture
// this frame. Otherwise no callback could reach a frame being destroyed.
TfrmBrowser::~TfrmBrowser() {
    OnStatusText = nullptr;
    OnZoomRequest = nullptr;
    OnCloseRequest = nullptr;
    if (m_view)
        m_view->DropHooks();
}

void TfrmBrowser::connectView() {
    // A refused address reports text 1901, formatted with the address's scheme, through the status
    // hook. Nothing happens when no hook is set.
    m_view->OnRefused = [this](const QUrl& url) {
        if (OnStatusText)
            OnStatusText(LangFormat(1901, {url.scheme()}));
    };
    // m_downloadFlag is false from OnLoadStarted until OnLoadFinished. So only URL changes made
    // during a load reach the address list and box, while every change updates the history
    // buttons.
    m_view->OnUrlChanged = [this](const QUrl& url) {
        updateHistoryButtons();
        // During a download the target shows in the address box.
        if (!m_downloadFlag) {
            addAddress(url.toString());
            m_url->setEditText(url.toString());
        }
    };
    m_view->OnLoadStarted = [this] { m_downloadFlag = false; };
    m_view->OnLoadFinished = [this](bool) {
        m_downloadFlag = true;
        updateHistoryButtons();
    };
    // A successful print is silent. A failed one beeps and shows text 503 followed by the page
    // title.
    m_view->OnPrintFinished = [this](bool ok) {
        if (!ok) {
            QApplication::beep();
            QMessageBox::critical(this, ProgramName(),
                                  LangText(503) + QStringLiteral(" ") + m_view->Title() + QLatin1Char('.'));
        }
    };
    m_view->OnLinkHovered = [this](const QString& link) {
        if (OnStatusText)
            OnStatusText(link);
    };
}

// This is only called from the view's callbacks, so m_view is set here.
void TfrmBrowser::updateHistoryButtons() {
    m_back->setEnabled(m_view->CanGoBack());
    m_forward->setEnabled(m_view->CanGoForward());
}

void TfrmBrowser::Navigate(const QString& address) {
    addAddress(address);
    m_url->setEditText(address);
    if (m_view)
        m_view->OpenFromProgram(QUrl::fromUserInput(address));
    m_url->lineEdit()->selectAll();
}

void TfrmBrowser::SetSourceButtonShown(bool shown) {
    m_sourceButton->setVisible(shown);
}

void TfrmBrowser::SetCloseButtonShown(bool shown) {
    m_exitButton->setVisible(shown);
}

void TfrmBrowser::Stop() {
    if (m_view)
        m_view->Stop();
}

// The level is clamped and kept even without a view, so the font menu still checks it. For
// example, 7 becomes 4 (factor 1.5), and -1 becomes 0 (factor 0.7).
void TfrmBrowser::SetZoomLevel(int level) {
    m_zoomLevel = std::clamp(level, 0, HighestZoomLevel());
    if (m_view)
        m_view->SetZoomFactor(kZoomFactors[m_zoomLevel]);
}

void TfrmBrowser::addAddress(const QString& address) {
    if (!address.isEmpty() && m_url->findText(address) < 0)
        m_url->addItem(address);
}

// The trimmed text must make a valid URL. If it does not, the user hears a beep and sees text 505
// with the address and Qt's error string, and nothing is added or opened.
void TfrmBrowser::addressEntered() {
    const QString address = m_url->currentText().trimmed();
    const QUrl url = QUrl::fromUserInput(address);
    if (!url.isValid()) {
        QApplication::beep();
        QMessageBox::critical(this, ProgramName(),
                              LangText(505) + QLatin1Char(' ') + address + QStringLiteral(". ") +
                                  url.errorString() + QLatin1Char('.'));
        return;
    }
    addAddress(address);
    if (m_view)
        m_view->OpenFromProgram(url);
}

// Opens the desktop's mail handler on a mailto: address. Its body holds the page title, a space
// and the page's URL, and QUrlQuery encodes that text.
void TfrmBrowser::sendLink() {
    if (!m_view)
        return;
    QUrl mail(QStringLiteral("mailto:"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("body"), m_view->Title() + QLatin1Char(' ') + m_view->Url().toString());
    mail.setQuery(query);
    QDesktopServices::openUrl(mail);
}

void TfrmBrowser::print() {
    // The web view prints to a PDF file; the desktop prints that as any document.
    if (!m_view)
        return;
    // The suggested file name is the page title plus ".pdf". Cancelling the dialog returns an
    // empty path and prints nothing. The result arrives later through OnPrintFinished.
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Print"), m_view->Title() + QStringLiteral(".pdf"),
                                     QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    m_view->PrintToPdf(path);
}
