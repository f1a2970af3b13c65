#pragma once
// Fixed file and folder names ("Device.Info", "PM.IDX", "PAR.TXT", "DATA", ...)
// are found without regard to case when reading: files copied from another
// system or unpacked from an archive may spell them otherwise.

#include <QString>

// The path of the entry `name` in `folder`: the entry of exactly that spelling
// when there is one, otherwise the first (by name) that differs only in case;
// empty when there is none. `wantFolder` selects folders, otherwise ordinary
// files are looked for.
QString FindEntryNoCase(const QString& folder, const QString& name, bool wantFolder = false);

// The same for an entry of any kind (a file, a folder, a pipe, a device, a
// link, also one to nothing): for a fixed name whose entry is refused, with
// its reason, when it is opened, rather than taken as missing.
QString FindAnyEntryNoCase(const QString& folder, const QString& name);
