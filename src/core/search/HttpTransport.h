// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one request set-up of every HTTP request the program makes (a search, the engine editor's
// download, a link check) and the libcurl handle that carries it. Proxy, TLS, user agent,
// compression, the connect time-out and the size cap are applied here only, so that the search
// client and the link validator cannot drift apart.
//
// A transfer blocks the calling thread in libcurl's own poll (no busy waiting); Abort() from any
// thread wakes that poll at once.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

struct TFinderOpts;

struct TTransportOptions {
    std::string UserAgent;
    // Proxy for http and https. An empty host means the environment's http_proxy, https_proxy
    // and no_proxy (a direct connection when they are not set). A user name switches basic
    // authorization on.
    std::string ProxyHost;
    int ProxyPort = 80;
    std::string ProxyUserName;
    std::string ProxyPassword;
    // Certificates to trust in place of the system's store; empty: the system's store, or the
    // file named by SSL_CERT_FILE. Verification is always on.
    std::string CaFile;
    // The connect phase: until the first bytes of the answer arrive.
    std::chrono::milliseconds ConnectTimeout{180000};
    // Compressed answers are asked for (and arrive decoded).
    bool AcceptCompressed = true;
    // The largest decoded body accepted; a larger one ends the transfer. 0: no cap.
    int64_t MaxBodyBytes = 8 * 1024 * 1024;
    // After the first data, every MinSpeedTime must bring MinSpeedBytes per second on average,
    // or the transfer ends. 0 bytes: no minimum.
    int64_t MinSpeedBytes = 1024;
    std::chrono::milliseconds MinSpeedTime{15000};
};

// Everything the settings say about a request: the user agent; the proxy only when UseProxy is
// on, its user name and password only when UseAuthorization is on too; the connect time-out
// (TimeOutTime seconds), the page size cap and the minimum speed.
TTransportOptions TransportOptionsFrom(const TFinderOpts& settings);

// The Accept header both the search and the link check send.
inline constexpr const char* kAcceptHeader =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";

class THttpTransport {
public:
    THttpTransport();
    ~THttpTransport();
    THttpTransport(const THttpTransport&) = delete;
    THttpTransport& operator=(const THttpTransport&) = delete;

    bool Ready() const { return m_easy && m_multi; }
    void* Easy() const { return m_easy; } // CURL*, for the caller's own options and answers

    // Resets the handle and sets it up for an http or https request to `url`; libcurl writes its
    // error text into `errorText` (CURL_ERROR_SIZE bytes). False when libcurl refused an option.
    bool PrepareHttp(const std::string& url, const TTransportOptions& options, char* errorText);
    // The same for an ftp request: never through a proxy.
    bool PrepareFtp(const std::string& url, const TTransportOptions& options, char* errorText);

    struct TRunEnd {
        bool Finished = false; // libcurl ended the transfer; Code says how
        int Code = 0;          // CURLcode
    };
    // Drives the prepared transfer until libcurl ends it or `mustEnd` returns true (asked before
    // every wait); each wait in the poll lasts at most `waitMs()` milliseconds.
    TRunEnd Run(const std::function<bool()>& mustEnd, const std::function<int()>& waitMs);

    // From any thread: wakes the running transfer's poll and marks every later one aborted.
    // Permanent.
    void Abort();
    bool AbortRequested() const { return m_abort.load(std::memory_order_acquire); }
    const std::atomic<bool>& AbortFlag() const { return m_abort; }

private:
    void* m_easy = nullptr;  // CURL*
    void* m_multi = nullptr; // CURLM*: drives the easy handle so that Abort() can wake its poll
    std::atomic<bool> m_abort{false};
    std::string m_envCaFile;
};
