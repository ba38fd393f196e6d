// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TMyThread: queries engines one after another on its own thread. It takes engine files from
// its run, sends each engine's query, parses the result page and hands every accepted result to
// the run, reporting what it does through its notification hooks.

#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/engines/DataFormats.h"
#include "core/search/HttpClient.h"
#include "core/session/Records.h"
#include "core/shell/finderOptsUnit.h"

enum class TEmptyPage;

// The fixed messages of a search thread.
inline constexpr const char* kMsgEngineNotFound = "Engine file not found or corrupted.";
inline constexpr const char* kMsgUnableToConnect = "Unable to connect!";
inline constexpr const char* kMsgConnectionTimeout = "Connection timeout!";
inline constexpr const char* kMsgGeneralTimeout = "General timeout!";
inline constexpr const char* kMsgCancelled = "Cancelled";
inline constexpr const char* kMsgConnecting = "Connecting..";
inline constexpr const char* kMsgAnalyzerStarted = "Analyzer started..";
inline constexpr const char* kMsgThreadClosed = "HTTP thread closed.";
inline constexpr const char* kKeywordsMacro = "<%SEARCHKEYWORDS%>";
inline constexpr const char* kAcceptList = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";

// The keywords as they go into an engine's query: EncodeKeywords, and with OR logic every "+"
// of the encoded text as "%20".
std::string EncodeQueryKeywords(const std::string& keywords, bool orLogic);

// The request an engine's query makes: GET of Script, or POST of Params to Script, with the
// macro replaced; a blank left in the URL goes out as "+". Proxy, user agent and deadlines come
// from the settings (connect phase TimeOutTime seconds, transfer phase TimeOutTime + 360).
THttpRequest BuildEngineRequest(const TEngine& engine, const std::string& keywords,
                                const TFinderOpts& settings);

// Everything a page request takes from the settings: the transport's set-up (TransportOptionsFrom)
// and the transfer phase's deadline, TimeOutTime + 360 seconds.
void ApplyRequestSettings(THttpRequest& request, const TFinderOpts& settings);

// "Failed : 404 Not Found"
std::string FailedMessage(int statusCode, const std::string& reasonPhrase);

// "No answer within 15 s": the server took the connection and sent nothing before the deadline.
std::string NoAnswerMessage(int seconds);

// QThread priority of the setting Priority (0 idle .. 6 time-critical).
QThread::Priority ThreadPriorityFromSetting(int priority);
// The nice value a search thread takes for the `Priority` setting (never below the program's).
int NiceFromSetting(int priority);

// What a search thread asks of its run; answered on the run's thread while the thread waits.
class TSearchRunLink {
public:
    virtual ~TSearchRunLink() = default;
    // The thread finished the engine of queue position `job`. False: `path` and `job` now name
    // the next engine; true: the queue is empty and the thread ends.
    virtual bool NextEngine(int threadIndex, std::string& path, int& job) = 0;
    enum class TAddResult { Added, Stopped, LimitReached };
    // Adds the record under the run's folder (under the search lock), unless the run was
    // stopped or its result limit is reached.
    virtual TAddResult AddRecord(int threadIndex, int job, TEntryRec record) = 0;
    // The run result counter, read under the search lock.
    virtual int RunResultCount() = 0;
};

class TMyThread : public QThread {
    Q_OBJECT
public:
    // `settings` is copied: a run's settings do not change while it goes on.
    TMyThread(TSearchRunLink& run, const TFinderOpts& settings, QObject* parent = nullptr);
    ~TMyThread() override;

    // Set by the run before start, then by NextEngine after each engine.
    std::string EnginePath;
    int Job = 0; // the engine's position in the run's queue
    std::string Keywords;
    int ThreadIndex = 0;
    // Results added for the current engine (thread side).
    int ResultCount = 0;
    // A file of certificate authorities to trust besides the system's (tests use their own CA).
    std::string CaFile;
    // The date records get: the day the thread was created (read here, on the creating thread).
    double Today = 0;

    // Notification hooks, called on this thread; the run hands them on to its own thread in order.
    std::function<void(const std::string& url, const std::string& description)> OnEngineInfo;
    std::function<void(const std::string& text)> OnStatus;
    std::function<void(const std::string& text)> OnError;
    std::function<void(int64_t length)> OnStartDownload;
    std::function<void(int64_t bytes)> OnProgress;
    std::function<void(int count)> OnResults;
    std::function<void()> OnCompleted;
    // The status code of the engine's answer, before its page is read (an engine that answers
    // 429 or 403 rests).
    std::function<void(int statusCode)> OnAnswerStatus;
    // The run's stop ended the engine's request before its end: not a failure of the engine.
    std::function<void()> OnCancelled;
    // Called last on this thread, after "HTTP thread closed.": the run may free the thread now.
    std::function<void()> OnLoopEnded;

    // The job the hooks being called now report on (changes only between engines).
    int CurrentJob() const { return m_currentJob; }

    // Any thread: ends the loop at its next step and aborts the request in progress.
    void RequestTermination();
    bool TerminationRequested() const { return m_terminate.load(std::memory_order_acquire); }

protected:
    void run() override;

private:
    enum class TStep { NextEngine, Leave };
    TStep QueryEngine();
    // `contentType`: the answer's Content-Type header, whose charset goes before the page's own.
    void Analyze(const std::string& page, const std::string& contentType = {},
                 const std::string& pageAddress = {});
    bool FinishEngine(); // NextEngine; true when the thread ends

    void engineInfo(const std::string& url, const std::string& description);
    void status(const std::string& text);
    void error(const std::string& text);
    // Ends an engine whose page gave no result, saying why.
    void emptyPage(TEmptyPage kind);

    TSearchRunLink& m_run;
    TFinderOpts m_settings;
    std::vector<std::string> m_extraTrackers; // the settings' ExtraTrackers, read once
    TEngine m_engine;
    THttpClient m_http;
    std::atomic<bool> m_terminate{false};
    int m_currentJob = 0;
};
