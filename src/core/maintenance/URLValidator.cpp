// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/maintenance/URLValidator.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>

#include "core/shell/finderOptsUnit.h"

namespace {
using Clock = std::chrono::steady_clock;

// Milliseconds of steady_clock, which does not jump with the wall clock; THostGate::Enter turns
// the same count back into a steady_clock time point.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// The parts of a link as libcurl's own parser reads them.
struct TLinkParts {
    std::string scheme, host, user, password, path;
    bool ok = false;
};

TLinkParts SplitLink(const std::string& link) {
    TLinkParts parts;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, link.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return parts;
    // curl_free accepts null, so the value is freed whether or not the get succeeded. A part
    // missing from the link leaves its string empty.
    auto get = [&](CURLUPart part, std::string& out, unsigned flags = 0) {
        char* value = nullptr;
        if (curl_url_get(url.get(), part, &value, flags) == CURLUE_OK && value)
            out = value;
        curl_free(value);
    };
    get(CURLUPART_SCHEME, parts.scheme);
    get(CURLUPART_HOST, parts.host);
    get(CURLUPART_USER, parts.user, CURLU_URLDECODE);
    get(CURLUPART_PASSWORD, parts.password, CURLU_URLDECODE);
    get(CURLUPART_PATH, parts.path);
    std::transform(parts.scheme.begin(), parts.scheme.end(), parts.scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::transform(parts.host.begin(), parts.host.end(), parts.host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    parts.ok = true;
    return parts;
}

// Links copied from pages may hold blanks, which a request line cannot carry.
std::string RequestUrl(const std::string& link) {
    // For example, "a b" becomes "a%20b"; every other character passes unchanged.
    std::string url;
    url.reserve(link.size());
    for (char c : link) {
        if (c == ' ')
            url += "%20";
        else
            url += c;
    }
    return url;
}

// These are Too Many Requests and Service Unavailable: the server declined to answer, which says
// nothing about the link.
bool IsRateLimit(int code) {
    return code == 429 || code == 503;
}
} // namespace

TValidatorOptions TValidatorOptions::From(const TFinderOpts& settings) {
    TValidatorOptions o;
    static_cast<TTransportOptions&>(o) = TransportOptionsFrom(settings);
    // A setting of 0 or below gives 1 second, and the connection phase may use the whole of it.
    o.TimeOut = std::max(1, settings.ValidTimeOutTime);
    o.ConnectTimeout = std::chrono::seconds(o.TimeOut);
    o.MaxBodyBytes = 0;
    o.AcceptCompressed = false;
    return o;
}

// A Transfer owns only its header list; the easy handle comes from the transport and is not
// cleaned up here.
struct TURLValidator::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    bool stopAtBody = false;    // a GET that only wants the headers of the final answer
    bool stoppedAtBody = false; // ... and got them
    ~Transfer() { curl_slist_free_all(headers); }

    // Returning fewer bytes than given makes libcurl end the transfer with CURLE_WRITE_ERROR,
    // which checkHttp accepts as an answer when stoppedAtBody is set.
    static size_t discard(char*, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        if (!t->stopAtBody)
            return size * count;
        // The body of a redirection ends its request too: its headers are all that is needed.
        t->stoppedAtBody = true;
        return 0;
    }
};

TURLValidator::TURLValidator(TValidatorOptions options) : m_options(std::move(options)) {}

TURLValidator::~TURLValidator() = default;

// Waking the gate lets a thread waiting in Enter see the stop flag at once instead of at its
// deadline.
void TURLValidator::Abort() {
    m_transport.Abort();
    if (m_gate)
        m_gate->WakeAll();
}

// Waits until the host has fewer than m_perHost requests open, a stop is asked or the deadline
// passes; with a limit of 2, a third request to one host waits for a Leave. A stop returns false
// even when a slot is free.
bool THostGate::Enter(const std::string& host, const std::atomic<bool>& stop, int64_t deadlineMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto deadline = std::chrono::steady_clock::time_point(std::chrono::milliseconds(deadlineMs));
    const bool entered = m_free.wait_until(
        lock, deadline, [&] { return stop.load(std::memory_order_acquire) || m_open[host] < m_perHost; });
    if (!entered || stop.load(std::memory_order_acquire))
        return false;
    ++m_open[host];
    return true;
}

// Notifying after the lock is released keeps woken waiters from blocking on the mutex at once.
void THostGate::Leave(const std::string& host) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_open[host] <= 0)
            m_open.erase(host);
    }
    m_free.notify_all();
}

