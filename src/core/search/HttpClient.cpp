// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <string_view>

namespace {
using Clock = std::chrono::steady_clock;

// "HTTP/1.1 404 Not Found" -> code and reason phrase.
// The value of a header line named `name` (lower case), without the blanks around it.
bool HeaderValue(const std::string& line, std::string_view name, std::string& value) {
    // The line must be longer than the name and hold ":" right after it, so no blanks may sit
    // between them. For "Content-Type: text/html" and the name "content-type" (12 characters),
    // line[12] is the colon.
    if (line.size() <= name.size() || line[name.size()] != ':')
        return false;
    // Only the line's side is lowered, so `name` must be passed in lower case.
    for (size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i])
            return false;
    // Leading blanks are only spaces and tabs, but the trailing trim uses isspace, which also
    // drops the CR LF ending each header line: "Content-Type:  text/html\r\n" yields "text/html".
    size_t begin = name.size() + 1, end = line.size();
    while (begin < end && (line[begin] == ' ' || line[begin] == '\t'))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(line[end - 1])))
        --end;
    value = line.substr(begin, end - begin);
    return true;
}

bool ParseStatusLine(const std::string& line, int& code, std::string& reason) {
    // Only a line starting with "HTTP/" counts, and exactly three digits must follow the first
    // space: "HTTP/1.1 404 Not Found\r\n" gives 404 and "Not Found", and "HTTP/2 200\r\n" gives
    // 200 with an empty reason. Each redirect hop's status line passes through here.
    if (line.compare(0, 5, "HTTP/") != 0)
        return false;
    const size_t sp = line.find(' ');
    if (sp == std::string::npos)
        return false;
    size_t pos = sp + 1;
    int value = 0;
    int digits = 0;
    // The three-digit cap keeps `value` at most 999, so it cannot overflow.
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9' && digits < 3) {
        value = value * 10 + (line[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits != 3)
        return false;
    while (pos < line.size() && line[pos] == ' ')
        ++pos;
    size_t end = line.size();
    // The trim drops the line's CR LF and trailing spaces from the reason phrase.
    while (end > pos && (line[end - 1] == '\r' || line[end - 1] == '\n' || line[end - 1] == ' '))
        --end;
    code = value;
    reason = line.substr(pos, end - pos);
    return true;
}

bool HoldsLineBreak(const std::string& value) {
    return value.find_first_of("\r\n") != std::string::npos;
}

constexpr int64_t kMegabyte = 1024 * 1024;
} // namespace

// Exact multiples of a megabyte print in MB, and anything else prints in bytes: 5242880 gives "5
// MB", 1000000 gives "1000000 bytes", and 0 or a negative value also prints in bytes.
std::string SizeLimitText(int64_t bytes) {
    if (bytes > 0 && bytes % kMegabyte == 0)
        return std::to_string(bytes / kMegabyte) + " MB";
    return std::to_string(bytes) + " bytes";
}

// Per-call state lives on Perform's stack and is reached through the user pointer that the three
// libcurl callbacks receive.
struct THttpClient::Transfer {
    enum class End { None, Deadline, Abort, TooSlow };

    THttpClient* client = nullptr;
    THttpResult* result = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    // Stays true until the first header or body byte. Until then `deadline` is the connect
    // deadline, and afterwards it is the transfer deadline.
    bool inConnectPhase = true;
    bool bodyStarted = false;
    bool statusSeen = false;
    bool tooLarge = false;
    bool encoded = false; // the body comes compressed: its announced length is not the page's
    std::chrono::milliseconds transferTimeout{0};
    Clock::time_point deadline;
    End end = End::None;
    int64_t maxBodyBytes = 0;
    // The speed check: bytes received since the start of the current window.
    int64_t minSpeedBytes = 0;
    std::chrono::milliseconds minSpeedTime{0};
    Clock::time_point windowStart;
    int64_t windowBytes = 0;

    // Runs on the first byte only: it restarts the clock for the transfer timeout and opens the
    // first speed window. Later calls return at once.
    void firstData() {
        if (!inConnectPhase)
            return;
        inConnectPhase = false;
        result->DataArrived = true;
        windowStart = Clock::now();
        deadline = windowStart + transferTimeout;
    }

    // The speed check runs only once data flows and only when both the byte count and the window
    // length are positive.
    bool speedChecked() const { return !inConnectPhase && minSpeedBytes > 0 && minSpeedTime.count() > 0; }
    Clock::time_point nextSpeedCheck() const { return windowStart + minSpeedTime; }

    // A window that ends with fewer bytes than the minimum speed asks for ends the transfer.
    bool tooSlow(Clock::time_point now) {
        if (!speedChecked() || now < nextSpeedCheck())
            return false;
        // With minSpeedBytes 1000 and minSpeedTime 5000 ms, a window needs 1000 * 5000 / 1000 =
        // 5000 bytes. Header bytes count too, since headerCallback adds to windowBytes.
        const int64_t wanted = minSpeedBytes * minSpeedTime.count() / 1000;
        if (windowBytes < wanted)
            return true;
        // The window was fast enough, so a fresh one starts now with its count at zero.
        windowStart = now;
        windowBytes = 0;
        return false;
    }

