// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two connection set-ups offered at first start and on the Connection page: present-day
// (all engines of a category at once, a short connect time-out, many results, a current browser
// name) and the program's classic one (the defaults of the settings object).

#include "core/shell/finderOptsUnit.h"

inline constexpr const char* kPresentDayUserAgent =
    "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0";

void ApplyPresentDayConnection(TFinderOpts& opts);
void ApplyClassicConnection(TFinderOpts& opts);
