// SPDX-License-Identifier: GPL-3.0-or-later
// The search threads' HTTP client against real servers on 127.0.0.1.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "SearchTestSupport.h"
#include "core/maintenance/URLValidator.h"
#include "core/search/HttpClient.h"
#include "core/shell/finderOptsUnit.h"

#include <QByteArray>
#include <cstdlib>

using namespace std::chrono_literals;

namespace {
struct TSeenRequest {
    std::string method, target, version, body;
    httplib::Headers headers;
};

// A server that records what it received and answers "hello".
struct TRecordingServer {
    TTestServer server;
    std::mutex mutex;
    std::vector<TSeenRequest> seen;
    TRecordingServer() {
        auto record = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back({req.method, req.target, req.version, req.body, req.headers});
            res.set_content("hello", "text/html");
        };
        server.http().Get("/.*", record);
        server.http().Post("/.*", record);
        server.start();
    }
    TSeenRequest last() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.empty() ? TSeenRequest{} : seen.back();
    }
};

// An HTTPS server trusted through the test authority, answering /secure with "tunnelled": what a
// proxy tunnels to.
struct TTunnelTarget {
    TTestCertificates certs;
    TTestServer server;
    TTunnelTarget() : server(certs.certFile, certs.keyFile) {
        server.http().Get("/secure", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("tunnelled", "text/html");
        });
        server.start();
    }
};

std::string Header(const TSeenRequest& r, const char* name) {
    auto it = r.headers.find(name);
    return it == r.headers.end() ? std::string() : it->second;
}

THttpRequest Request(const std::string& url) {
    THttpRequest r;
    r.Url = url;
    r.UserAgent = "Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)";
    r.ConnectTimeout = 10s;
    r.TransferTimeout = 20s;
    return r;
}
} // namespace

TEST(HttpClient, SendsTheFixedHeadersWithGetAndPost) {
    TRecordingServer s;
    THttpClient client;

    THttpResult get = client.Perform(Request(s.server.base() + "/search?q=a%2Bb+code"));
    ASSERT_EQ(get.Outcome, THttpOutcome::Completed) << get.ReasonPhrase;
    EXPECT_EQ(get.StatusCode, 200);
    EXPECT_EQ(get.ReasonPhrase, "OK");
    EXPECT_EQ(get.Body, "hello");
    TSeenRequest r = s.last();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/search?q=a%2Bb+code");
    EXPECT_EQ(r.version, "HTTP/1.1");
    EXPECT_EQ(Header(r, "User-Agent"), std::string("Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)"));
    EXPECT_EQ(Header(r, "Pragma"), std::string("no-cache"));
    EXPECT_EQ(Header(r, "Accept"), std::string("image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*"));

    THttpRequest post = Request(s.server.base() + "/form");
    post.Post = true;
    post.Body = "query=a%2Bb+code&lang=en";
    ASSERT_EQ(client.Perform(post).Outcome, THttpOutcome::Completed);
    r = s.last();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/form");
    EXPECT_EQ(r.body, "query=a%2Bb+code&lang=en");
    EXPECT_EQ(Header(r, "Content-Type"), std::string("application/x-www-form-urlencoded"));
}

TEST(HttpClient, ReportsStatusCodeReasonPhraseAndFollowsRedirects) {
    TTestServer s;
    s.http().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("no such page", "text/html");
    });
    s.http().Get("/moved",
                 [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/final"); });
    s.http().Get("/final", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("here", "text/html");
    });
    s.start();
    THttpClient client;

    THttpResult missing = client.Perform(Request(s.base() + "/missing"));
    EXPECT_EQ(missing.Outcome, THttpOutcome::Completed);
    EXPECT_EQ(missing.StatusCode, 404);
    EXPECT_EQ(missing.ReasonPhrase, "Not Found");

    THttpResult moved = client.Perform(Request(s.base() + "/moved"));
    EXPECT_EQ(moved.StatusCode, 200);
    EXPECT_EQ(moved.Body, "here");
}

