#pragma once
// Joins the update check to the main window: its command "Sprawdź dostępność
// aktualizacji" checks and tells also when the program is current; the window
// creation starts the silent check, except for the unattended read.

#include <QStringList>

// Before the main window is created; `arguments` are the program's arguments
// without its own name.
void InstallUpdateCheck(const QStringList& arguments);
