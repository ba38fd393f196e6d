// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One panel of the progress window (TfrmProgress): the engine its search thread works on, a
// progress bar and a one-line status, drawn from the run's panel state.

#include <QFrame>

#include "core/search/SearchProgress.h"

class QLabel;
class QProgressBar;

class TfrmProgress : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 352;
    static constexpr int kHeight = 57;

    explicit TfrmProgress(QWidget* parent = nullptr);

    // Shows what the run's state of this panel holds.
    void ShowState(const TProgressPanelState& state);

    QLabel* lblEngineName() const { return m_lblEngineName; }
    QProgressBar* Progress() const { return m_progress; }
    QLabel* stLog() const { return m_stLog; }
    bool StatusIsError() const { return m_error; }

private:
    QLabel* m_lblEngineName;
    QProgressBar* m_progress;
    QLabel* m_stLog;
    bool m_error = false;
};
