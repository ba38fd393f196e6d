// SPDX-License-Identifier: GPL-3.0-or-later
#include "SearchTestSupport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>

#include "core/engines/CategoryLibrary.h"

TTestServer::TTestServer() : m_server(std::make_unique<httplib::Server>()) {}

TTestServer::TTestServer(const std::string& certFile, const std::string& keyFile)
    : m_server(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())), m_tls(true) {}

TTestServer::~TTestServer() {
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

void TTestServer::start() {
    // Bound (and listening) before the thread starts: clients may connect at once.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
}

std::string TTestServer::base() const {
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

static bool RunOpenssl(const QStringList& args, const QString& dir) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TTestCertificates::TTestCertificates() {
    const QString d = QString::fromStdString(dir.path());
    WriteFileBytes(dir.file("server.ext"),
                   "basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n"
                   "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
    ok = RunOpenssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                     QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                     QStringLiteral("ca.key"), QStringLiteral("-out"), QStringLiteral("ca.pem"),
                     QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                     QStringLiteral("/CN=Questrel Test CA")},
                    d) &&
         RunOpenssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                     QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("server.key"),
                     QStringLiteral("-out"), QStringLiteral("server.csr"), QStringLiteral("-subj"),
                     QStringLiteral("/CN=127.0.0.1")},
                    d) &&
         RunOpenssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                     QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                     QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                     QStringLiteral("-out"), QStringLiteral("server.pem"), QStringLiteral("-days"),
                     QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")},
                    d);
    caFile = dir.file("ca.pem");
    certFile = dir.file("server.pem");
    keyFile = dir.file("server.key");
}

int FreeTcpPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

bool WaitForPort(int port, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        if (up)
            return true;
        // Waiting for another process to open its port: nothing to wait on but time.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TTinyProxy::TTinyProxy(const std::string& user, const std::string& password, int tunnelPort) {
    m_port = FreeTcpPort();
    const std::string conf = "Port " + std::to_string(m_port) +
                             "\nListen 127.0.0.1\nTimeout 60\nMaxClients 20\nAllow 127.0.0.1\n"
                             "LogLevel Info\nLogFile \"" +
                             m_dir.file("tinyproxy.log") + "\"\nBasicAuth " + user + " " + password + "\n" +
                             "ConnectPort " + std::to_string(tunnelPort) + "\n";
    WriteFileBytes(m_dir.file("tinyproxy.conf"), conf);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"),
                                                  QString::fromStdString(m_dir.file("tinyproxy.conf"))});
    m_started = m_process.waitForStarted(5000) && WaitForPort(m_port, 5000);
}

TTinyProxy::~TTinyProxy() {
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

std::string TTinyProxy::log() const {
    return ReadFileBytes(m_dir.file("tinyproxy.log"));
}

TSilentServer::TSilentServer() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(m_fd, 16) == 0 &&
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        m_port = ntohs(addr.sin_port);
}

TSilentServer::~TSilentServer() {
    if (m_fd >= 0)
        ::close(m_fd);
}

TUnreachableServer::TUnreachableServer() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_fd, 0) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return;
    m_port = ntohs(addr.sin_port);
    // Connections nobody accepts fill the queue; a non-blocking connect that stays pending shows
    // that it is full.
    for (int i = 0; i < 8; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        m_fillers.push_back(fd);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 200) == 0)
                return; // this one is not being completed: the queue is full
        }
    }
}

TUnreachableServer::~TUnreachableServer() {
    for (int fd : m_fillers)
        ::close(fd);
    if (m_fd >= 0)
        ::close(m_fd);
}

