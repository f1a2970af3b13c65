#pragma once
// The one rule on the folder that a device's data go into: the folder its
// unique number names in the storage folder. Every reader that stores a
// device's data (from the device, a received zip, a card, a software cash
// register file, a chip dump or a chosen storage folder) asks it through
// TDeviceInfo before anything is created, written or replaced there.
//
// The storage folder may be the shared data folder, which also holds the
// program's own folders; a name from outside must never make one of them, or
// any folder of the user's, a device folder. The folder may receive the data
// when it lies directly in the storage folder (links resolved) and is not one
// of the program's own folders (any letter case), and it is absent, empty, or
// a device folder: it holds "Device.Info", "FMData" or "PMData" (any letter
// case). The working folders and files an interrupted run leaves
// (common/WorkingNames.h) count as nothing.
//
// Nothing is written or deleted through a link: in a device folder,
// "Device.Info" must be a regular file and "FMData" and "PMData" folders that
// hold, at any depth, only regular files and folders, none of them a link
// (all names in any letter case). Anything else is refused, naming it.

#include <QString>

// Why the folder may not receive a device's data, in the system's words
// (a reason to follow "folder X:"); empty when it may. Changes nothing.
QString DeviceFolderRefusal(const QString& DeviceFolder, const QString& StorageFolder);

// Whether the new "Device.Info" in PendingFile, which a store folder of
// DeviceFolder holds to take the place of the folder's own once the store is
// in place, describes the device of that folder, as the reader that wrote it
// made sure: DeviceFolder is not one of the program's own folders, the file
// is a readable "Device.Info" whose unique number has the form devices report
// and names DeviceFolder, and where DeviceFolder's present "Device.Info" (any
// letter case) names a unique number or a NIP, the new one names the same.
// Changes nothing. The recovery of an interrupted commit asks it
// (common/Leftovers.h); it is installed there as this unit starts.
bool IsPendingDeviceInfoOfFolder(const QString& PendingFile, const QString& DeviceFolder);
