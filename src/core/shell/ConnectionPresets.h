// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two connection set-ups offered at first start and on the Connection page: present-day
// (all engines of a category at once, a short connect time-out, many results) and the program's
// classic one (the defaults of the settings object). Both send the present-day browser name.

#include "core/shell/finderOptsUnit.h"

void ApplyPresentDayConnection(TFinderOpts& opts);
void ApplyClassicConnection(TFinderOpts& opts);