    // True when the transfer must end now.
    bool overLimit() {
        // Once set, the end is kept: every later call returns true, and the first reason found
        // wins.
        if (end != End::None)
            return true;
        const Clock::time_point now = Clock::now();
        // When several reasons hold at once, an abort request beats the deadline, which beats
        // slowness.
        if (client->AbortRequested())
            end = End::Abort;
        else if (now >= deadline)
            end = End::Deadline;
        else if (tooSlow(now))
            end = End::TooSlow;
        return end != End::None;
    }

    // How long the poll may wait before a deadline or the speed check is due.
    int pollWaitMs() const {
        // The wait lasts until the earlier of the deadline and the next speed check. The +1 ms
        // wakes the poll just after that point, and the clamp turns a time already past into 1 ms
        // rather than zero or a negative value.
        Clock::time_point until = deadline;
        if (speedChecked())
            until = std::min(until, nextSpeedCheck());
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count() + 1;
        return static_cast<int>(std::clamp<int64_t>(ms, 1, INT_MAX));
    }
};

THttpClient::THttpClient() = default;
THttpClient::~THttpClient() = default;

void THttpClient::Abort() {
    m_transport.Abort();
}

// libcurl calls this once per header line, status lines included. Returning the full count keeps
// the transfer going.
size_t THttpClient::headerCallback(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    t->firstData();
    t->windowBytes += static_cast<int64_t>(bytes);
    int code = 0;
    std::string reason;
    const std::string line(data, bytes);
    // A status line starts a new answer, so the content type and encoding seen for an earlier
    // redirect hop are reset.
    if (ParseStatusLine(line, code, reason)) {
        t->result->StatusCode = code;
        t->result->ReasonPhrase = reason;
        t->result->ContentType.clear(); // a new answer: a redirect's header is not the page's
        t->encoded = false;
        t->statusSeen = true;
    } else if (std::string value; HeaderValue(line, "content-type", value)) {
        t->result->ContentType = std::move(value);
    } else if (HeaderValue(line, "content-encoding", value)) {
        // An empty value or "identity" counts as unencoded; any other value marks the body
        // compressed.
        t->encoded = !value.empty() && value != "identity";
    }
    return bytes;
}

size_t THttpClient::writeCallback(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    t->firstData();
    if (bytes == 0)
        return 0;
    t->windowBytes += static_cast<int64_t>(bytes);
    // The limit is checked before appending, and 0 or less means no limit. With a limit of 1000,
    // 900 bytes held and a 200-byte chunk, 1100 > 1000 stops the transfer with 900 bytes kept,
    // which Perform then discards.
    if (t->maxBodyBytes > 0 && static_cast<int64_t>(t->result->Body.size() + bytes) > t->maxBodyBytes) {
        t->tooLarge = true;
        return 0; // libcurl ends the transfer with a write error
    }
    // The first chunk reports the announced length, or -1 when it is unknown or the body is
    // compressed. Only later chunks go to OnProgress, each with its own size.
    if (!t->bodyStarted) {
        t->bodyStarted = true;
        curl_off_t announced = -1;
        if (t->encoded || curl_easy_getinfo(static_cast<CURL*>(t->client->m_transport.Easy()),
                                            CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK)
            announced = -1;
        if (t->client->OnStartDownload)
            t->client->OnStartDownload(announced < 0 ? -1 : static_cast<int64_t>(announced));
    } else if (t->client->OnProgress) {
        t->client->OnProgress(static_cast<int64_t>(bytes));
    }
    t->result->Body.append(data, bytes);
    return bytes;
}

// A nonzero return makes libcurl abort the transfer; this is how the limits reach a transfer that
// is blocked inside libcurl.
int THttpClient::transferCallback(void* user, int64_t, int64_t, int64_t, int64_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->overLimit() ? 1 : 0;
}

// Because `ok &&` short-circuits, no option is set after the first failed one. Headers added to
// t.headers are left for the caller to free even on failure.
bool THttpClient::applyOptions(const THttpRequest& request, Transfer& t) {
    if (!m_transport.PrepareHttp(request.Url, request, t.errorText))
        return false;
    CURL* easy = static_cast<CURL*>(m_transport.Easy());
    bool ok = true;
    auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
    };
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 10L);

    // libcurl keeps a pointer to this list, so it must live until the run ends; Perform frees it
    // after Run.
    t.headers = curl_slist_append(t.headers, "Pragma: no-cache");
    t.headers = curl_slist_append(t.headers, kAcceptHeader);
    // CURLOPT_POSTFIELDS does not copy the data, so request.Body must stay unchanged until Perform
    // returns.
    if (request.Post) {
        t.headers = curl_slist_append(t.headers, "Content-Type: application/x-www-form-urlencoded");
        t.headers = curl_slist_append(t.headers, "Expect:"); // no 100-continue round trip
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
        set(CURLOPT_POSTFIELDS, request.Body.c_str());
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    set(CURLOPT_HTTPHEADER, t.headers);

    set(CURLOPT_HEADERFUNCTION, &THttpClient::headerCallback);
    set(CURLOPT_HEADERDATA, &t);
    set(CURLOPT_WRITEFUNCTION, &THttpClient::writeCallback);
    set(CURLOPT_WRITEDATA, &t);
    set(CURLOPT_XFERINFOFUNCTION, &THttpClient::transferCallback);
    set(CURLOPT_XFERINFODATA, &t);
    set(CURLOPT_NOPROGRESS, 0L);
    return ok;
}

