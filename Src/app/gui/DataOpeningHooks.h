#pragma once
// Installs the main window's data commands (opening stored, dumped and
// received data, save, print, send by e-mail) as the handlers every new main
// window starts with.

#include <QString>

// Also installs the opening of a software cash register file for the file
// named on the command line.
void InstallDataOpening();
