#pragma once
// Clean-up of what an interrupted run (a kill, a power cut) left in a storage
// or device folder: the program's own working folders and files, recognised
// by their names alone (common/WorkingNames.h). A link of such a name is
// removed itself, never followed; a working folder still locked by a live
// run (common/WorkingFolder.h) is left alone; anything else stays, whatever
// its name.

#include <QString>

// Removes the leftovers found directly in Folder. InDeviceFolder: Folder is a
// device folder, where a save of "Device.Info" leaves its own temporary
// file. Failures to remove are passed over: a leftover that stays is only
// space taken.
void RemoveLeftovers(const QString& Folder, bool InDeviceFolder);
