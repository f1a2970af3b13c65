#pragma once
// The recoveries the program runs over a device folder on its own, one row
// each: at its start, over the whole storage folder, and at the opening of
// the device folder (common/Leftovers.h). Header-only.

#include "common/Leftovers.h"

#include <QString>
#include <QStringList>

inline const QStringList FolderRecoveries{"program start", "opening the device folder"};

// Runs the recovery Row names over the device folder Device of the storage
// folder Storage.
inline void RunFolderRecovery(const QString& Row, const QString& Storage, const QString& Device)
{
    if (Row == "program start")
        RecoverStorageFolder(Storage);
    else
        RecoverDeviceFolder(Device);
}
