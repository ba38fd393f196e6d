// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliSettings.h"

const TFinderOpts& CliSettings() {
    // Loaded on the first call only, by a static initializer; every later call returns the same
    // object.
    static const TFinderOpts opts = [] {
        TFinderOpts o;
        o.Load();
        return o;
    }();
    return opts;
}

std::string CliDataFileKey() {
    return CliSettings().DataFileKey;
}
