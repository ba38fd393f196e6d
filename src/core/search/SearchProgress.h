// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one progress panel shows for its search thread, and the log line each notification writes.
// The desktop's panel draws this state; the run keeps one per thread.

#include <cstdint>
#include <string>

struct TProgressPanelState {
    std::string Name; // the engine's main URL: the name in log lines
    std::string EngineLabel = "Loading engine information ...";
    std::string StatusText = "Loading, please wait  ...";
    bool StatusError = false; // the status is shown in red
    int64_t BarMax = 10;      // the window sets it to ResultsPerEngine
    int64_t BarPosition = 0;
    int Count = 0; // the last result count
};

// A log line to write: kind letter ('I', 'E', 'G', 'S'; 0 for none) and message.
struct TProgressLogLine {
    char Kind = 0;
    std::string Text;
};

// "1 result was found", "3 results were found": the English words the windows translate.
std::string ResultsFoundText(int count);

TProgressLogLine PanelEngineInfo(TProgressPanelState& p, const std::string& url,
                                 const std::string& description);
TProgressLogLine PanelStartDownload(TProgressPanelState& p, int64_t length);
TProgressLogLine PanelProgress(TProgressPanelState& p, int64_t bytes);
TProgressLogLine PanelResults(TProgressPanelState& p, int count);
TProgressLogLine PanelCompleted(TProgressPanelState& p);
TProgressLogLine PanelStatus(TProgressPanelState& p, const std::string& text);
TProgressLogLine PanelError(TProgressPanelState& p, const std::string& text);
// The run's stop ended the engine: "Cancelled", not shown as an error.
TProgressLogLine PanelCancelled(TProgressPanelState& p);
