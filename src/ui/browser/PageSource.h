// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The HTML source of the page a browser shows, as plain text in a window of its own: for
// finding a search form's fields or a result's markup by eye.

class IWebView;
class QWidget;

// Opens the source window of the page `view` shows (the document as it stands now) over `parent`.
void ShowPageSource(IWebView* view, QWidget* parent);
