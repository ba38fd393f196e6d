// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Servers and engine libraries for the network tests: an HTTP or HTTPS server on 127.0.0.1
// (cpp-httplib), a test certificate authority made with openssl, tinyproxy with basic
// authorization, a server that accepts connections and never answers, and engine files.

#include <httplib.h>

#include <QProcess>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "core/engines/DataFormats.h"

// Lets a test server's handler wait until the test lets it go, without sleeping in a loop.
struct TGate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    void wait() {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait_for(lock, std::chrono::seconds(30), [this] { return open; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
};

// An HTTP server (or HTTPS with a certificate and key) on 127.0.0.1 and a free port.
class TTestServer {
public:
    TTestServer();
    TTestServer(const std::string& certFile, const std::string& keyFile);
    ~TTestServer();
    httplib::Server& http() { return *m_server; }
    void start(); // after the handlers are set
    int port() const { return m_port; }
    std::string base() const; // "http://127.0.0.1:PORT" (https for TLS)

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    bool m_tls = false;
};

// A certificate authority and a server certificate for 127.0.0.1 signed by it.
struct TTestCertificates {
    TempDir dir;
    std::string caFile, certFile, keyFile;
    bool ok = false;
    TTestCertificates();
};

// tinyproxy on 127.0.0.1 with basic authorization; started() false when it could not run.
class TTinyProxy {
public:
    // `tunnelPort`: the port HTTPS may be tunnelled to (tinyproxy allows CONNECT only to listed ports).
    TTinyProxy(const std::string& user, const std::string& password, int tunnelPort = 443);
    ~TTinyProxy();
    bool started() const { return m_started; }
    int port() const { return m_port; }
    std::string log() const;

private:
    TempDir m_dir;
    QProcess m_process;
    int m_port = 0;
    bool m_started = false;
};

// Listens on 127.0.0.1 and lets the kernel accept connections, but never reads or answers.
class TSilentServer {
public:
    TSilentServer();
    ~TSilentServer();
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Listens on 127.0.0.1 with its accept queue already full, so that the kernel drops further
// connection attempts: a client's connection is never made.
class TUnreachableServer {
public:
    TUnreachableServer();
    ~TUnreachableServer();
    int port() const { return m_port; }

private:
    int m_fd = -1;
    std::vector<int> m_fillers;
    int m_port = 0;
};

// An HTTP server on 127.0.0.1 that hands each connection, with the request head it read, to
// the test's handler: for answers no HTTP library sends (broken chunks, control characters in
// the status line, a drip, an endless body). Handlers stop when the client goes or the server
// ends; the server ends every connection when it is destroyed.
class TRawServer {
public:
    class TConnection {
    public:
        // False once the client has gone or the server is ending.
        bool send(const std::string& bytes);
        // Waits up to `duration`; false when the server is ending meanwhile.
        bool pause(std::chrono::milliseconds duration);
        const std::string& request() const { return m_request; }

    private:
        friend class TRawServer;
        TRawServer* m_server = nullptr;
        int m_fd = -1;
        std::string m_request;
    };
    using THandler = std::function<void(TConnection&)>;

    explicit TRawServer(THandler handler);
    ~TRawServer();
    int port() const { return m_port; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    void acceptLoop();
    void serve(int fd);

    THandler m_handler;
    int m_listenFd = -1;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::vector<int> m_open;
    std::vector<std::thread> m_threads;
    std::thread m_acceptThread;
};

int FreeTcpPort();
bool WaitForPort(int port, int timeoutMs);

// A result page the parser reads as `count` results: result<first+i>.example.org links with
// title and description.
std::string ResultsPage(int count, const std::string& tag = "r", int first = 1);

// A data folder with Data/Engines/<package>/ holding engines and categories.
class TEngineLibrary {
public:
    explicit TEngineLibrary(const std::string& package = "Test");
    std::string appPath() const { return m_dir.path() + "/"; }
    std::string packageDir() const;
    // A GET engine whose Script is base + path + "?q=<%SEARCHKEYWORDS%>".
    static TEngine GetEngine(const std::string& base, const std::string& path, int resultsPerPage = 10);
    static TEngine PostEngine(const std::string& base, const std::string& path, int resultsPerPage = 10);
    std::string addEngine(const std::string& name, const TEngine& engine);
    // A category of the package listing the engines (all used unless named in `unused`);
    // registered in Categories.ini. Returns the key.
    std::string addCategory(const std::string& name, const std::vector<std::string>& engines,
                            const std::vector<std::string>& unused = {});

private:
    TempDir m_dir;
    std::string m_package;
    std::vector<std::string> m_keys;
};
