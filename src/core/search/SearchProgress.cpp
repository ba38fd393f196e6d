// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/SearchProgress.h"

#include <algorithm>
#include <cstdint>

#include "core/search/ThreadUnit.h"
#include "core/shell/finder_utils.h"

TProgressLogLine PanelEngineInfo(TProgressPanelState& p, const std::string& url,
                                 const std::string& description) {
    p.Name = url;
    p.Count = 0;
    p.StatusError = false;
    p.BarPosition = 0;
    p.EngineLabel = description;
    p.StatusText = "Engine initialization...";
    return {'G', "Loading info for [" + url + "] " + description};
}

TProgressLogLine PanelStartDownload(TProgressPanelState& p, int64_t length) {
    p.Count = 0;
    p.StatusError = false;
    p.BarPosition = 0;
    // An unknown length (negative) still gives the bar a range of 10000 so that progress can move.
    // FormatSize takes an int32, so longer lengths are clamped to INT32_MAX before they are
    // formatted.
    p.BarMax = length < 0 ? 10000 : length;
    const std::string size = length < 0
                                 ? std::string("unknown size")
                                 : FormatSize(static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX)));
    p.StatusText = "Start downloading results page (" + size + ")";
    return {'G', p.Name + " : " + p.StatusText};
}

TProgressLogLine PanelProgress(TProgressPanelState& p, int64_t bytes) {
    // The bar stops at BarMax: with the 10000 used for an unknown size, 50000 bytes read leave it
    // at 10000. The returned line has Kind 0, so writeLog writes nothing for progress steps.
    p.BarPosition = std::min(p.BarMax, p.BarPosition + bytes);
    auto size = [](int64_t n) { return FormatSize(static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX))); };
    p.StatusText = "Downloading: " + size(p.BarPosition) + " of " + size(p.BarMax) + " done ";
    return {};
}

std::string ResultsFoundText(int count) {
    return std::to_string(count) + (count == 1 ? " result was found" : " results were found");
}

// The bar fills, and the count is kept so that PanelCompleted can repeat it later, as in
// "Completed. 3 results were found".
TProgressLogLine PanelResults(TProgressPanelState& p, int count) {
    p.BarPosition = p.BarMax;
    p.Count = count;
    p.StatusText = ResultsFoundText(count);
    return {'I', p.Name + ":" + p.StatusText};
}

TProgressLogLine PanelCompleted(TProgressPanelState& p) {
    p.BarPosition = p.BarMax;
    p.StatusText = "Completed. " + ResultsFoundText(p.Count);
    return {'S', p.Name + " : download completed"};
}

TProgressLogLine PanelStatus(TProgressPanelState& p, const std::string& text) {
    // The thread's closing notice goes to the log only: the panel keeps how its last engine
    // ended (its results, or the reason it failed).
    if (text != kMsgThreadClosed)
        p.StatusText = text;
    return {'I', p.Name + ":" + text};
}

// An error fills the bar and turns the status red. PanelCancelled clears that flag, so a stopped
// engine does not look failed.
TProgressLogLine PanelError(TProgressPanelState& p, const std::string& text) {
    p.BarPosition = p.BarMax;
    p.StatusError = true;
    p.StatusText = text;
    return {'E', p.Name + " : " + text};
}

TProgressLogLine PanelCancelled(TProgressPanelState& p) {
    p.StatusError = false;
    p.StatusText = "Cancelled";
    return {'I', p.Name + " : cancelled"};
}
