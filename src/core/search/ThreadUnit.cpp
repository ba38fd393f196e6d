// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/ThreadUnit.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

#include "core/engines/CategoryLibrary.h"
#include "core/search/BotCheck.h"
#include "core/search/PageCharset.h"
#include "core/search/ResultParser.h"
#include "core/search/SerpScore.h"
#include "core/search/TrackerParams.h"
#include "core/shell/DateUtil.h"
#include "core/shell/finder_utils.h"

std::string EncodeQueryKeywords(const std::string& keywords, bool orLogic) {
    std::string encoded = EncodeKeywords(keywords);
    if (orLogic)
        ReplaceAll(encoded, "+", "%20");
    return encoded;
}

THttpRequest BuildEngineRequest(const TEngine& engine, const std::string& keywords,
                                const TFinderOpts& settings) {
    THttpRequest request;
    const std::string encoded = EncodeQueryKeywords(keywords, settings.OrEnabled);
    request.Url = engine.Script;
    if (engine.Post) {
        request.Post = true;
        request.Body = engine.Params;
        ReplaceAll(request.Body, kKeywordsMacro, encoded);
    } else {
        ReplaceAll(request.Url, kKeywordsMacro, encoded);
    }
    ReplaceAll(request.Url, " ", "+");
    ApplyRequestSettings(request, settings);
    return request;
}

void ApplyRequestSettings(THttpRequest& request, const TFinderOpts& settings) {
    static_cast<TTransportOptions&>(request) = TransportOptionsFrom(settings);
    request.TransferTimeout = request.ConnectTimeout + std::chrono::seconds(360);
}

std::string FailedMessage(int statusCode, const std::string& reasonPhrase) {
    return "Failed : " + std::to_string(statusCode) + " " + reasonPhrase;
}

std::string NoAnswerMessage(int seconds) {
    return "No answer within " + std::to_string(seconds) + " s";
}

QThread::Priority ThreadPriorityFromSetting(int priority) {
    switch (priority) {
    case 0:
        return QThread::IdlePriority;
    case 1:
        return QThread::LowestPriority;
    case 2:
        return QThread::LowPriority;
    case 3:
        return QThread::NormalPriority;
    case 4:
        return QThread::HighPriority;
    case 5:
        return QThread::HighestPriority;
    case 6:
        return QThread::TimeCriticalPriority;
    default:
        return QThread::LowestPriority;
    }
}

int NiceFromSetting(int priority) {
    // The preferences' list: lowest, lower (the default), normal, and three that ask for more
    // than normal, which an unprivileged program cannot have: those stay at normal.
    static constexpr int kNice[] = {19, 10, 0, 0, 0, 0};
    return kNice[std::clamp(priority, 0, 5)];
}

TMyThread::TMyThread(TSearchRunLink& run, const TFinderOpts& settings, QObject* parent)
    : QThread(parent), Today(TodayDayNumber()), m_run(run), m_settings(settings),
      m_extraTrackers(ParseTrackerList(settings.ExtraTrackers)) {
    m_http.OnStartDownload = [this](int64_t length) {
        if (OnStartDownload)
            OnStartDownload(length);
    };
    m_http.OnProgress = [this](int64_t bytes) {
        if (OnProgress)
            OnProgress(bytes);
    };
}

TMyThread::~TMyThread() {
    RequestTermination();
    wait();
}

void TMyThread::RequestTermination() {
    m_terminate.store(true, std::memory_order_release);
    m_http.Abort();
}

void TMyThread::engineInfo(const std::string& url, const std::string& description) {
    if (OnEngineInfo)
        OnEngineInfo(url, description);
}

void TMyThread::status(const std::string& text) {
    if (OnStatus)
        OnStatus(text);
}

void TMyThread::emptyPage(TEmptyPage kind) {
    // An engine that found nothing answered well: its word is a status, the others are failures.
    if (kind == TEmptyPage::NoResults)
        status(kNoResultsMessage);
    else
        error(EmptyPageMessage(kind));
}

void TMyThread::error(const std::string& text) {
    if (OnError)
        OnError(text);
}

void TMyThread::run() {
    // Thread priorities mean little to the Linux scheduler; the nice value of this thread does.
    const id_t self = static_cast<id_t>(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, self);
    if (errno == 0 && NiceFromSetting(m_settings.Priority) > current)
        setpriority(PRIO_PROCESS, self, NiceFromSetting(m_settings.Priority));
    while (!TerminationRequested()) {
        m_currentJob = Job;
        ResultCount = 0;
        if (QueryEngine() == TStep::Leave)
            break;
    }
    status(kMsgThreadClosed);
    if (OnLoopEnded)
        OnLoopEnded();
}