TEST(HttpClient, AnnouncesTheLengthOrUnknownAndCountsEveryChunk) {
    const std::string big(200000, 'x');
    TTestServer s;
    // Not a text type: the server sends it as it is, and the announced length is the page's.
    s.http().Get("/sized", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(big, "application/octet-stream");
    });
    s.http().Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/html", [&](size_t offset, httplib::DataSink& sink) {
            if (offset < big.size())
                sink.write(big.data() + offset, std::min<size_t>(16384, big.size() - offset));
            else
                sink.done();
            return true;
        });
    });
    s.start();

    for (const std::string path : {"/sized", "/chunked"}) {
        SCOPED_TRACE(path);
        THttpClient client;
        int starts = 0;
        int64_t announced = -2, later = 0;
        client.OnStartDownload = [&](int64_t n) {
            ++starts;
            announced = n;
        };
        client.OnProgress = [&](int64_t n) { later += n; };
        THttpResult r = client.Perform(Request(s.base() + path));
        ASSERT_EQ(r.Outcome, THttpOutcome::Completed);
        EXPECT_EQ(r.Body.size(), big.size());
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(announced, path == "/sized" ? static_cast<int64_t>(big.size()) : -1);
        EXPECT_GT(later, 0);
        EXPECT_LT(later, static_cast<int64_t>(big.size())); // the first chunk is announced, not counted
    }
}

TEST(HttpClient, ConnectDeadlineEndsAServerThatNeverAnswers) {
    TSilentServer silent;
    THttpClient client;
    THttpRequest r = Request("http://127.0.0.1:" + std::to_string(silent.port()) + "/");
    r.ConnectTimeout = 300ms;
    const auto start = std::chrono::steady_clock::now();
    THttpResult result = client.Perform(r);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.Outcome, THttpOutcome::ConnectPhaseEnded);
    EXPECT_FALSE(result.DataArrived);
    EXPECT_FALSE(result.Aborted);
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 10s); // the deadline, not the 20-second transfer limit or libcurl's own
}

TEST(HttpClient, ConnectPhaseTellsASilentServerFromOneThatCannotBeReached) {
    TSilentServer silent;
    TUnreachableServer unreachable;
    struct TCase {
        const char* name;
        int port;
        bool connected;
    } cases[] = {{"silent", silent.port(), true}, {"unreachable", unreachable.port(), false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        THttpClient client;
        THttpRequest r = Request("http://127.0.0.1:" + std::to_string(c.port) + "/");
        r.ConnectTimeout = 500ms;
        const THttpResult result = client.Perform(r);
        EXPECT_EQ(result.Outcome, THttpOutcome::ConnectPhaseEnded);
        EXPECT_FALSE(result.DataArrived);
        EXPECT_EQ(result.Connected, c.connected);
    }
}

TEST(HttpClient, TransferDeadlineEndsAStalledBody) {
    TGate gate;
    TTestServer s;
    s.http().Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/html", [&](size_t offset, httplib::DataSink& sink) {
            if (offset == 0)
                return sink.write("first part", 10);
            gate.wait();
            return false;
        });
    });
    s.start();
    THttpClient client;
    THttpRequest r = Request(s.base() + "/stall");
    r.TransferTimeout = 300ms;
    THttpResult result = client.Perform(r);
    gate.release();
    EXPECT_EQ(result.Outcome, THttpOutcome::TransferPhaseEnded);
    EXPECT_TRUE(result.DataArrived);
}

TEST(HttpClient, AbortFromAnotherThreadEndsTheWaitAtOnce) {
    TSilentServer silent;
    THttpClient client;
    THttpRequest r = Request("http://127.0.0.1:" + std::to_string(silent.port()) + "/");
    r.ConnectTimeout = 60s;
    std::thread stopper([&] {
        std::this_thread::sleep_for(200ms);
        client.Abort();
    });
    const auto start = std::chrono::steady_clock::now();
    THttpResult result = client.Perform(r);
    const auto took = std::chrono::steady_clock::now() - start;
    stopper.join();
    EXPECT_EQ(result.Outcome, THttpOutcome::ConnectPhaseEnded);
    EXPECT_TRUE(result.Aborted);
    EXPECT_LT(took, 10s);
    // An aborted client refuses further requests.
    EXPECT_TRUE(client.Perform(r).Aborted);
}

TEST(HttpClient, RefusedConnectionFailsWithTheLibraryText) {
    THttpClient client;
    THttpResult r = client.Perform(Request("http://127.0.0.1:" + std::to_string(FreeTcpPort()) + "/"));
    EXPECT_EQ(r.Outcome, THttpOutcome::Failed);
    EXPECT_EQ(r.StatusCode, 0);
    EXPECT_FALSE(r.ReasonPhrase.empty());
}

TEST(HttpClient, OnlyHttpAndHttpsAreFetched) {
    TempDir dir;
    WriteFileBytes(dir.file("secret.txt"), "local file");
    THttpClient client;
    THttpResult r = client.Perform(Request("file://" + dir.file("secret.txt")));
    EXPECT_EQ(r.Outcome, THttpOutcome::Failed);
    EXPECT_TRUE(r.Body.empty());
}

