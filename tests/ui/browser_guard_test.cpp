// SPDX-License-Identifier: GPL-3.0-or-later
// The browser tab refuses script, data and file addresses that come from records and pages.

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <httplib.h>

#include <optional>
#include <thread>

#include "UiTestSupport.h"
#include "ui/browser/BrowserFrame.h"
#include "ui/browser/NavigationPolicy.h"
#include "ui/browser/WebComponents.h"
#include "ui/browser/WebPlugin.h"
#include "ui/shell/LangUnit.h"

namespace {
// The embedded browser runs as root only without its sandbox, and offscreen without a GPU.
const bool kWebEngineEnvironment = [] {
    // The engine reads these variables when it first starts, so they must be set before any test
    // builds a web view. A lambda run at namespace scope sets them before main, and the bool
    // exists only to run it.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    return true;
}();

// One page on 127.0.0.1 that frames a data: address (the engine lets pages do that; it blocks
// their jumps to local files by itself).
class TPageServer {
public:
    TPageServer() {
        // The page's iframe loads a data: address. The tab's guard must refuse it and report the
        // refusal.
        m_server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "<html><body>page<iframe src=\"data:text/html,<p>framed</p>\"></iframe></body></html>",
                "text/html");
        });
        // Binding to any port picks a free one on the loopback interface; url() uses the port kept
        // here.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // Bound before the thread starts: connections wait in the backlog until it accepts.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    // stop() ends the listen loop on the other thread; without it, join() would wait forever.
    ~TPageServer() {
        m_server.stop();
        m_thread.join();
    }
    QString url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path));
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};
} // namespace

// MayNavigate takes the target address and the local record the program opened. In the table, web
// schemes and about:blank pass, and script schemes are refused whatever their letter case. A data:
// address is refused, and so is a file: address, except the one that equals the opened record.
TEST(BrowserGuard, RefusedAddresses) {
    const QUrl local = QUrl::fromLocalFile(QStringLiteral("/home/u/notes.txt"));
    struct TCase {
        const char* url;
        bool allowed;
    } cases[] = {
        {"http://a.example/", true},
        {"https://a.example/", true},
        {"ftp://f.example/", true},
        {"about:blank", true},
        {"javascript:alert(%68ttp)", false},
        {"JavaScript:alert(1)", false},
        {"vbscript:msgbox(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"file:///etc/passwd", false},
        {"file:///home/u/notes.txt", true}, // the local record the program opened
    };
    // Each case streams its address, so a failure names the row that broke.
    for (const TCase& c : cases)
        EXPECT_EQ(MayNavigate(QUrl(QString::fromLatin1(c.url)), local), c.allowed) << c.url;
    // With an empty second argument, even that same file is refused: permission for a file:
    // address depends on the opened record, not on the scheme alone.
    EXPECT_FALSE(MayNavigate(local, QUrl()));
}

// The sandbox blocks only uid 0, unless one of three switches turns it off. The variable must be
// exactly "1", and an empty value or "0" does not count. The flags must hold the whole token
// "--no-sandbox", so "--no-sandboxing" misses. The program's arguments may also carry it.
TEST(BrowserGuard, RootNeedsTheSandboxSwitchedOff) {
    struct TCase {
        unsigned uid;
        std::optional<QByteArray> variable;
        QByteArray flags;
        QStringList arguments;
        bool blocked;
    } cases[] = {
        {1000, std::nullopt, {}, {}, false},
        {0, std::nullopt, {}, {}, true},
        {0, QByteArray("1"), {}, {}, false},
        {0, QByteArray(""), {}, {}, true}, // set but empty: not a clear "off"
        {0, QByteArray("0"), {}, {}, true},
        {0, std::nullopt, "--disable-gpu --no-sandbox", {}, false},
        {0, std::nullopt, "--no-sandboxing", {}, true},
        {0, std::nullopt, {}, {QStringLiteral("questrel"), QStringLiteral("--no-sandbox")}, false},
    };
    for (const TCase& c : cases) {
        // Aggregate initialisation follows the declaration order of TWebStartFacts: uid, variable,
        // flags, then arguments.
        const TWebStartFacts facts{c.uid, c.variable, c.flags, c.arguments};
        // value_or prints "(unset)" so a missing variable is told apart from an empty one in the
        // failure message.
        EXPECT_EQ(SandboxBlocksRoot(facts), c.blocked)
            << c.uid << " " << c.variable.value_or("(unset)").constData() << " " << c.flags.constData();
    }
}

TEST(BrowserGuard, AFrameWithoutTheBrowserSaysWhyAndOffersOnlyClosing) {
    TestDataFolder data;
    ResetLanguages(data);
    // Root facts with nothing else set, so the frame is built as if the sandbox would stop the
    // engine.
    TWebStartFacts root;
    root.EffectiveUid = 0;
    // The override must be in force while the frame is constructed. It is cleared right after, so
    // later code sees the real facts.
    OverrideWebStartFacts(root);
    TfrmBrowser frame(nullptr);
    OverrideWebStartFacts(std::nullopt);
    EXPECT_FALSE(frame.Browser());
    auto* notice = frame.findChild<QLabel*>(QStringLiteral("lblNoBrowser"));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), LangText(2150));
    // Only closing stays available. Every control that would need a web view is disabled.
    EXPECT_TRUE(frame.btnExit()->isEnabled());
    EXPECT_FALSE(frame.btnBack()->isEnabled());
    EXPECT_FALSE(frame.btnFont()->isEnabled());
    EXPECT_FALSE(frame.findChild<QToolButton*>(QStringLiteral("btnRefresh"))->isEnabled());
    EXPECT_FALSE(frame.cbURL()->isEnabled());
    // Navigate must cope with having no web view; the test passes as long as this returns.
    frame.Navigate(QStringLiteral("http://example.org/")); // nothing to open it in, nothing breaks
}

// Two refusals are tested. A typed script address is refused inside Navigate itself. A data: frame
// is refused only after the served page has loaded.
TEST(BrowserGuard, ATabRefusesScriptLinksAndDataFramesOfPages) {
    TestDataFolder data;
    ResetLanguages(data);
    TPageServer server;
    TfrmBrowser frame(nullptr);
    ASSERT_TRUE(frame.Browser()) << "the browser plugin did not load";
    frame.resize(400, 300);
    frame.show();
    QStringList status;
    // Only messages that start with "Not opened" are kept, so ordinary loading messages do not
    // change the counts below.
    frame.OnStatusText = [&](const QString& text) {
        if (text.startsWith(QStringLiteral("Not opened")))
            status << text;
    };

    frame.Navigate(QStringLiteral("javascript:alert(%68ttp)"));
    // It is checked at once, without waiting, because the refusal of a typed address is reported
    // synchronously.
    ASSERT_EQ(status.size(), 1);
    EXPECT_TRUE(status[0].contains(QStringLiteral("javascript:"))) << status[0].toStdString();
    // An empty address shows nothing was loaded for the refused link.
    EXPECT_TRUE(frame.Browser()->Url().isEmpty());

    frame.Navigate(server.url("/page"));
    // Loading the page and its frame is asynchronous, so this waits up to 20 seconds for the
    // second refusal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status.size() >= 2; }, 20000))
        << "the page's data: frame was not refused";
    EXPECT_TRUE(status.last().contains(QStringLiteral("data:"))) << status.last().toStdString();
    // The top-level page is still the http one: refusing the frame did not replace or abandon it.
    EXPECT_EQ(frame.Browser()->Url().scheme(), QStringLiteral("http"));
}
