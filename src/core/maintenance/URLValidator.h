// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TURLValidator: checks whether one link can still be reached. http and https links get a HEAD
// request (redirections followed up to a limit), ftp links a login with SIZE for a file or CWD
// for a folder; every other scheme fails without traffic. One validator belongs to one thread at
// a time; Abort() may come from any thread and ends a check at once. A check blocks in libcurl's
// own poll and is bounded by `TimeOut` seconds as a whole.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "core/search/HttpTransport.h"

struct TFinderOpts;

// The transport's set-up (proxy, TLS, user agent) and the time a check may take. Only headers are
// read, so the size cap and the minimum speed do not come into play.
struct TValidatorOptions : TTransportOptions {
    // A large file's announced length is no fault; a compressed answer would announce the
    // length of its packed form instead of the document's size.
    TValidatorOptions() {
        MaxBodyBytes = 0;
        AcceptCompressed = false;
    }
    int TimeOut = 60; // whole seconds for one check, retries included

    // The request settings (see TransportOptionsFrom) and ValidTimeOutTime, which also bounds the
    // connect phase.
    static TValidatorOptions From(const TFinderOpts& settings);
};

enum class TLinkVerdict {
    Good,       // the link answers
    Bad,        // it does not: the record becomes unreachable
    NotChecked, // the server asked to be left alone (429, 503) or the check was aborted
};

struct TLinkCheck {
    TLinkVerdict Verdict = TLinkVerdict::Bad;
    int Code = 0;                 // the final HTTP status, or the last FTP reply; 0 without an answer
    int64_t DocSize = 0;          // a good check: the announced size, -1 when none was announced
    bool LocationChanged = false; // a good check that was redirected ...
    std::string NewLocation;      // ... to this final address
    std::string Error;            // why a check failed, for people
    int64_t Ms = 0;
    bool Aborted = false;
};

// The connections the validators of one run have open, per host: a request (each redirection
// is one) waits for its host to have a free place. A connection lives as long as its request.
class THostGate {
public:
    explicit THostGate(int perHost) : m_perHost(perHost) {}
    // Waits for a place at `host` until `stop` is set or the steady-clock deadline (ms) passes;
    // false when it gave up.
    bool Enter(const std::string& host, const std::atomic<bool>& stop, int64_t deadlineMs);
    void Leave(const std::string& host);
    // Wakes the waiters to look at their stop flag again.
    void WakeAll();

private:
    const int m_perHost;
    std::mutex m_mutex;
    std::condition_variable m_free;
    std::map<std::string, int> m_open;
};

class TURLValidator {
public:
    explicit TURLValidator(TValidatorOptions options = {});
    ~TURLValidator();
    TURLValidator(const TURLValidator&) = delete;
    TURLValidator& operator=(const TURLValidator&) = delete;

    TLinkCheck Check(const std::string& link);
    // The gate every request of this validator passes (it must outlive the validator); none:
    // no limit.
    void SetHostGate(THostGate* gate) { m_gate = gate; }

    // From any thread: ends the running check (its verdict is NotChecked, Aborted set) and
    // refuses later ones. Permanent.
    void Abort();
    bool AbortRequested() const { return m_transport.AbortRequested(); }

    // The anonymous login of ftp links without a user name.
    static constexpr const char* kAnonymousUser = "anonymous";
    static constexpr const char* kAnonymousPassword = "guest@questrel.invalid";
    static constexpr long kMaxRedirects = 10;

private:
    struct Transfer;
    enum class TMethod { Head, GetHeadersOnly };
    void checkHttp(const std::string& link, TLinkCheck& result);
    void checkFtp(const std::string& link, TLinkCheck& result);
    // Runs the prepared easy handle until it ends, inside the host gate; the libcurl result code.
    int perform(Transfer& transfer, const std::string& url);
    int performInGate();
    void setCheckOptions(Transfer& transfer);

    TValidatorOptions m_options;
    THttpTransport m_transport;
    int64_t m_deadlineMs = 0; // steady-clock milliseconds at which the running check ends
    THostGate* m_gate = nullptr;
};

// The host a link's traffic goes to, lower-cased ("" for links that make none).
std::string LinkHost(const std::string& link);