TEST(HttpClient, HttpsVerifiesTheServerAgainstTheTrustedAuthority) {
    TTestCertificates certs;
    ASSERT_TRUE(certs.ok) << "openssl could not make the test certificates";
    TTestServer s(certs.certFile, certs.keyFile);
    s.http().Get("/secure", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("safe", "text/html");
    });
    s.start();

    THttpClient client;
    THttpRequest trusted = Request(s.base() + "/secure");
    trusted.CaFile = certs.caFile;
    THttpResult ok = client.Perform(trusted);
    ASSERT_EQ(ok.Outcome, THttpOutcome::Completed) << ok.ReasonPhrase;
    EXPECT_EQ(ok.Body, "safe");

    // Without the test authority the certificate is refused.
    THttpClient other;
    THttpResult refused = other.Perform(Request(s.base() + "/secure"));
    EXPECT_EQ(refused.Outcome, THttpOutcome::Failed);
    EXPECT_EQ(refused.StatusCode, 0);
    EXPECT_TRUE(refused.Body.empty());
}

TEST(HttpClient, GoesThroughAProxyWithBasicAuthorization) {
    TRecordingServer s;
    TTunnelTarget secure;
    ASSERT_TRUE(secure.certs.ok);
    TTinyProxy proxy("searcher", "s3cret", secure.server.port());
    if (!proxy.started())
        GTEST_SKIP() << "tinyproxy could not be started";

    auto viaProxy = [&](const std::string& url, const std::string& password) {
        THttpRequest r = Request(url);
        r.ProxyHost = "127.0.0.1";
        r.ProxyPort = proxy.port();
        r.ProxyUserName = "searcher";
        r.ProxyPassword = password;
        r.CaFile = secure.certs.caFile;
        THttpClient client;
        return client.Perform(r);
    };

    THttpResult ok = viaProxy(s.server.base() + "/through?q=x", "s3cret");
    ASSERT_EQ(ok.Outcome, THttpOutcome::Completed) << ok.ReasonPhrase << "\n" << proxy.log();
    EXPECT_EQ(ok.StatusCode, 200);
    // The request reached the server through the proxy (which names itself in Via).
    EXPECT_NE(Header(s.last(), "Via").find("tinyproxy"), std::string::npos);

    THttpResult denied = viaProxy(s.server.base() + "/through?q=x", "wrong");
    // tinyproxy refuses with 401 and a Proxy-Authenticate challenge; other proxies say 407.
    EXPECT_TRUE(denied.StatusCode == 407 || denied.StatusCode == 401) << denied.StatusCode;

    THttpResult tunnel = viaProxy(secure.server.base() + "/secure", "s3cret");
    ASSERT_EQ(tunnel.Outcome, THttpOutcome::Completed) << tunnel.ReasonPhrase << "\n" << proxy.log();
    EXPECT_EQ(tunnel.Body, "tunnelled");
}

namespace {
// Sets an environment variable for the life of the object, and puts the old state back.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        m_had = std::getenv(name) != nullptr;
        ::setenv(name, value.c_str(), 1);
    }
    ~TScopedEnv() {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// An HTTP "deflate" body (a zlib stream): qCompress's output without its length prefix.
std::string Deflated(const std::string& bytes) {
    const QByteArray packed = qCompress(QByteArray::fromStdString(bytes), 9);
    return packed.mid(4).toStdString();
}
} // namespace

