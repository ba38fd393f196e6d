// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Program entry of the desktop application: the interface language chosen before any
// window exists, the log's life, the main window and the message loop.

#include <QString>
#include <csignal>
#include <memory>
#include <string>

class QSocketNotifier;
class TMainForm;

struct TProgramArguments {
    QString DataDir; // --data-dir DIR
    QString File;    // a session (.vns) or a package (.vnp)
    bool Help = false;
    bool Version = false;
    QString WindowTextsFile; // --write-window-texts FILE: the windows' native texts, for translators
    QString Error;           // wrong usage
};

TProgramArguments ParseProgramArguments(const QStringList& arguments);

// Selects the interface language from the stored "Language" value, the language file's name
// (a number, as earlier versions stored it, is converted once); with none stored, from the
// environment's locale (LC_ALL, LC_MESSAGES, LANG). Anything else gives English.
void SelectStartupLanguage(const QString& settingsPath);

// Writes every window text of the program's windows, by section and property, as a
// language file holds them (the starting point of a translation).
bool WriteWindowTexts(const QString& path, const std::string& userDataPath);

// While it lives, SIGTERM, SIGINT and SIGHUP end the program as the end of the desktop session
// does (TMainForm::EndDesktopSession: nothing is asked, what would be lost is kept for recovery).
// The handler only writes a byte to a socket pair; the window hears it through the event loop.
// The signals' previous handling comes back when it goes.
class TTerminationSignals {
public:
    explicit TTerminationSignals(TMainForm* form);
    ~TTerminationSignals();
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;
    // A signal came (and was acted on) before the main event loop ran.
    bool Received() const { return m_received; }

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_received = false;
    struct sigaction m_previous[3] = {};
    bool m_installed = false;
};

// Runs the program; returns the exit code.
int RunQuestrel(int argc, char** argv);
