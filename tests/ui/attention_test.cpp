// SPDX-License-Identifier: GPL-3.0-or-later
// Telling the user that a long task ended while they were elsewhere: a desktop notification
// over a real session bus (a dbus-daemon of the test's own) to a small notification service
// that records what it is sent.

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/maintenance/ImportCommands.h"
#include "ui/shell/Attention.h"
#include "ui/shell/LangUnit.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// Answers Notify as a desktop's notification service would and keeps the calls.
class TRecordingNotifications : public QDBusVirtualObject {
public:
    QList<QDBusMessage> Calls;
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("Notify"))
            return false;
        Calls << message;
        connection.send(message.createReply(QVariantList{uint(Calls.size())}));
        return true;
    }
};

// A session bus of the test's own; the tests skip where no dbus-daemon is installed.
class SessionBus {
public:
    SessionBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(30000))
            return;
        (void)QTest::qWaitFor(
            [this] { return m_daemon.canReadLine() || m_daemon.state() != QProcess::Running; }, 30000);
        Address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~SessionBus() {
        for (const QString& name : m_names)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        m_daemon.waitForFinished(30000);
    }
    QDBusConnection Connect(const QString& name) {
        m_names << name;
        return QDBusConnection::connectToBus(Address, name);
    }
    QString Address;

private:
    QProcess m_daemon;
    QStringList m_names;
};

class AttentionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus.Address.isEmpty())
            GTEST_SKIP() << "no dbus-daemon here";
        ResetLanguages(data);
        client = std::make_unique<QDBusConnection>(bus.Connect(QStringLiteral("attention-client")));
        ASSERT_TRUE(client->isConnected());
        SetAttentionBus(*client);
    }
    void TearDown() override {
        // The other window tests send nowhere.
        SetAttentionBus(QDBusConnection(QStringLiteral("questrel-tests-no-bus")));
    }
    // The notification service on the bus, as a desktop runs it.
    void startService() {
        QDBusConnection server = bus.Connect(QStringLiteral("notification-server"));
        ASSERT_TRUE(server.registerVirtualObject(kPath, &service));
        ASSERT_TRUE(server.registerService(kService));
        ASSERT_TRUE(client->interface()->isServiceRegistered(kService).value());
    }
    // Another program has the focus: no window of this one is active.
    void focusElsewhere() {
        // Windows shown so far (the window, a message box of its start) first take their turn.
        QCoreApplication::processEvents();
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeWindow(); }, 30000));
    }
    bool waitForCalls(int n) {
        return QTest::qWaitFor([&] { return service.Calls.size() >= n; }, 30000);
    }

    SessionBus bus;
    std::unique_ptr<QDBusConnection> client;
    TRecordingNotifications service;
    TestDataFolder data;
};

TEST_F(AttentionTest, NotificationGoesToTheDesktopServiceWithTheTextAsPlainText) {
    startService();
    TestWindow w(data);
    // While the window is the active one the user sees the end for themselves.
    w.form->show();
    w.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form, 30000));
    EXPECT_EQ(CallAttention(w.form, QStringLiteral("seen")), TAttentionSent::Nothing);

    focusElsewhere();
    EXPECT_EQ(CallAttention(w.form, QStringLiteral("The search for \"a<b>&c\" has ended")),
              TAttentionSent::Notification);
    ASSERT_TRUE(waitForCalls(1));
    const QList<QVariant> args = service.Calls[0].arguments();
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[0].toString(), QStringLiteral("Questrel")); // the application
    EXPECT_EQ(args[3].toString(), QStringLiteral("Questrel")); // the summary
    EXPECT_EQ(args[4].toString(), QStringLiteral("The search for &quot;a&lt;b&gt;&amp;c&quot; has ended"))
        << "the user's words are never read as markup";
    EXPECT_EQ(args[7].toInt(), -1) << "the desktop decides how long it shows";

    // Turned off in Preferences: nothing is sent.
    w.form->Opts.NotifyWhenDone = false;
    EXPECT_EQ(CallAttention(w.form, QStringLiteral("again")), TAttentionSent::Nothing);
    w.form->Opts.NotifyWhenDone = true;
    EXPECT_EQ(CallAttention(w.form, QStringLiteral("third")), TAttentionSent::Notification);
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(service.Calls[1].arguments().value(4).toString(), QStringLiteral("third"));
}

TEST_F(AttentionTest, AnImportThatEndsInTheBackgroundNotifies) {
    startService();
    TestWindow w(data);
    auto* imports = w.form->findChild<TImportCommands*>(QStringLiteral("ImportCommands"));
    ASSERT_NE(imports, nullptr);
    const QString page = data.path(QStringLiteral("marks.html"));
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body><dl><dt><a href=\"https://a.example/\">One</a>"
            "<dt><a href=\"https://b.example/\">Two</a></dl></body></html>");
    f.close();
    imports->Prompts.ChooseFile = [&](const QString&, const QString&, const QString&) { return page; };
    imports->Prompts.Message = [](QMessageBox::Icon, const QString&) {};
    focusElsewhere();
    w.form->Action(QStringLiteral("actImportFromNN"))->trigger();
    ASSERT_TRUE(WaitForOperations(w.form));
    ASSERT_EQ(w.form->SessionTree.FolderCount(), 1);
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(service.Calls[0].arguments().value(4).toString(), LangPlural(2803, 2, {2}));
    EXPECT_EQ(LangPlural(2803, 2, {2}), QStringLiteral("The import has ended: 2 links added."));
}

TEST_F(AttentionTest, WithoutANotificationServiceNothingIsSentAndNothingWaits) {
    TestWindow w(data);
    focusElsewhere();
    // No service on the bus and no tray offscreen: the urgency hint is all there is.
    EXPECT_EQ(CallAttention(w.form, QStringLiteral("ended")), TAttentionSent::Nothing);
    EXPECT_TRUE(service.Calls.isEmpty());
}
} // namespace
