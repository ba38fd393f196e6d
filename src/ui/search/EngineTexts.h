// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts a search run produces in English (panel statuses, engine messages, end-of-run lines)
// in the interface language. The run and the log keep English; the windows show these.

#include <QDateTime>
#include <QString>
#include <string>
#include <vector>

#include "core/search/SearchRun.h"

struct TKnownEngineText {
    int number;          // its interface text
    const char* english; // as the run writes it; %s and %d stand for the parts that vary, "|"
                         // separates the plural forms of a counting text
};
// Every English text of a run that the windows translate.
const std::vector<TKnownEngineText>& KnownEngineTexts();

// `english` in the interface language when it is a known text (its varying parts translated too
// when they are known texts themselves), else unchanged.
QString EngineText(const std::string& english);

// "ok", "error", "blocked", "cancelled" in the interface language.
QString EngineStatusText(TEngineReport::TState state);

// The line the status bar and the log show when a run is over: how many results, and how many
// engines failed or that the run was cancelled.
QString RunFinishLine(const TSearchOutcome& outcome);
// The message of a run where no engine succeeded: each engine with its reason.
QString AllEnginesFailedText(const std::vector<TEngineReport>& reports);

class TEngineRest;
class TEngineHealth;
// How an engine stands after earlier runs: resting after a block, or failing in most recent runs.
enum class TEngineStanding { Normal, Resting, Failing };
// The engine's standing at `now`, and in `text` how the windows say it (empty when Normal).
TEngineStanding EngineStanding(const std::string& engine, const TEngineRest& rest,
                               const TEngineHealth& health, const QDateTime& now, QString* text = nullptr);
