// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The progress line of a long command: on standard error, and only when it is a terminal, so
// that standard output stays clean for pipes and a redirected standard error stays quiet.

#include <chrono>
#include <string>

class TProgressLine {
public:
    TProgressLine();
    ~TProgressLine();
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    bool Shown() const { return m_terminal; }
    // Replaces the line; `force` draws it at once, else at most a few times a second, so that a
    // run over many files spends its time on the files.
    void Show(const std::string& text, bool force = false);
    // Takes the line away (before output that goes to the same terminal, and at the end).
    void Clear();
    // A line of its own that stays, for people watching the run.
    void Note(const std::string& text);

private:
    bool m_terminal;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_lastDrawn;
};
