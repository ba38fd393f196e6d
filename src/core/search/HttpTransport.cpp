// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/HttpTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "core/shell/finderOptsUnit.h"

namespace {
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int PortFromSetting(const std::string& text) {
    int port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size() || port <= 0 || port > 65535)
        return 80;
    return port;
}

// libcurl's own connect limit comes a little after the caller's deadline, which decides: it only
// stands in should the caller's check not come.
constexpr int64_t kConnectBackstopMs = 5000;

// The whole set-up of a request; `ftp` false for http and https.
bool Prepare(CURL* easy, const std::string& url, const TTransportOptions& options,
             const std::string& envCaFile, char* errorText, bool ftp) {
    curl_easy_reset(easy);
    bool ok = true;
    auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ERRORBUFFER, errorText);
    set(CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(std::min<int64_t>(options.ConnectTimeout.count() + kConnectBackstopMs, LONG_MAX)));
    if (ftp) {
        set(CURLOPT_PROTOCOLS_STR, "ftp");
        set(CURLOPT_PROXY, "");
        set(CURLOPT_NOPROXY, "*");
        return ok;
    }

    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_USERAGENT, options.UserAgent.c_str());
    // Every encoding libcurl can decode; the body arrives decoded, so size caps apply to the page.
    if (options.AcceptCompressed)
        set(CURLOPT_ACCEPT_ENCODING, "");
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string& caFile = options.CaFile.empty() ? envCaFile : options.CaFile;
    if (!caFile.empty())
        set(CURLOPT_CAINFO, caFile.c_str());
    // An announced length over the cap ends the transfer before the body; the caller's write
    // callback holds the cap for bodies without one, and for compressed ones.
    if (options.MaxBodyBytes > 0)
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.MaxBodyBytes));

    // Without a proxy of the settings, CURLOPT_PROXY stays unset after the reset: libcurl then
    // reads http_proxy, https_proxy and no_proxy from the environment.
    if (!options.ProxyHost.empty()) {
        set(CURLOPT_PROXY, options.ProxyHost.c_str());
        set(CURLOPT_NOPROXY, "");
        set(CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        set(CURLOPT_PROXYPORT, static_cast<long>(options.ProxyPort));
        if (!options.ProxyUserName.empty()) {
            set(CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
            set(CURLOPT_PROXYUSERNAME, options.ProxyUserName.c_str());
            set(CURLOPT_PROXYPASSWORD, options.ProxyPassword.c_str());
        }
    }
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    return ok;
}
} // namespace

TTransportOptions TransportOptionsFrom(const TFinderOpts& settings) {
    TTransportOptions o;
    o.UserAgent = settings.UserAgent;
    if (settings.UseProxy && !settings.Proxy.empty()) {
        o.ProxyHost = settings.Proxy;
        o.ProxyPort = PortFromSetting(settings.ProxyPort);
        if (settings.UseAuthorization) {
            o.ProxyUserName = settings.ProxyUserName;
            o.ProxyPassword = settings.ProxyPassword;
        }
    }
    o.ConnectTimeout = std::chrono::seconds(std::max<int64_t>(0, settings.TimeOutTime));
    o.MaxBodyBytes = static_cast<int64_t>(std::max(1, settings.MaxPageSizeMB)) * 1024 * 1024;
    o.MinSpeedBytes = std::max(0, settings.MinTransferSpeed);
    o.MinSpeedTime = std::chrono::seconds(std::max(1, settings.MinTransferSpeedTime));
    return o;
}

THttpTransport::THttpTransport() {
    GlobalInit();
    m_easy = curl_easy_init();
    m_multi = curl_multi_init();
    if (const char* env = std::getenv("SSL_CERT_FILE"))
        m_envCaFile = env;
}

THttpTransport::~THttpTransport() {
    if (m_multi)
        curl_multi_cleanup(static_cast<CURLM*>(m_multi));
    if (m_easy)
        curl_easy_cleanup(static_cast<CURL*>(m_easy));
}

void THttpTransport::Abort() {
    m_abort.store(true, std::memory_order_release);
    if (m_multi)
        curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

bool THttpTransport::PrepareHttp(const std::string& url, const TTransportOptions& options, char* errorText) {
    return Prepare(static_cast<CURL*>(m_easy), url, options, m_envCaFile, errorText, false);
}

bool THttpTransport::PrepareFtp(const std::string& url, const TTransportOptions& options, char* errorText) {
    return Prepare(static_cast<CURL*>(m_easy), url, options, m_envCaFile, errorText, true);
}

THttpTransport::TRunEnd THttpTransport::Run(const std::function<bool()>& mustEnd,
                                            const std::function<int()>& waitMs) {
    CURL* easy = static_cast<CURL*>(m_easy);
    CURLM* multi = static_cast<CURLM*>(m_multi);
    TRunEnd end;
    end.Code = CURLE_OK;
    curl_multi_add_handle(multi, easy);
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            end.Code = CURLE_FAILED_INIT;
            end.Finished = true;
            break;
        }
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                end.Code = msg->data.result;
                end.Finished = true;
            }
        }
        if (end.Finished || running == 0)
            break;
        // libcurl calls the transfer callback in the states that wait; this check covers a state
        // that would not, so that neither a deadline nor an abort can be missed.
        if (mustEnd()) {
            end.Code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Wakes on socket activity, libcurl's own timers, Abort() or the caller's next deadline.
        curl_multi_poll(multi, nullptr, 0, std::clamp(waitMs(), 1, INT_MAX), nullptr);
    }
    curl_multi_remove_handle(multi, easy);
    return end;
}
