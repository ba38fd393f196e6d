// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Progress.h"

#include <iostream>
#include <unistd.h>

#include "cli/CliCommon.h"

namespace {
// Unforced redraws come at most ten times a second.
constexpr std::chrono::milliseconds kRedrawInterval(100);
}

// The terminal check is made once, at construction. When standard error is not a terminal, Show,
// Clear and Note do nothing.
TProgressLine::TProgressLine() : m_terminal(::isatty(STDERR_FILENO) == 1) {}

TProgressLine::~TProgressLine() {
    Clear();
}

void TProgressLine::Show(const std::string& text, bool force) {
    if (!m_terminal)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The first draw always goes through, forced or not, because m_drawn is still false.
    if (!force && m_drawn && now - m_lastDrawn < kRedrawInterval)
        return;
    m_lastDrawn = now;
    m_drawn = true;
    // Folder names come from the disk and keywords from the user: shown escaped.
    std::cerr << "\r\033[K" << ShownText(text) << std::flush;
}

void TProgressLine::Clear() {
    if (!m_terminal || !m_drawn)
        return;
    // \r goes back to the start of the line and ESC[K erases to its end.
    std::cerr << "\r\033[K" << std::flush;
    m_drawn = false;
}

void TProgressLine::Note(const std::string& text) {
    if (!m_terminal)
        return;
    // The progress line is cleared first so the note gets a line of its own. The next Show then
    // draws again at once, since m_drawn is false.
    Clear();
    std::cerr << ShownText(text) << "\n" << std::flush;
}