// Notifying under the lock keeps a waiter that has just checked its condition from missing the
// wake-up before it sleeps.
void THostGate::WakeAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_free.notify_all();
}

TLinkCheck TURLValidator::Check(const std::string& link) {
    TLinkCheck result;
    const int64_t start = NowMs();
    // One deadline per check, shared by the gate wait and every request of a redirect chain;
    // TimeOut 5 gives start + 5000 ms.
    m_deadlineMs = start + static_cast<int64_t>(std::max(1, m_options.TimeOut)) * 1000;
    const TLinkParts parts = SplitLink(link);
    if (AbortRequested()) {
        result.Verdict = TLinkVerdict::NotChecked;
        result.Aborted = true;
    } else if (!m_transport.Ready()) {
        result.Error = "The network library could not be initialised";
    } else if (parts.ok && (parts.scheme == "http" || parts.scheme == "https")) {
        checkHttp(link, result);
    } else if (parts.ok && parts.scheme == "ftp") {
        checkFtp(link, result);
    } else {
        result.Error = parts.ok ? "Links of the scheme \"" + parts.scheme + "\" are not checked"
                                : std::string("Not a link");
    }
    result.Ms = NowMs() - start;
    return result;
}

// What every check adds to the transport's set-up: the body is never kept, and the whole check
// ends at its deadline.
void TURLValidator::setCheckOptions(Transfer& t) {
    CURL* easy = t.easy;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::discard);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    // At least 1 ms is set because libcurl reads a timeout of 0 as none; a deadline already passed
    // then fails the transfer almost at once.
    const int64_t left = std::max<int64_t>(1, m_deadlineMs - NowMs());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::min<int64_t>(left, LONG_MAX)));
}

int TURLValidator::perform(Transfer& t, const std::string& url) {
    // The connection ends with the request: an idle one kept for later would still count
    // against its host while this validator works elsewhere.
    curl_easy_setopt(t.easy, CURLOPT_FORBID_REUSE, 1L);
    const std::string host = LinkHost(url);
    // Giving up at the gate is reported as an abort when one was asked and as a timeout otherwise,
    // so callers handle it like a failed transfer.
    if (m_gate && !m_gate->Enter(host, m_transport.AbortFlag(), m_deadlineMs))
        return AbortRequested() ? CURLE_ABORTED_BY_CALLBACK : CURLE_OPERATION_TIMEDOUT;
    const int code = performInGate();
    if (m_gate)
        m_gate->Leave(host);
    return code;
}

int TURLValidator::performInGate() {
    // The transport runs until its transfer finishes, an abort is asked or the deadline passes;
    // the second function gives the milliseconds left, capped at INT_MAX.
    const THttpTransport::TRunEnd end = m_transport.Run(
        [this] { return AbortRequested() || NowMs() >= m_deadlineMs; },
        [this] { return static_cast<int>(std::min<int64_t>(m_deadlineMs - NowMs(), INT_MAX)); });
    if (end.Finished)
        return end.Code;
    return AbortRequested() ? CURLE_ABORTED_BY_CALLBACK : CURLE_OPERATION_TIMEDOUT;
}

