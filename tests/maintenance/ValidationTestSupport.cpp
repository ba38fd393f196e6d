// SPDX-License-Identifier: GPL-3.0-or-later
#include "ValidationTestSupport.h"

#include <thread>

TLinkSite::TLinkSite() {
    route();
}

TLinkSite::TLinkSite(const TTestCertificates& certificates)
    : m_server(certificates.certFile, certificates.keyFile) {
    route();
}

void TLinkSite::route() {
    httplib::Server& s = m_server.http();
    s.new_task_queue = [] { return new httplib::ThreadPool(32); };
    s.set_logger([this](const httplib::Request&, const httplib::Response&) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_requests;
        m_counted.notify_all();
    });
    s.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hello world", "text/plain");
    });
    s.Get("/nolength", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
            sink.write("some text", 9);
            sink.done();
            return true;
        });
    });
    s.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
        res.status = 301;
        res.set_header("Location", "/ok");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    for (int refusal : {405, 501}) {
        const std::string path = refusal == 405 ? "/nohead" : "/nohead501";
        s.Get(path, [refusal](const httplib::Request& req, httplib::Response& res) {
            if (req.method == "HEAD")
                res.status = refusal;
            else
                res.set_content("the body of a page that refuses HEAD", "text/html");
        });
    }
    s.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/loop");
    });
    s.Get("/busy", [](const httplib::Request&, httplib::Response& res) { res.status = 429; });
    s.Get("/unavailable", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    s.Get("/private", [this](const httplib::Request& req, httplib::Response& res) {
        const bool allowed = req.get_header_value("Authorization") == "Basic dXNlcjpwYXNz"; // user:pass
        res.status = allowed ? 200 : 401;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastVia = req.get_header_value("Via");
    });
    s.Get("/nolocation", [](const httplib::Request&, httplib::Response& res) { res.status = 302; });
    s.Get(R"(/toslow/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "http://target.localhost:" + std::to_string(m_server.port()) + "/slow/" +
                                       req.matches[1].str());
    });
    s.Get(R"(/slow/\d+)", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string host = req.get_header_value("Host");
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_max[host] = std::max(m_max[host], ++m_now[host]);
            m_maxAll = std::max(m_maxAll, ++m_nowAll);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_now[host];
            --m_nowAll;
        }
        res.set_content("slow", "text/plain");
    });
    m_server.start();
}

int TLinkSite::maxAtOnce(const std::string& host) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_max.find(host);
    return it == m_max.end() ? 0 : it->second;
}

int TLinkSite::maxAtOnceOverall() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_maxAll;
}

std::string TLinkSite::lastVia() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastVia;
}

int TLinkSite::requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int TLinkSite::waitForRequests(int count) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_counted.wait_for(lock, std::chrono::seconds(30), [&] { return m_requests >= count; });
    return m_requests;
}

namespace {
// The first Python that has pyftpdlib (the system's, when another one comes first on PATH).
QString PythonWithFtpServer() {
    for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess probe;
        probe.start(python, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
        if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0)
            return python;
    }
    return {};
}
} // namespace

TFtpServer::TFtpServer(const std::string& root) {
    const QString python = PythonWithFtpServer();
    if (python.isEmpty())
        return;
    m_port = FreeTcpPort();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(python, {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"),
                             QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port),
                             QStringLiteral("-d"), QString::fromStdString(root)});
    m_started = m_process.waitForStarted(5000) && WaitForPort(m_port, 10000);
}

TFtpServer::~TFtpServer() {
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}
