#pragma once
// Clean-up of what an interrupted run (a kill, a power cut) left in a storage
// or device folder: the program's own working folders and files, recognised
// by their hidden names alone (common/WorkingNames.h). A link of such a name
// is removed itself, never followed; a working folder still locked by a live
// run (common/WorkingFolder.h) is left alone; anything else stays, whatever
// its name: a visible name is the user's.
//
// Before the clean-up, a replacement that a kill interrupted midway is
// finished or undone, so that a folder holds its earlier contents or the new
// ones whole (common/FolderReplacement.h).

#include <QString>

// Finishes or undoes the replacements a kill interrupted in Folder: a folder
// set aside (".<name>.aside-XXXXXX") goes back to its name when nothing took
// its place, and is removed when the new folder is in place; a new
// "Device.Info" that came with a store folder now in place (the store holds
// ".Device.Info.pending") takes the place of Folder's "Device.Info". A
// set-aside folder of a replacement still going on (its fresh folder locked)
// is left alone. Failures are passed over: what is left stays recoverable by
// the next run.
void RecoverInterruptedReplacements(const QString& Folder);

// RecoverInterruptedReplacements for the storage folder and each device
// folder in it (the program's start): a walk of two levels, no reading of
// stores.
void RecoverStorageFolder(const QString& StorageFolder);

// Removes the leftovers found directly in Folder. Failures to remove are
// passed over: a leftover that stays is only space taken.
void RemoveLeftovers(const QString& Folder);

// Moves StoreFolder's ".Device.Info.pending", if any, into DeviceFolder as its
// "Device.Info" (the spelling already there, any letter case) and syncs both
// folders. 0 when done or there was none, else the system's error number.
int PublishPendingDeviceInfo(const QString& StoreFolder, const QString& DeviceFolder);
