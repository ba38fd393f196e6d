// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shell/ConnectionPresets.h"

void ApplyPresentDayConnection(TFinderOpts& opts) {
    // Only these four options change; every other option keeps its current value.
    opts.MaxConnects = 8;
    opts.TimeOutTime = 20;
    opts.MaxResults = 500;
    opts.UserAgent = kPresentDayUserAgent;
}

void ApplyClassicConnection(TFinderOpts& opts) {
    // A default-constructed options object supplies the classic values.
    const TFinderOpts defaults;
    opts.MaxConnects = defaults.MaxConnects;
    opts.TimeOutTime = defaults.TimeOutTime;
    opts.MaxResults = defaults.MaxResults;
    opts.UserAgent = defaults.UserAgent;
}
