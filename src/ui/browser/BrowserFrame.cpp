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
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "ui/browser/GuardedPage.h"
#include "ui/browser/PageSource.h"
#include "ui/shell/Icons.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/ProductInfo.h"

namespace {
// Zoom factors of the five font sizes, smallest to largest.
constexpr double kZoomFactors[] = {0.7, 0.85, 1.0, 1.25, 1.5};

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

TfrmBrowser::TfrmBrowser(QWidget* parent, QMenu* browserMenu) : QWidget(parent) {
    setObjectName(QStringLiteral("frmBrowser"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    auto* left = new QToolBar(this);
    left->setObjectName(QStringLiteral("tbLeft"));
    left->setIconSize(QSize(16, 16));
    m_zoom = toolButton(left, "btnZoomView", QStringLiteral("Full screen"), {}, QStyle::SP_TitleBarMaxButton);
    m_zoom->setCheckable(true);
    m_back = toolButton(left, "btnBack", QStringLiteral("Back"), {}, QStyle::SP_ArrowBack);
    m_forward = toolButton(left, "btnForward", QStringLiteral("Forward"), {}, QStyle::SP_ArrowForward);
    auto* stop = toolButton(left, "btnStop", QStringLiteral("Stop"), {}, QStyle::SP_BrowserStop);
    auto* refresh = toolButton(left, "btnRefresh", QStringLiteral("Refresh"), {}, QStyle::SP_BrowserReload);
    m_font = toolButton(left, "btnFont", QStringLiteral("Font size"), {}, QStyle::SP_FileDialogDetailedView);
    auto* fontMenu = new QMenu(m_font);
    auto* fontGroup = new QActionGroup(fontMenu);
    const char* const sizes[] = {"Largest", "Larger", "Medium", "Smaller", "Smallest"};
    for (int i = 0; i < 5; ++i) {
        QAction* a = fontMenu->addAction(QLatin1String(sizes[i]));
        a->setObjectName(QStringLiteral("miFont%1").arg(4 - i));
        a->setCheckable(true);
        a->setChecked(4 - i == m_zoomLevel);
        fontGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { SetZoomLevel(4 - i); });
    }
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
    m_source = toolButton(left, "btnViewSource", QStringLiteral("View HTML source"), {},
                          QStyle::SP_FileDialogContentsView);
    m_sourceButton = left->actions().constLast(); // a tool bar hides its widgets through their actions
    m_sourceButton->setVisible(false);
    top->addWidget(left);

    m_url = new QComboBox(this);
    m_url->setObjectName(QStringLiteral("cbURL"));
    m_url->setEditable(true);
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
    if (browserMenu) {
        saveAs->setMenu(browserMenu);
        saveAs->setPopupMode(QToolButton::MenuButtonPopup);
    }
    right->addWidget(saveAs);
    top->addWidget(right);
    layout->addLayout(top);

    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("WebBrowser"));
    m_page = new TGuardedPage(m_view);
    m_page->OnRefused = [this](const QUrl& url) {
        if (OnStatusText)
            OnStatusText(LangFormat(1901, {url.scheme()}));
    };
    m_view->setPage(m_page);
    layout->addWidget(m_view, 1);

    connect(m_back, &QToolButton::clicked, m_view, &QWebEngineView::back);
    connect(m_forward, &QToolButton::clicked, m_view, &QWebEngineView::forward);
    connect(stop, &QToolButton::clicked, m_view, &QWebEngineView::stop);
    connect(refresh, &QToolButton::clicked, m_view, &QWebEngineView::reload);
    connect(printButton, &QToolButton::clicked, this, &TfrmBrowser::print);
    connect(mail, &QToolButton::clicked, this, &TfrmBrowser::sendLink);
    connect(saveAs, &QToolButton::clicked, this,
            [this] { m_view->page()->triggerAction(QWebEnginePage::SavePage); });
    connect(m_zoom, &QToolButton::clicked, this, [this] {
        if (OnZoomRequest)
            OnZoomRequest();
    });
    connect(m_exit, &QToolButton::clicked, this, [this] {
        Stop();
        OnZoomRequest = nullptr;
        // Through the message queue: the frame is not destroyed inside its own click.
        if (OnCloseRequest)
            QMetaObject::invokeMethod(this, OnCloseRequest, Qt::QueuedConnection);
    });
    connect(m_source, &QToolButton::clicked, this, [this] { ShowPageSource(m_page, this); });
    connect(m_url->lineEdit(), &QLineEdit::returnPressed, this, &TfrmBrowser::addressEntered);
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_view, &QWebEngineView::urlChanged, this, [this](const QUrl& url) {
        m_back->setEnabled(m_view->history()->canGoBack());
        m_forward->setEnabled(m_view->history()->canGoForward());
        // During a download the target shows in the address box.
        if (!m_downloadFlag) {
            addAddress(url.toString());
            m_url->setEditText(url.toString());
        }
    });
    connect(m_view, &QWebEngineView::loadStarted, this, [this] { m_downloadFlag = false; });
    connect(m_view, &QWebEngineView::loadFinished, this, [this] {
        m_downloadFlag = true;
        m_back->setEnabled(m_view->history()->canGoBack());
        m_forward->setEnabled(m_view->history()->canGoForward());
    });
    connect(m_view->page(), &QWebEnginePage::pdfPrintingFinished, this, [this](const QString&, bool ok) {
        if (!ok) {
            QApplication::beep();
            QMessageBox::critical(this, ProgramName(),
                                  LangText(503) + QStringLiteral(" ") + m_view->title() + QLatin1Char('.'));
        }
    });
    connect(m_view->page(), &QWebEnginePage::linkHovered, this, [this](const QString& link) {
        if (OnStatusText)
            OnStatusText(link);
    });
    TLangManager::instance().RegisterWindow(this);
}

TfrmBrowser::~TfrmBrowser() {
    OnStatusText = nullptr;
    OnZoomRequest = nullptr;
    OnCloseRequest = nullptr;
}

void TfrmBrowser::Navigate(const QString& address) {
    addAddress(address);
    m_url->setEditText(address);
    m_page->OpenFromProgram(QUrl::fromUserInput(address));
    m_url->lineEdit()->selectAll();
}

void TfrmBrowser::SetSourceButtonShown(bool shown) {
    m_sourceButton->setVisible(shown);
}

void TfrmBrowser::Stop() {
    m_view->stop();
}

void TfrmBrowser::SetZoomLevel(int level) {
    m_zoomLevel = std::clamp(level, 0, HighestZoomLevel());
    m_view->setZoomFactor(kZoomFactors[m_zoomLevel]);
}

void TfrmBrowser::addAddress(const QString& address) {
    if (!address.isEmpty() && m_url->findText(address) < 0)
        m_url->addItem(address);
}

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
    m_page->OpenFromProgram(url);
}

void TfrmBrowser::sendLink() {
    QUrl mail(QStringLiteral("mailto:"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("body"), m_view->title() + QLatin1Char(' ') + m_view->url().toString());
    mail.setQuery(query);
    QDesktopServices::openUrl(mail);
}

void TfrmBrowser::print() {
    // The web view prints to a PDF file; the desktop prints that as any document.
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Print"), m_view->title() + QStringLiteral(".pdf"),
                                     QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    m_view->page()->printToPdf(path);
}