TRawServer::TRawServer(THandler handler) : m_handler(std::move(handler)) {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::listen(m_listenFd, 16) == 0 &&
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        m_port = ntohs(addr.sin_port);
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

TRawServer::~TRawServer() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        for (int fd : m_open)
            ::shutdown(fd, SHUT_RDWR);
        m_stopped.notify_all();
    }
    // Wakes the accept call: it fails once the socket is shut down.
    ::shutdown(m_listenFd, SHUT_RDWR);
    m_acceptThread.join();
    for (std::thread& t : m_threads)
        t.join();
    ::close(m_listenFd);
}

void TRawServer::acceptLoop() {
    for (;;) {
        const int fd = ::accept(m_listenFd, nullptr, nullptr);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (fd < 0 || m_stopping) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        m_open.push_back(fd);
        m_threads.emplace_back([this, fd] { serve(fd); });
    }
}

void TRawServer::serve(int fd) {
    TConnection connection;
    connection.m_server = this;
    connection.m_fd = fd;
    char buffer[4096];
    while (connection.m_request.find("\r\n\r\n") == std::string::npos &&
           connection.m_request.size() < 65536) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        connection.m_request.append(buffer, static_cast<size_t>(n));
    }
    m_handler(connection);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open.erase(std::find(m_open.begin(), m_open.end(), fd));
    ::close(fd);
}

bool TRawServer::TConnection::send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool TRawServer::TConnection::pause(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(m_server->m_mutex);
    return !m_server->m_stopped.wait_for(lock, duration, [this] { return m_server->m_stopping; });
}

std::string ResultsPage(int count, const std::string& tag, int first) {
    std::string page = "<html><head><title>Results</title></head><body>\n";
    for (int i = first; i < first + count; ++i) {
        const std::string n = std::to_string(i);
        page += "<p><a href=\"http://" + tag + n + ".example.org/page" + n + ".html\">Result " + n +
                "</a> Description of result " + n + "</p>\n";
    }
    page += "</body></html>\n";
    return page;
}

TEngineLibrary::TEngineLibrary(const std::string& package) : m_package(package) {
    QDir().mkpath(QString::fromStdString(packageDir()));
}

std::string TEngineLibrary::packageDir() const {
    return m_dir.path() + "/Data/Engines/" + m_package;
}

TEngine TEngineLibrary::GetEngine(const std::string& base, const std::string& path, int resultsPerPage) {
    TEngine e = NewEngine();
    e.MainURL = base + "/";
    e.SearchInfo = "Test engine " + path;
    e.Script = base + path + "?q=<%SEARCHKEYWORDS%>";
    e.ResultsPerPage = resultsPerPage;
    return e;
}

TEngine TEngineLibrary::PostEngine(const std::string& base, const std::string& path, int resultsPerPage) {
    TEngine e = NewEngine();
    e.MainURL = base + "/";
    e.SearchInfo = "Test POST engine " + path;
    e.Script = base + path;
    e.Params = "query=<%SEARCHKEYWORDS%>&lang=en";
    e.Post = true;
    e.ResultsPerPage = resultsPerPage;
    return e;
}

std::string TEngineLibrary::addEngine(const std::string& name, const TEngine& engine) {
    const std::string path = packageDir() + "/" + name + ".vse";
    SaveEngineFile(path, engine);
    return path;
}

std::string TEngineLibrary::addCategory(const std::string& name, const std::vector<std::string>& engines,
                                        const std::vector<std::string>& unused) {
    TCatEntry category = NewCategory();
    TCatEngineList entries;
    for (const std::string& e : engines) {
        auto entry = std::make_unique<TCatEngineEntry>();
        entry->EngineName = e;
        entry->Used = std::find(unused.begin(), unused.end(), e) == unused.end();
        entries.push_back(std::move(entry));
    }
    SaveCategoryFile(packageDir() + "/" + name + ".vnc", category, entries);
    const std::string key = m_package + "\\" + name;
    m_keys.push_back(key);
    std::string index;
    for (const std::string& k : m_keys)
        index += k + "\r\n";
    WriteFileBytes(m_dir.path() + "/Data/Engines/Categories.ini", index);
    return key;
}
