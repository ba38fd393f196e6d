// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "New file search" and the local search run on the main window: the status bar in its progress
// mode with the folder being searched, the records appearing as they are found, Cancel and Esc.

#include <QObject>
#include <string>
#include <vector>

class TLocalSearchRun;
class TMainForm;
class TSearchCommands;
class TSessionNode;

class TLocalSearchCommands : public QObject {
    Q_OBJECT
public:
    // Connects "New file search" (the application hands the search commands' local run to Run).
    TLocalSearchCommands(TMainForm* form, TSearchCommands* search);

    // Searches the drives into the run's folder; returns when the run is over.
    void Run(TSessionNode* folder, const std::vector<std::string>& drives);

private:
    TMainForm* m_form;
    TSearchCommands* m_search;
};