// Checks run in order: transport ready, abort already requested, line breaks in header values,
// then options. After the run, the result is classified.
THttpResult THttpClient::Perform(const THttpRequest& request) {
    THttpResult result;
    if (!m_transport.Ready()) {
        result.ReasonPhrase = "The network library could not be initialised";
        return result;
    }
    Transfer t;
    t.client = this;
    t.result = &result;
    t.transferTimeout = request.TransferTimeout;
    // Until data arrives, the connect timeout bounds the wait; firstData replaces the deadline.
    t.deadline = Clock::now() + request.ConnectTimeout;
    t.maxBodyBytes = request.MaxBodyBytes;
    t.minSpeedBytes = request.MinSpeedBytes;
    t.minSpeedTime = request.MinSpeedTime;
    // An abort requested before the start is reported as an aborted connect phase without touching
    // the network.
    if (AbortRequested()) {
        result.Outcome = THttpOutcome::ConnectPhaseEnded;
        result.Aborted = true;
        return result;
    }
    // A line break would end the header early and let the rest pass as headers of its own.
    if (HoldsLineBreak(request.Url) || HoldsLineBreak(request.UserAgent) ||
        HoldsLineBreak(request.ProxyHost) || HoldsLineBreak(request.ProxyUserName)) {
        result.Failure = THttpFailure::BadRequest;
        result.Error = "Request refused: a line break in the address or a header value";
        result.ReasonPhrase = result.Error;
        return result;
    }
    // The headers built before the failure still need freeing.
    if (!applyOptions(request, t)) {
        curl_slist_free_all(t.headers);
        result.ReasonPhrase = "The request could not be set up";
        return result;
    }

    CURL* easy = static_cast<CURL*>(m_transport.Easy());
    const THttpTransport::TRunEnd end =
        m_transport.Run([&t] { return t.overLimit(); }, [&t] { return t.pollWaitMs(); });
    const bool finished = end.Finished;
    const auto code = static_cast<CURLcode>(end.Code);
    curl_off_t connectTime = 0;
    // The connection counts as made if data arrived or libcurl measured a nonzero connect time.
    result.Connected =
        result.DataArrived ||
        (curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime) == CURLE_OK && connectTime > 0);
    curl_slist_free_all(t.headers);

    // Classification order: too slow first, then abort or deadline (split by phase), then success,
    // and anything else is a failure.
    if (t.end == Transfer::End::TooSlow) {
        result.Outcome = THttpOutcome::Failed;
        result.Failure = THttpFailure::TooSlow;
        result.Error = "Transfer too slow";
    } else if (t.end != Transfer::End::None) {
        result.Aborted = t.end == Transfer::End::Abort;
        result.Outcome =
            t.inConnectPhase ? THttpOutcome::ConnectPhaseEnded : THttpOutcome::TransferPhaseEnded;
    } else if (finished && code == CURLE_OK) {
        // After redirects are followed, this status is that of the last answer, which overrides
        // the one the header callback stored.
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        result.StatusCode = static_cast<int>(status);
        char* effective = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            result.EffectiveUrl = effective;
        result.Outcome = THttpOutcome::Completed;
    } else {
        result.Outcome = THttpOutcome::Failed;
        // The limit may be hit in writeCallback or by libcurl itself; either way the partial body
        // is dropped and its memory released.
        if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            result.Failure = THttpFailure::TooLarge;
            result.Error = "Page larger than " + SizeLimitText(request.MaxBodyBytes);
            result.Body.clear();
            result.Body.shrink_to_fit();
        } else {
            result.Failure = THttpFailure::Network;
            // Non-empty error-buffer text is preferred over the generic message for the code.
            result.Error = t.errorText[0] ? std::string(t.errorText) : curl_easy_strerror(code);
            // libcurl refuses answer headers past its cap as if memory had run out, and says no more.
            if (code == CURLE_OUT_OF_MEMORY && result.DataArrived && !t.bodyStarted)
                result.Error =
                    "Answer headers larger than " + std::to_string(CURL_MAX_HTTP_HEADER / 1024) + " KB";
        }
        // Without any status line, the reason phrase carries the error so that code showing the
        // status still shows why it failed.
        if (!t.statusSeen) {
            result.StatusCode = 0;
            result.ReasonPhrase = result.Error;
        }
    }
    return result;
}
