#pragma once
// Program entry of the desktop application: the interface language chosen before any
// window exists, the log's life, the main window and the message loop.

#include <QString>
#include <string>

struct TProgramArguments {
    QString DataDir; // --data-dir DIR
    QString File;    // a session (.vns) or a package (.vnp)
    bool Help = false;
    bool Version = false;
    QString WindowTextsFile; // --write-window-texts FILE: the windows' native texts, for translators
    QString Error;           // wrong usage
};

TProgramArguments ParseProgramArguments(const QStringList& arguments);

// Selects the interface language from the stored "Language" value (an index into the
// available languages); anything missing, unreadable or out of range gives English.
void SelectStartupLanguage(const QString& settingsPath);

// Writes every window text of the program's windows, by section and property, as a
// language file holds them (the starting point of a translation).
bool WriteWindowTexts(const QString& path, const std::string& userDataPath);

// Runs the program; returns the exit code.
int RunQuestrel(int argc, char** argv);
