// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Feedback mails: a prepared message to the program's maker, opened in the user's mail
// program.

#include <QString>

enum class TFeedbackKind { BugReport, InfoRequest, Suggestions };

// The operating system's name and version, as the mails report it.
QString OperatingSystemDescription();

// The "mailto:" link of a feedback mail with the given (translated) subject.
QString FeedbackMailLink(TFeedbackKind kind, const QString& subject);

// Asks the desktop to open the link; any failure is ignored.
void SendFeedbackMail(TFeedbackKind kind, const QString& subject);
