// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every window of the program besides the main window, each made once with empty contents: the
// list that the translators' window texts and the accessibility check both walk, so that a new
// window is added in one place.

#include <memory>
#include <string>
#include <vector>

class QWidget;

class TProgramWindows {
public:
    // `userDataPath`: the data folder the editors and the search dialog read.
    explicit TProgramWindows(const std::string& userDataPath);
    ~TProgramWindows();
    TProgramWindows(const TProgramWindows&) = delete;
    TProgramWindows& operator=(const TProgramWindows&) = delete;

    // The windows in a fixed order, each named by its object name.
    const std::vector<QWidget*>& All() const { return m_all; }

private:
    struct TWindows;
    std::unique_ptr<TWindows> m_windows;
    std::vector<QWidget*> m_all;
};
