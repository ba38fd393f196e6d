// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/Feedback.h"

#include <QDesktopServices>
#include <QSysInfo>
#include <QUrl>

#include "core/shell/TextCodec.h"
#include "core/shell/finder_utils.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/ProductInfo.h"

namespace {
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

QString encoded(const QString& text) {
    return QString::fromLatin1(EncodeKeywords(QStringToBytes(text)));
}
} // namespace

QString OperatingSystemDescription() {
    return (QSysInfo::prettyProductName() + QLatin1Char(' ') + QSysInfo::kernelType() + QLatin1Char(' ') +
            QSysInfo::kernelVersion())
        .trimmed();
}

QString FeedbackMailLink(TFeedbackKind kind, const QString& subject) {
    const QString body = LangText(722) + QStringLiteral(" \n\r\n\r") + LangText(723) + ProgramFileVersion() +
                         QStringLiteral("\n ") + LangText(724) + QLatin1Char(' ') +
                         OperatingSystemDescription() + QStringLiteral("\n\r ") + LangText(725) +
                         QLatin1Char(' ') + LangText(closingText(kind));
    return QStringLiteral("mailto:") + SupportMail() + QStringLiteral("?Subject=") + encoded(subject) +
           QStringLiteral("&body=") + encoded(body);
}

void SendFeedbackMail(TFeedbackKind kind, const QString& subject) {
    QDesktopServices::openUrl(QUrl(FeedbackMailLink(kind, subject), QUrl::TolerantMode));
}
