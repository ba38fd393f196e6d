// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The HTTP/HTTPS client of a search thread: one libcurl easy handle, used by one thread at a
// time. A request blocks the calling thread in libcurl's own poll (no busy waiting) and is
// bounded by two deadlines: the connect phase lasts until the first bytes of the answer arrive,
// the transfer phase until the answer is complete. Both deadlines and an abort request are
// enforced in libcurl's transfer callback, which ends the transfer. Two limits guard against
// hostile servers: a cap on the size of the body, and a minimum speed once data flows (a server
// dripping bytes would otherwise hold the thread until the transfer deadline).

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "core/search/HttpTransport.h"

// A request: the shared set-up of the transport, and what this request sends.
struct THttpRequest : TTransportOptions {
    std::string Url;
    bool Post = false;
    std::string Body; // sent as application/x-www-form-urlencoded when Post is set
    std::chrono::milliseconds TransferTimeout{540000};
};

enum class THttpOutcome {
    Completed,          // an answer arrived in full, whatever its status code
    ConnectPhaseEnded,  // the connect deadline passed, or an abort came, before any data
    TransferPhaseEnded, // the transfer deadline passed, or an abort came, after the first data
    Failed,             // a network, TLS or protocol error, or a limit of the request passed
};

enum class THttpFailure {
    None,
    Network,    // libcurl's failure: connection, TLS, protocol, redirects
    TooLarge,   // the body passed MaxBodyBytes
    TooSlow,    // the transfer fell below the minimum speed
    BadRequest, // refused before sending: a line break in the address or a header value
};

struct THttpResult {
    THttpOutcome Outcome = THttpOutcome::Failed;
    bool DataArrived = false;
    // The connection to the server (or the proxy) was made: a connect phase that ends without
    // data then means a server that stays silent, not one that cannot be reached.
    bool Connected = false;
    bool Aborted = false; // ended by Abort() rather than by a deadline
    // The last status line seen. Without any answer: 0 and libcurl's description of the error.
    int StatusCode = 0;
    std::string ReasonPhrase;
    // The Content-Type header of the last answer (after redirects); empty when it sent none.
    std::string ContentType;
    // The address the answer came from, after redirects: the page's links are read against it.
    std::string EffectiveUrl;
    std::string Body;
    // Why a Failed transfer failed, and the text that says so (libcurl's description for
    // network failures).
    THttpFailure Failure = THttpFailure::None;
    std::string Error;
};

// "8 MB" for whole megabytes, else the count of bytes.
std::string SizeLimitText(int64_t bytes);

class THttpClient {
public:
    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    // Called on the requesting thread: the first chunk of the body with the announced length
    // (-1 when the answer announces none), then the size of every later chunk.
    std::function<void(int64_t announcedLength)> OnStartDownload;
    std::function<void(int64_t chunkBytes)> OnProgress;

    // Sends the request and waits for its end. HTTP/1.1 only, so that a reason phrase exists;
    // redirects are followed (http and https only).
    THttpResult Perform(const THttpRequest& request);

    // From any thread: ends the running request at once and refuses later ones. Permanent.
    void Abort();
    bool AbortRequested() const { return m_transport.AbortRequested(); }

private:
    struct Transfer;
    static size_t headerCallback(char* data, size_t size, size_t count, void* user);
    static size_t writeCallback(char* data, size_t size, size_t count, void* user);
    static int transferCallback(void* user, int64_t, int64_t, int64_t, int64_t);
    bool applyOptions(const THttpRequest& request, Transfer& transfer);

    THttpTransport m_transport;
};
