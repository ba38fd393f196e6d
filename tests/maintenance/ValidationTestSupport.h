// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Servers for the validation tests: a web site whose paths answer the ways validation tells apart,
// and an FTP server (pyftpdlib) on 127.0.0.1 serving a folder.

#include <QProcess>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "SearchTestSupport.h"

// Paths: /ok (200, 11 bytes), /nolength (200 without Content-Length), /moved (301 to "/ok"),
// /missing (404), /nohead and /nohead501 (405 or 501 to HEAD, 200 to GET), /loop (redirects to
// itself), /private (200 with the basic authorization of user:pass, else 401), /busy (429), /unavailable
// (503), /nolocation (302 without Location), /slow (200 after 100 ms, counting how many run at once per Host
// header), /toslow/N (302 to /slow/N of the host "target.localhost").
class TLinkSite {
public:
    TLinkSite();
    explicit TLinkSite(const TTestCertificates& certificates);
    std::string url(const std::string& path) const { return m_server.base() + path; }
    int port() const { return m_server.port(); }
    // The most /slow requests seen at once for one host, and for all hosts together.
    int maxAtOnce(const std::string& host) const;
    int maxAtOnceOverall() const;
    int requests() const;
    // The server counts a request once its answer went out, which can be after the client has
    // read it: waits until `count` requests are counted (or a long deadline passed) and returns
    // the count.
    int waitForRequests(int count) const;
    // The Via header of the last /private request (a proxy names itself there).
    std::string lastVia() const;

private:
    void route();
    TTestServer m_server;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_counted;
    std::map<std::string, int> m_now, m_max;
    int m_nowAll = 0, m_maxAll = 0, m_requests = 0;
    std::string m_lastVia;
};

// pyftpdlib on 127.0.0.1 with anonymous read access to `root`; started() false (the tests skip)
// when no Python with pyftpdlib is installed.
class TFtpServer {
public:
    explicit TFtpServer(const std::string& root);
    ~TFtpServer();
    bool started() const { return m_started; }
    std::string url(const std::string& path) const {
        return "ftp://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    QProcess m_process;
    int m_port = 0;
    bool m_started = false;
};