void TURLValidator::checkHttp(const std::string& link, TLinkCheck& result) {
    const std::string url = RequestUrl(link);
    TMethod method = TMethod::Head;
    // Redirections are followed here, one request each, so that each passes the host gate.
    std::string current = url;
    long redirects = 0;
    for (;;) {
        // A new Transfer per request frees the previous request's headers, and PrepareHttp sets up
        // the transport's easy handle again for each hop.
        Transfer t;
        t.easy = static_cast<CURL*>(m_transport.Easy());
        t.stopAtBody = method == TMethod::GetHeadersOnly;
        if (!m_transport.PrepareHttp(current, m_options, t.errorText)) {
            result.Error = "The request could not be set up";
            return;
        }
        setCheckOptions(t);
        CURL* easy = t.easy;
        if (method == TMethod::Head)
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        else
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        // An HTTP/1.0 request keeps no connection. Servers that close one without saying so
        // would otherwise make libcurl resend requests on dead connections behind our back, and
        // its few retries are shared by a whole redirect chain: a good link could fail.
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        t.headers = curl_slist_append(t.headers, kAcceptHeader);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);

        const CURLcode code = static_cast<CURLcode>(perform(t, current));
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        result.Code = static_cast<int>(status);
        const bool answered = code == CURLE_OK || (t.stoppedAtBody && code == CURLE_WRITE_ERROR);
        if (!answered) {
            // Only an abort this validator asked for is NotChecked; any other failure keeps
            // libcurl's error text, or its generic message for the code when that text is empty.
            if (code == CURLE_ABORTED_BY_CALLBACK && AbortRequested()) {
                result.Verdict = TLinkVerdict::NotChecked;
                result.Aborted = true;
            } else {
                result.Error = t.errorText[0] ? std::string(t.errorText) : curl_easy_strerror(code);
            }
            return;
        }
        char* location = nullptr;
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
        // A 3xx without a Location is not followed and fails the status test below. Once
        // kMaxRedirects hops are taken, the next is refused.
        if (status >= 300 && status < 400 && location && *location) {
            if (redirects == kMaxRedirects) {
                result.Error = "More than " + std::to_string(kMaxRedirects) + " redirections";
                return;
            }
            current = location;
            ++redirects;
            continue;
        }
        // Servers that refuse HEAD get one GET that ends once the headers are in.
        if (method == TMethod::Head && (status == 405 || status == 501)) {
            method = TMethod::GetHeadersOnly;
            // The chain restarts from the original link with a fresh count: HEAD to A, 301 to B,
            // then 405 at B starts the GET again at A.
            current = url;
            redirects = 0;
            continue;
        }
        if (IsRateLimit(result.Code)) {
            result.Verdict = TLinkVerdict::NotChecked;
            result.Error = "The server asked to be left alone (" + std::to_string(result.Code) + ")";
            return;
        }
        // Only 200 is good: 204 or 206, for example, are reported as errors with their status.
        if (status != 200) {
            result.Error = "HTTP status " + std::to_string(status);
            return;
        }
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
            length = -1;
        result.Verdict = TLinkVerdict::Good;
        result.DocSize = length < 0 ? -1 : static_cast<int64_t>(length);
        // A redirect chain that ends back at the starting link does not count as moved.
        if (redirects > 0 && current != url) {
            result.LocationChanged = true;
            result.NewLocation = current;
        }
        return;
    }
}

void TURLValidator::checkFtp(const std::string& link, TLinkCheck& result) {
    const TLinkParts parts = SplitLink(link);
    Transfer t;
    t.easy = static_cast<CURL*>(m_transport.Easy());
    if (!m_transport.PrepareFtp(RequestUrl(link), m_options, t.errorText)) {
        result.Error = "The request could not be set up";
        return;
    }
    setCheckOptions(t);
    CURL* easy = t.easy;
    // A file gets SIZE, a folder (the path ends with "/") a login and CWD; nothing is downloaded.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    // Without a user in the link the anonymous login is used; with a user but no password, an
    // empty password is sent.
    curl_easy_setopt(easy, CURLOPT_USERNAME, parts.user.empty() ? kAnonymousUser : parts.user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD,
                     parts.password.empty() && parts.user.empty() ? kAnonymousPassword
                                                                  : parts.password.c_str());

    const CURLcode code = static_cast<CURLcode>(perform(t, RequestUrl(link)));
    long reply = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply);
    result.Code = static_cast<int>(reply);
    if (code != CURLE_OK) {
        if (code == CURLE_ABORTED_BY_CALLBACK && AbortRequested()) {
            result.Verdict = TLinkVerdict::NotChecked;
            result.Aborted = true;
        } else {
            result.Error = t.errorText[0] ? std::string(t.errorText) : curl_easy_strerror(code);
        }
        return;
    }
    const bool folder = parts.path.empty() || parts.path.back() == '/';
    curl_off_t size = -1;
    if (!folder &&
        (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) != CURLE_OK || size < 0)) {
        result.Error = "The server did not tell the file's size";
        return;
    }
    result.Verdict = TLinkVerdict::Good;
    result.DocSize = folder ? 0 : static_cast<int64_t>(size);
}

// Empty for unparsable links and for schemes other than http, https and ftp.
std::string LinkHost(const std::string& link) {
    const TLinkParts parts = SplitLink(link);
    if (!parts.ok || (parts.scheme != "http" && parts.scheme != "https" && parts.scheme != "ftp"))
        return {};
    return parts.host;
}
