// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "New file search" and the local search run on the main window: the status bar in its progress
// mode with the folder being searched, the records appearing as they are found, Cancel and Esc.

#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/shell/OperationState.h"

class TLocalSearchRun;
class TMainForm;
class TSessionNode;

class TLocalSearchCommands : public QObject {
    Q_OBJECT
public:
    // The application hands the search commands' local run to Run.
    explicit TLocalSearchCommands(TMainForm* form);
    ~TLocalSearchCommands() override;

    // Starts searching the drives for `keywords` into the run's folder; RunEnded follows.
    void Run(TSessionNode* folder, const std::string& keywords, const std::vector<std::string>& drives);
    bool Running() const { return m_run != nullptr; }

signals:
    void RunEnded();

private:
    void runEnded();

    TMainForm* m_form;
    std::unique_ptr<TLocalSearchRun> m_run;
    std::optional<TOperationState::TScope> m_busy;
};
