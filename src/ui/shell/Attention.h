// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Telling the user that a long operation (a search, a link validation, a file search, an
// import) has ended while they work in another window: a desktop notification, or the tray
// icon's message where the desktop has no notification service, and the window's urgency
// hint. Nothing happens while a window of the program is active or when the user turned it
// off.

#include <QString>

class QDBusConnection;
class TMainForm;

enum class TAttentionSent { Nothing, Notification, TrayMessage };

// The bus notifications go to: the session bus unless set (tests use a bus of their own).
void SetAttentionBus(const QDBusConnection& bus);

// Called where an operation ends, with the line that tells how it ended.
TAttentionSent CallAttention(TMainForm* form, const QString& text);
