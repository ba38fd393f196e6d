#pragma once
// Puts the session into a main window: the views, the session commands, the export and
// the browser tabs, with the window's hooks and commands connected to them.

class TMainForm;

void InstallSessionWindow(TMainForm* form);
