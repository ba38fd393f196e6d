// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/maintenance/URLValidator.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/shell/finderOptsUnit.h"

namespace {
using Clock = std::chrono::steady_clock;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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

bool IsRateLimit(int code) {
    return code == 429 || code == 503;
}
} // namespace

TValidatorOptions TValidatorOptions::From(const TFinderOpts& settings) {
    TValidatorOptions o;
    o.TimeOut = std::max(1, settings.ValidTimeOutTime);
    if (settings.UseProxy && !settings.Proxy.empty()) {
        o.ProxyHost = settings.Proxy;
        o.ProxyPort = std::clamp(std::atoi(settings.ProxyPort.c_str()), 1, 65535);
        if (settings.UseAuthorization) {
            o.ProxyUserName = settings.ProxyUserName;
            o.ProxyPassword = settings.ProxyPassword;
        }
    }
    return o;
}

struct TURLValidator::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    bool stopAtBody = false;    // a GET that only wants the headers of the final answer
    bool stoppedAtBody = false; // ... and got them
    ~Transfer() { curl_slist_free_all(headers); }

    static size_t discard(char*, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        if (!t->stopAtBody)
            return size * count;
        // The body of a redirection ends its request too: its headers are all that is needed.
        t->stoppedAtBody = true;
        return 0;
    }
};

TURLValidator::TURLValidator(TValidatorOptions options) : m_options(std::move(options)) {
    GlobalInit();
    m_easy = curl_easy_init();
    m_multi = curl_multi_init();
    if (const char* env = std::getenv("SSL_CERT_FILE"))
        m_envCaFile = env;
}

TURLValidator::~TURLValidator() {
    if (m_multi)
        curl_multi_cleanup(static_cast<CURLM*>(m_multi));
    if (m_easy)
        curl_easy_cleanup(static_cast<CURL*>(m_easy));
}

void TURLValidator::Abort() {
    m_abort.store(true, std::memory_order_release);
    if (m_multi)
        curl_multi_wakeup(static_cast<CURLM*>(m_multi));
    if (m_gate)
        m_gate->WakeAll();
}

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

void THostGate::Leave(const std::string& host) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_open[host] <= 0)
            m_open.erase(host);
    }
    m_free.notify_all();
}

void THostGate::WakeAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_free.notify_all();
}

TLinkCheck TURLValidator::Check(const std::string& link) {
    TLinkCheck result;
    const int64_t start = NowMs();
    m_deadlineMs = start + static_cast<int64_t>(std::max(1, m_options.TimeOut)) * 1000;
    const TLinkParts parts = SplitLink(link);
    if (AbortRequested()) {
        result.Verdict = TLinkVerdict::NotChecked;
        result.Aborted = true;
    } else if (!m_easy || !m_multi) {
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

void TURLValidator::setCommonOptions(Transfer& t, const std::string& url) {
    CURL* easy = t.easy;
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::discard);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    const int64_t left = std::max<int64_t>(1, m_deadlineMs - NowMs());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::min<int64_t>(left, LONG_MAX)));
}

int TURLValidator::perform(Transfer& t, const std::string& url) {
    // The connection ends with the request: an idle one kept for later would still count
    // against its host while this validator works elsewhere.
    curl_easy_setopt(t.easy, CURLOPT_FORBID_REUSE, 1L);
    const std::string host = LinkHost(url);
    if (m_gate && !m_gate->Enter(host, m_abort, m_deadlineMs))
        return AbortRequested() ? CURLE_ABORTED_BY_CALLBACK : CURLE_OPERATION_TIMEDOUT;
    const int code = performInGate(t);
    if (m_gate)
        m_gate->Leave(host);
    return code;
}

int TURLValidator::performInGate(Transfer& t) {
    CURLM* multi = static_cast<CURLM*>(m_multi);
    curl_multi_add_handle(multi, t.easy);
    CURLcode code = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        bool done = false;
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == t.easy) {
                code = msg->data.result;
                done = true;
            }
        }
        if (done || running == 0)
            break;
        if (AbortRequested()) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        const int64_t left = m_deadlineMs - NowMs();
        if (left <= 0) {
            code = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        // Wakes on socket activity, libcurl's own timers, Abort() or the deadline: no busy wait.
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min<int64_t>(left, INT_MAX)), nullptr);
    }
    curl_multi_remove_handle(multi, t.easy);
    return code;
}

void TURLValidator::checkHttp(const std::string& link, TLinkCheck& result) {
    const std::string url = RequestUrl(link);
    TMethod method = TMethod::Head;
    // Redirections are followed here, one request each, so that each passes the host gate.
    std::string current = url;
    long redirects = 0;
    for (;;) {
        Transfer t;
        t.easy = static_cast<CURL*>(m_easy);
        t.stopAtBody = method == TMethod::GetHeadersOnly;
        setCommonOptions(t, current);
        CURL* easy = t.easy;
        if (method == TMethod::Head)
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        else
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        // An HTTP/1.0 request keeps no connection. Servers that close one without saying so
        // would otherwise make libcurl resend requests on dead connections behind our back, and
        // its few retries are shared by a whole redirect chain: a good link could fail.
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible)");
        t.headers =
            curl_slist_append(t.headers, "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        const std::string& caFile = m_options.CaFile.empty() ? m_envCaFile : m_options.CaFile;
        if (!caFile.empty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXY, m_options.ProxyHost.c_str());
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
        if (!m_options.ProxyHost.empty()) {
            curl_easy_setopt(easy, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
            curl_easy_setopt(easy, CURLOPT_PROXYPORT, static_cast<long>(m_options.ProxyPort));
            if (!m_options.ProxyUserName.empty()) {
                curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
                curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, m_options.ProxyUserName.c_str());
                curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, m_options.ProxyPassword.c_str());
            }
        }

        const CURLcode code = static_cast<CURLcode>(perform(t, current));
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        result.Code = static_cast<int>(status);
        const bool answered = code == CURLE_OK || (t.stoppedAtBody && code == CURLE_WRITE_ERROR);
        if (!answered) {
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
            current = url;
            redirects = 0;
            continue;
        }
        if (IsRateLimit(result.Code)) {
            result.Verdict = TLinkVerdict::NotChecked;
            result.Error = "The server asked to be left alone (" + std::to_string(result.Code) + ")";
            return;
        }
        if (status != 200) {
            result.Error = "HTTP status " + std::to_string(status);
            return;
        }
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
            length = -1;
        result.Verdict = TLinkVerdict::Good;
        result.DocSize = length < 0 ? -1 : static_cast<int64_t>(length);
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
    t.easy = static_cast<CURL*>(m_easy);
    setCommonOptions(t, RequestUrl(link));
    CURL* easy = t.easy;
    // A file gets SIZE, a folder (the path ends with "/") a login and CWD; nothing is downloaded.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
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

std::string LinkHost(const std::string& link) {
    const TLinkParts parts = SplitLink(link);
    if (!parts.ok || (parts.scheme != "http" && parts.scheme != "https" && parts.scheme != "ftp"))
        return {};
    return parts.host;
}
