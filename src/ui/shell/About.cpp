// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/About.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/shell/ExternalBrowser.h"
#include "ui/shell/Icons.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/ProductInfo.h"

namespace {
// These are shown in this order after the translated heading, as UTF-8 text that is never
// translated.
const char* const kAcknowledged[] = {
    "The Qt Project, for the toolkit",
    "The curl project, for the HTTP and FTP client",
    "libzip, for the package archives",
    "Hunspell, for spell checking",
    "GoogleTest and cpp-httplib, for keeping us honest",
    "Everyone who sent a bug report",
};
}

// The dialog has a fixed size, with every child placed by absolute geometry. The labels whose text
// is filled in by code (version, links, acknowledgements) carry the "lngSkip" property.
TfmAbout::TfmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfmAbout"));
    setWindowTitle(QStringLiteral("About Questrel"));
    setFixedSize(455, 306);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("AppIcon"));
    icon->setPixmap(AppIcon().pixmap(64, 64));
    icon->setGeometry(16, 16, 64, 64);

    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("Version"));
    m_version->setProperty("lngSkip", true);
    m_version->setGeometry(96, 14, 340, 76);
    m_version->setTextFormat(Qt::PlainText);
    m_version->setWordWrap(true); // another language's lines may be longer than the box

    auto* lblDownload = new QLabel(QStringLiteral("Download latest version here :"), this);
    lblDownload->setObjectName(QStringLiteral("lblDownload"));
    lblDownload->setGeometry(16, 96, 420, 18);
    auto* lnkDownload = new QLabel(this);
    lnkDownload->setObjectName(QStringLiteral("lnkDownload"));
    lnkDownload->setProperty("lngSkip", true);
    // %1 is used twice, so the link text is the address itself.
    lnkDownload->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(DownloadPage()));
    lnkDownload->setGeometry(32, 114, 400, 18);
    connect(lnkDownload, &QLabel::linkActivated, this, [](const QString& link) { OpenURLExternal(link); });

    auto* lblMail =
        new QLabel(QStringLiteral("For comments, bug reports and suggestions \nplease write here :"), this);
    lblMail->setObjectName(QStringLiteral("lblMail"));
    lblMail->setGeometry(16, 136, 420, 34);
    auto* lnkMail = new QLabel(this);
    lnkMail->setObjectName(QStringLiteral("lnkMail"));
    lnkMail->setProperty("lngSkip", true);
    lnkMail->setText(QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(SupportMail()));
    lnkMail->setGeometry(32, 170, 400, 18);
    // QDesktopServices passes a mailto: address to the desktop's mail handler.
    connect(lnkMail, &QLabel::linkActivated, this,
            [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(16, 194, 423, 4);

    auto* legal = new QLabel(this);
    legal->setObjectName(QStringLiteral("lblLegal"));
    legal->setWordWrap(true);
    legal->setGeometry(16, 200, 423, 52);
    legal->setText(
        QStringLiteral("This program is provided as it is, without warranty of any kind. Search results "
                       "belong to the sites that publish them; respect their terms of use."));

    auto* ok = new QPushButton(QStringLiteral("O&K"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    ok->setGeometry(355, 266, 84, 28);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* ack = new QPushButton(QStringLiteral("Acknowledgements"), this);
    ack->setObjectName(QStringLiteral("btnAknol"));
    ack->setGeometry(16, 266, 130, 28);
    ack->setAutoDefault(false);
    connect(ack, &QPushButton::clicked, this, &TfmAbout::toggleAcknowledgements);

    // The panel covers the middle of the dialog and fills its own background, so the labels
    // beneath do not show through. It stays hidden until the Acknowledgements button is pressed.
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    m_aknol = panel;
    m_aknol->setObjectName(QStringLiteral("pnlAknol"));
    m_aknol->setGeometry(40, 60, 375, 190);
    m_aknol->setAutoFillBackground(true);
    m_aknol->setCursor(Qt::PointingHandCursor);
    // Both the panel and its label are filtered, so a click on the text or on the empty area stops
    // the scrolling.
    m_aknol->installEventFilter(this);
    m_aknolText = new QLabel(m_aknol);
    m_aknolText->setProperty("lngSkip", true);
    m_aknolText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Lowered text: dark grey with a light shadow line below each letter.
    m_aknolText->setStyleSheet(QStringLiteral("color: #4a5560;"));
    auto* shadow = new QGraphicsDropShadowEffect(m_aknolText);
    // Blur 0 with a one-pixel white offset draws a sharp light copy below and to the right of each
    // letter.
    shadow->setBlurRadius(0);
    shadow->setOffset(1, 1);
    shadow->setColor(Qt::white);
    m_aknolText->setGraphicsEffect(shadow);
    m_aknolText->installEventFilter(this);
    m_aknol->hide();

    m_scroll = new QTimer(this);
    // At 33 ms per step and one pixel per step, the text moves about 30 pixels a second.
    m_scroll->setInterval(33);
    connect(m_scroll, &QTimer::timeout, this, &TfmAbout::scrollStep);

    // The version block and the thanks are built here, in the interface language.
    TLangManager::instance().RegisterWindow(this, [this] {
        showVersion();
        showAcknowledgements();
    });
}

void TfmAbout::showVersion() {
    QStringList lines{LangText(2706)};
    // When the file version is empty, its line is left out instead of showing an empty value.
    if (!ProgramFileVersion().isEmpty())
        lines << LangFormat(2707, {ProgramFileVersion()});
    lines << LangFormat(2708, {MakerName()}) << LangText(2709);
    m_version->setText(lines.join(QLatin1Char('\n')));
}

void TfmAbout::showAcknowledgements() {
    QStringList ackLines{QStringLiteral("Questrel"), QStringLiteral("----------------"), QString(),
                         LangText(2710)};
    for (const char* name : kAcknowledged)
        ackLines << QString::fromUtf8(name);
    m_aknolText->setText(ackLines.join(QLatin1Char('\n')));
    // adjustSize gives the height the lines need; the width is then set to the panel's, so the
    // centred alignment centres across the whole panel. scrollStep uses that height to know when
    // the text has left the top.
    m_aknolText->adjustSize();
    m_aknolText->resize(m_aknol->width(), m_aknolText->height());
}

bool TfmAbout::IsScrolling() const {
    return m_scroll->isActive();
}
QString TfmAbout::VersionText() const {
    return m_version->text();
}

void TfmAbout::toggleAcknowledgements() {
    if (m_aknol->isVisible()) {
        stopAcknowledgements();
        return;
    }
    // The text starts just below the panel's bottom edge. raise puts the panel above the other
    // children it covers.
    m_offset = m_aknol->height();
    m_aknolText->move(0, m_offset);
    m_aknol->show();
    m_aknol->raise();
    m_scroll->start();
}

void TfmAbout::scrollStep() {
    --m_offset;
    // Once the last line has left the top the list comes back in from below.
    if (m_offset < -m_aknolText->height())
        m_offset = m_aknol->height();
    m_aknolText->move(0, m_offset);
}

void TfmAbout::stopAcknowledgements() {
    m_scroll->stop();
    m_aknol->hide();
}

bool TfmAbout::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_aknol || watched == m_aknolText) && event->type() == QEvent::MouseButtonPress) {
        stopAcknowledgements();
        // Returning true keeps the press from reaching the panel or the label.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfmAbout::done(int result) {
    // The timer stops on every close (OK, Escape or the window's close), so no step runs while the
    // dialog is hidden.
    m_scroll->stop();
    QDialog::done(result);
}