bool TMyThread::FinishEngine() {
    return m_run.NextEngine(ThreadIndex, EnginePath, Job);
}

TMyThread::TStep TMyThread::QueryEngine() {
    const auto next = [this] { return FinishEngine() ? TStep::Leave : TStep::NextEngine; };

    m_engine = TEngine{};
    if (!QFileInfo(QString::fromStdString(EnginePath)).isFile() ||
        !LoadEngineFile(EnginePath, m_engine, m_settings.DataFileKey)) {
        error(kMsgEngineNotFound);
        return next();
    }
    engineInfo(m_engine.MainURL, m_engine.SearchInfo);

    THttpRequest request = BuildEngineRequest(m_engine, Keywords, m_settings);
    request.CaFile = CaFile;
    status(kMsgConnecting);
    const THttpResult answer = m_http.Perform(request);

    // A deadline or a stop ends the engine before the status check; the run hears of the
    // engine's end first, then the panel of the reason.
    if (answer.Outcome == THttpOutcome::ConnectPhaseEnded ||
        answer.Outcome == THttpOutcome::TransferPhaseEnded) {
        const TStep step = next();
        if (answer.Aborted) {
            if (OnCancelled)
                OnCancelled();
        } else if (answer.Outcome == THttpOutcome::TransferPhaseEnded) {
            error(kMsgGeneralTimeout);
        } else if (answer.DataArrived) {
            error(kMsgConnectionTimeout);
        } else if (answer.Connected) {
            error(NoAnswerMessage(m_settings.TimeOutTime));
        } else {
            error(kMsgUnableToConnect);
        }
        return step;
    }
    if (TerminationRequested())
        return TStep::Leave;

    if (answer.Outcome != THttpOutcome::Completed) {
        // The transfer's own failure says more than the last status line seen on the way.
        error(answer.Failure == THttpFailure::Network ? "Failed : " + answer.Error : answer.Error);
        return next();
    }
    if (OnAnswerStatus)
        OnAnswerStatus(answer.StatusCode);
    if (answer.StatusCode != 200) {
        // Challenge pages often come with 403 or 429: say what they are.
        error(LooksLikeBotCheck(answer.Body) ? std::string(kBotCheckMessage)
                                             : FailedMessage(answer.StatusCode, answer.ReasonPhrase));
        return next();
    }
    if (TerminationRequested())
        return TStep::Leave;
    Analyze(answer.Body, answer.ContentType, answer.EffectiveUrl);
    if (TerminationRequested())
        return TStep::Leave;
    return next();
}

void TMyThread::Analyze(const std::string& bytes, const std::string& contentType,
                        const std::string& pageAddress) {
    status(kMsgAnalyzerStarted);
    try {
        const std::string page = AnswerPageText(bytes, contentType);
        // The engine's rules, or the page's structure where they no longer fit the page.
        const TPageReading reading = ReadResultPage(m_engine, Keywords, page, pageAddress);
        if (reading.Results.empty()) {
            if (const TEmptyPage kind = ClassifyEmptyPage(page); kind != TEmptyPage::Unknown) {
                emptyPage(kind);
                return;
            }
        }
        for (const TParsedResult& result : reading.Results) {
            if (TerminationRequested())
                break;
            // The run's limit is checked where the record is added, which also tells the run
            // that this engine was cut short by it.
            if (ResultCount + 1 > m_settings.ResultsPerEngine)
                break;
            if (m_engine.ResultsPerPage == 0)
                return; // only a damaged file holds 0: no score can be given, the engine just ends

            TEntryRec record;
            record.Title = result.Title;
            record.Link =
                m_settings.RemoveTrackers ? RemoveTrackers(result.Link, m_extraTrackers) : result.Link;
            record.Source = m_engine.MainURL;
            record.Description = result.Description;
            record.Date = Today;
            // The engine's first result scores 100, each later one a page's share less.
            record.Score = std::max(0, 100 - (100 / m_engine.ResultsPerPage) * ResultCount);
            record.Status = lsNew;
            record.DocSize = 0;

            const auto added = m_run.AddRecord(ThreadIndex, m_currentJob, std::move(record));
            if (added == TSearchRunLink::TAddResult::Stopped) {
                RequestTermination();
                break;
            }
            if (added == TSearchRunLink::TAddResult::LimitReached)
                break;
            ++ResultCount;
        }
        if (OnResults)
            OnResults(ResultCount);
        if (ResultCount < m_settings.ResultsPerEngine && OnCompleted)
            OnCompleted();
        if (reading.ByStructure)
            status(kLayoutChangedMessage);
    } catch (const std::exception&) {
        // A page that breaks the analysis ends the engine; the run goes on.
    }
}
