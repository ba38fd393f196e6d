#pragma once
// "New file search" and the local search run on the main window: the status bar in its progress
// mode with the folder being searched, the records appearing as they are found, Cancel and Esc.

#include <QObject>
#include <QPointer>
#include <string>
#include <vector>

class TLocalSearchRun;
class TMainForm;
class TSessionNode;

class TLocalSearchCommands : public QObject {
    Q_OBJECT
public:
    explicit TLocalSearchCommands(TMainForm* form);

    // Searches the drives into the run's folder; returns when the run is over.
    void Run(TSessionNode* folder, const std::vector<std::string>& drives);
    // The run going on, if any (tests stop it from here).
    TLocalSearchRun* CurrentRun() const { return m_run; }

private:
    TMainForm* m_form;
    TLocalSearchRun* m_run = nullptr;
};

// Connects "New file search" and the search commands' local run on a main window.
TLocalSearchCommands* InstallLocalSearch(TMainForm* form);
