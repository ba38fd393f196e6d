// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text and links that come from strangers (pages, servers, files) before they reach a record,
// a terminal, the log or a link someone may click.

#include <string>
#include <string_view>

// Removes NUL and the other C0 control characters (and DEL), so that a record holds what a
// session file can keep and what a view shows. Tab and line breaks become blanks.
std::string StripControlChars(std::string_view text);

// Makes control characters visible as "\xHH" (C0, DEL) or "\u00HH" (C1 in UTF-8), so that
// nothing a server sent can move the cursor, retitle a terminal or split a log line.
// Tab is kept; line breaks are kept only when `keepLineBreaks` is set.
std::string EscapeControlChars(std::string_view text, bool keepLineBreaks = false);

// True for links that may become records or be opened: http, https and ftp addresses (letter
// case ignored), judged by the scheme the link starts with as it stands, not by what it mentions.
bool IsWebLink(std::string_view link);

// The scheme of a link in lower case ("javascript", "file"), or "" when it has none.
std::string LinkScheme(std::string_view link);
