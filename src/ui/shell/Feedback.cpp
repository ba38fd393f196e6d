// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/Feedback.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSysInfo>
#include <QUrl>

#include "core/shell/TextCodec.h"
#include "core/shell/finder_utils.h"
#include "ui/shell/ExternalBrowser.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/ProductInfo.h"

namespace {
// Chooses the text of the mail's closing line by feedback kind. A kind value outside the three
// cases uses the same text as BugReport.
int closingText(TFeedbackKind kind) {
    switch (kind) {
    case TFeedbackKind::BugReport:
        return 721;
    case TFeedbackKind::InfoRequest:
        return 726;
    case TFeedbackKind::Suggestions:
        return 727;
    }
    return 721;
}

// The text is turned into bytes, passed through EncodeKeywords and read back as Latin-1, so the
// result can go into the mailto subject and body.
QString encoded(const QString& text) {
    return QString::fromLatin1(EncodeKeywords(QStringToBytes(text)));
}
} // namespace

// Product name, kernel type and kernel version joined by spaces; trimming drops the leading space
// when the product name is empty.
QString OperatingSystemDescription() {
    return (QSysInfo::prettyProductName() + QLatin1Char(' ') + QSysInfo::kernelType() + QLatin1Char(' ') +
            QSysInfo::kernelVersion())
        .trimmed();
}

namespace {
QString mailBody(TFeedbackKind kind) {
    // The "\n\r" sequences are kept in the mailto link; FeedbackMailText strips the carriage
    // returns for display.
    return LangText(722) + QStringLiteral(" \n\r\n\r") + LangText(723) + ProgramFileVersion() +
           QStringLiteral("\n ") + LangText(724) + QLatin1Char(' ') + OperatingSystemDescription() +
           QStringLiteral("\n\r ") + LangText(725) + QLatin1Char(' ') + LangText(closingText(kind));
}
} // namespace

QString FeedbackMailLink(TFeedbackKind kind, const QString& subject) {
    return QStringLiteral("mailto:") + SupportMail() + QStringLiteral("?Subject=") + encoded(subject) +
           QStringLiteral("&body=") + encoded(mailBody(kind));
}

QString FeedbackMailText(TFeedbackKind kind, const QString& subject) {
    QString body = mailBody(kind);
    // Leaves only \n line breaks in the text shown and copied.
    body.remove(QLatin1Char('\r'));
    return LangFormat(2715, {SupportMail()}) + QLatin1Char('\n') + LangFormat(2716, {subject}) +
           QStringLiteral("\n\n") + body;
}

bool SendFeedbackMail(TFeedbackKind kind, const QString& subject, QWidget* parent) {
    // The mailto link is opened only when the desktop names a mail handler; true only if that open
    // succeeds.
    if (HasDefaultApplication(QStringLiteral("x-scheme-handler/mailto")) &&
        QDesktopServices::openUrl(QUrl(FeedbackMailLink(kind, subject), QUrl::TolerantMode)))
        return true;
    // No mail program: the address and the prepared text are shown to be copied.
    auto* box = new QMessageBox(QMessageBox::Information, ProgramName(), LangFormat(2714, {SupportMail()}),
                                QMessageBox::Close, parent);
    box->setObjectName(QStringLiteral("FeedbackWithoutMail"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const QString text = FeedbackMailText(kind, subject);
    box->setDetailedText(text);
    QPushButton* copy = box->addButton(LangText(2717), QMessageBox::ActionRole);
    copy->setObjectName(QStringLiteral("btnCopyFeedback"));
    // The copy button leaves the box open.
    copy->disconnect();
    QObject::connect(copy, &QPushButton::clicked, box,
                     [text] { QGuiApplication::clipboard()->setText(text); });
    box->setWindowModality(Qt::NonModal);
    box->show();
    // False means no mail program received the message, even though the box with the text is
    // showing.
    return false;
}
