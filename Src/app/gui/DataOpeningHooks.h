#pragma once
// Installs the main window's data commands (opening stored, dumped and
// received data, save, print, send by e-mail) as the handlers every new main
// window starts with.

#include <QString>

void InstallDataOpening();

// Opens a software cash register file into a protected-memory viewer of the
// one main window (also for the file named on the command line).
void OpenVirtualECRDataFile(const QString& fileName, bool raiseOnError);
