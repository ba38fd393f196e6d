// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/Attention.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QSystemTrayIcon>
#include <memory>

#include "ui/shell/MainForm.h"
#include "ui/shell/ProductInfo.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

std::unique_ptr<QDBusConnection>& chosenBus() {
    static std::unique_ptr<QDBusConnection> bus;
    return bus;
}

QDBusConnection attentionBus() {
    return chosenBus() ? *chosenBus() : QDBusConnection::sessionBus();
}

// A service that runs now or that the bus starts on the first call.
bool hasNotificationService(const QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(kService).value())
        return true;
    const QDBusReply<QStringList> startable = bus.interface()->activatableServiceNames();
    return startable.isValid() && startable.value().contains(kService);
}

// Sent without waiting for the answer: the window never stands still for the desktop.
bool notify(QDBusConnection bus, const QString& body) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("questrel"));
    // The body may be read as markup; keywords are the user's text, not markup.
    call << ProgramName() << uint(0) << QStringLiteral("questrel") << ProgramName() << body.toHtmlEscaped()
         << QStringList() << hints << int(-1);
    return bus.send(call);
}
} // namespace

void SetAttentionBus(const QDBusConnection& bus) {
    chosenBus() = std::make_unique<QDBusConnection>(bus);
}

TAttentionSent CallAttention(TMainForm* form, const QString& text) {
    // The progress window or a dialog of the program in front counts as the user being here.
    if (!form || !form->Opts.NotifyWhenDone || QApplication::activeWindow())
        return TAttentionSent::Nothing;
    QApplication::alert(form);
    const QDBusConnection bus = attentionBus();
    if (hasNotificationService(bus) && notify(bus, text))
        return TAttentionSent::Notification;
    auto* tray = form->findChild<QSystemTrayIcon*>(QStringLiteral("TrayIcon"));
    if (tray && tray->isVisible() && QSystemTrayIcon::supportsMessages()) {
        tray->showMessage(ProgramName(), text, QSystemTrayIcon::Information);
        return TAttentionSent::TrayMessage;
    }
    return TAttentionSent::Nothing;
}
