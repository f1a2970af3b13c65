#pragma once
// Opening a file from outside for reading: only a regular file (or a link to
// one) is opened. A pipe, a socket, a device or a folder is refused at once,
// before a byte is read; the path is opened without waiting, so a pipe with
// no writer cannot hold the program up, and what was opened is looked at, not
// the path, so nothing can be put in its place meanwhile.

#include "common/UnitText.h"

#include <QString>

class QFile;

extern TUnitText rstrFileIsFolder;        // reason: the name is a folder
extern TUnitText rstrFileIsNotRegular;    // reason: a device, a pipe or a socket
extern TUnitText rstrSettingsFileNotUsed; // %s file, %s reason
extern TUnitText rstrFileNotRead;         // %s file, %s reason

// Opens File (its name set) read-only when it is a regular file; false with
// the reason in the system's words otherwise (File stays closed).
bool OpenRegularFile(QFile& File, QString& Reason);

// OpenRegularFile for a reader whose caller has no message of its own for a
// file not read (a checksum of a file): a file refused is told in the program
// log (rstrFileNotRead), naming it with the reason.
bool OpenRegularFileTellingTheLog(QFile& File);

// Whether Name is a regular file (or a link to one), looked at without
// opening it: a check of a whole list of files before any of them is read.
// False with the reason in the system's words otherwise, also when Name does
// not exist or cannot be looked at. The file is still opened with
// OpenRegularFile when it is read.
bool IsRegularFile(const QString& Name, QString& Reason);

// Whether Name can serve as a settings file: anything but an existing pipe,
// socket, device or folder (a link to one included); a name that does not
// exist yet, or cannot be looked at, is left to the settings reader as
// before. Reason tells why not.
bool IsUsableSettingsFile(const QString& Name, QString& Reason);

// IsUsableSettingsFile for a reader that carries on without the file (its
// values stay the defaults, nothing is written): a file refused is told in
// the program log (rstrSettingsFileNotUsed).
bool UseSettingsFile(const QString& Name);
