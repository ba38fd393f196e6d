// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The log keeps the web search's lines in English; the log line of the status bar and the log
// window show them in the interface language. A line the search did not write stays as it is.

#include <QString>

// `message` (a log line's text after its date and time) in the interface language.
QString SearchLogMessage(const QString& message);
// A log line as the log hands it on ("date time: message", with or without the kind letter in
// front), its message translated.
QString SearchLogLine(const QString& line);