// With no proxy of its own, a request of the search and a link check take the environment's
// http_proxy and https_proxy, and leave out what no_proxy names; a proxy of the settings wins.
TEST(HttpTransport, TheEnvironmentsProxyServesTheSearchAndTheLinkCheck) {
    TRecordingServer s;
    TTunnelTarget secure;
    ASSERT_TRUE(secure.certs.ok);
    TTinyProxy proxy("searcher", "s3cret", secure.server.port());
    if (!proxy.started())
        GTEST_SKIP() << "tinyproxy could not be started";
    const std::string proxyUrl = "http://searcher:s3cret@127.0.0.1:" + std::to_string(proxy.port());
    const TScopedEnv httpProxy("http_proxy", proxyUrl);
    const TScopedEnv httpsProxy("https_proxy", proxyUrl);
    const TScopedEnv noProxy("no_proxy", "");

    THttpRequest r = Request(s.server.base() + "/search?q=env");
    r.CaFile = secure.certs.caFile;
    THttpResult viaEnv = THttpClient().Perform(r);
    ASSERT_EQ(viaEnv.Outcome, THttpOutcome::Completed) << viaEnv.ReasonPhrase << "\n" << proxy.log();
    EXPECT_NE(Header(s.last(), "Via").find("tinyproxy"), std::string::npos);

    r.Url = secure.server.base() + "/secure";
    THttpResult tunnel = THttpClient().Perform(r);
    ASSERT_EQ(tunnel.Outcome, THttpOutcome::Completed) << tunnel.ReasonPhrase << "\n" << proxy.log();
    EXPECT_EQ(tunnel.Body, "tunnelled");
    EXPECT_NE(proxy.log().find("CONNECT"), std::string::npos) << proxy.log();

    TValidatorOptions checkOptions;
    checkOptions.UserAgent = "Checker/1";
    TURLValidator validator(checkOptions);
    const TLinkCheck check = validator.Check(s.server.base() + "/checked");
    EXPECT_EQ(check.Verdict, TLinkVerdict::Good) << check.Error;
    EXPECT_EQ(s.last().target, "/checked");
    EXPECT_NE(Header(s.last(), "Via").find("tinyproxy"), std::string::npos);
    EXPECT_EQ(Header(s.last(), "User-Agent"), "Checker/1");

    {
        const TScopedEnv bypass("no_proxy", "127.0.0.1");
        r.Url = s.server.base() + "/direct";
        ASSERT_EQ(THttpClient().Perform(r).Outcome, THttpOutcome::Completed);
        EXPECT_EQ(s.last().target, "/direct");
        EXPECT_EQ(Header(s.last(), "Via"), "");
    }
    {
        // The environment names a proxy that is not there; the settings' own is taken.
        const TScopedEnv nowhere("http_proxy", "http://127.0.0.1:1");
        TFinderOpts settings;
        settings.UseProxy = true;
        settings.Proxy = "127.0.0.1";
        settings.ProxyPort = std::to_string(proxy.port());
        settings.UseAuthorization = true;
        settings.ProxyUserName = "searcher";
        settings.ProxyPassword = "s3cret";
        THttpRequest own = Request(s.server.base() + "/own");
        static_cast<TTransportOptions&>(own) = TransportOptionsFrom(settings);
        THttpResult viaSettings = THttpClient().Perform(own);
        ASSERT_EQ(viaSettings.Outcome, THttpOutcome::Completed) << viaSettings.ReasonPhrase;
        EXPECT_EQ(s.last().target, "/own");
        EXPECT_EQ(Header(s.last(), "User-Agent"), kPresentDayUserAgent);
    }
}

// Compressed answers are asked for and arrive decoded; the size cap holds the decoded page, so a
// small compressed body that unpacks past it is refused.
TEST(HttpTransport, CompressedAnswersAreDecodedAndTheCapHoldsTheDecodedPage) {
    const std::string page = "<html><body>" + std::string(300000, 'a') + "</body></html>";
    const std::string bomb(9 * 1024 * 1024, '\0');
    std::mutex mutex;
    std::string acceptEncoding;
    TTestServer s;
    auto deflatedAnswer = [&](const std::string& body) {
        return [&, packed = Deflated(body)](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                acceptEncoding = req.get_header_value("Accept-Encoding");
            }
            res.set_header("Content-Encoding", "deflate");
            res.set_content(packed, "application/octet-stream");
        };
    };
    s.http().Get("/page", deflatedAnswer(page));
    s.http().Get("/bomb", deflatedAnswer(bomb));
    s.start();

    THttpClient client;
    int64_t announced = -2;
    client.OnStartDownload = [&](int64_t n) { announced = n; };
    const THttpResult r = client.Perform(Request(s.base() + "/page"));
    ASSERT_EQ(r.Outcome, THttpOutcome::Completed) << r.ReasonPhrase;
    EXPECT_EQ(r.Body, page);
    EXPECT_EQ(announced, -1) << "the compressed length is not the page's";
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_NE(acceptEncoding.find("deflate"), std::string::npos) << acceptEncoding;
        EXPECT_NE(acceptEncoding.find("gzip"), std::string::npos) << acceptEncoding;
    }

    ASSERT_LT(Deflated(bomb).size(), 1024u * 1024u) << "the body on the wire stays far below the cap";
    THttpRequest capped = Request(s.base() + "/bomb");
    capped.MaxBodyBytes = 8 * 1024 * 1024;
    const THttpResult refused = THttpClient().Perform(capped);
    EXPECT_EQ(refused.Outcome, THttpOutcome::Failed);
    EXPECT_EQ(refused.Failure, THttpFailure::TooLarge);
    EXPECT_EQ(refused.Error, "Page larger than 8 MB");
    EXPECT_TRUE(refused.Body.empty());
}
