// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Feedback mails: a prepared message to the program's maker, opened in the user's mail
// program.

#include <QString>

class QWidget;

enum class TFeedbackKind { BugReport, InfoRequest, Suggestions };

// The operating system's name and version, as the mails report it.
QString OperatingSystemDescription();

// The "mailto:" link of a feedback mail with the given (translated) subject.
QString FeedbackMailLink(TFeedbackKind kind, const QString& subject);

// The prepared message as plain text to copy: address, subject and body.
QString FeedbackMailText(TFeedbackKind kind, const QString& subject);

// Hands the prepared mail to the desktop's mail program. Without one (or when it cannot be
// started) a box beside `parent` shows the address and the message, with a button that copies
// them. True when a mail program took the mail.
bool SendFeedbackMail(TFeedbackKind kind, const QString& subject, QWidget* parent);
