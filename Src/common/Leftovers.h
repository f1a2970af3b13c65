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

#include <functional>

// Whether the new "Device.Info" in PendingFile, found in a store folder of
// DeviceFolder, may take the place of DeviceFolder's own: it describes the
// device that folder holds. The device information installs it from above
// (common knows no device); until one is installed, nothing is published.
using TPendingDeviceInfoCheck = std::function<bool(const QString& PendingFile, const QString& DeviceFolder)>;
// Installs the check; returns the previous one.
TPendingDeviceInfoCheck SetPendingDeviceInfoCheck(TPendingDeviceInfoCheck Check);

// Finishes or undoes the replacements a kill interrupted in Folder: a folder
// set aside (".<name>.aside-XXXXXX") is removed when the folder in place is
// known to be the new one (it holds the mark ".placed-XXXXXX" of the same
// random characters, which then goes as well), goes back to its name when
// nothing took its place or an empty folder did, and otherwise stays beside
// the folder in place (neither is taken for the other); a new "Device.Info"
// that came with a store folder now in place (the store holds
// ".Device.Info.pending") takes the place of Folder's "Device.Info" when the
// installed check accepts it, and stays where it is otherwise. A set-aside
// folder of a replacement still going on (its fresh folder locked) is left
// alone. Failures are passed over: what is left stays recoverable by the next
// run.
void RecoverInterruptedReplacements(const QString& Folder);

// RecoverInterruptedReplacements, SettleAddingNote (common/AddingNote.h) and
// RemoveLeftovers for Folder and, when
// Folder is a device folder (it holds "Device.Info"), first for the folder
// above it and then for its stores: the working files of saves (a store's
// new file written under a working name, a replacing save) found in each
// visible folder in it and in each visible folder in one of those go. What a
// replacement beside a store of Folder does before it starts, and what
// opening a device folder does before anything of it is read.
void RecoverDeviceFolder(const QString& Folder);

// RecoverInterruptedReplacements, SettleAddingNote and RemoveLeftovers for
// the storage folder and each device folder in it (the program's start): a
// walk of two levels, no reading of stores; only the store folders of a file
// system without unnamed files, where a store's new files are written under
// working names, are looked through for working files of saves, as
// RecoverDeviceFolder does.
void RecoverStorageFolder(const QString& StorageFolder);

// Removes the leftovers found directly in Folder. Failures to remove are
// passed over: a leftover that stays is only space taken.
void RemoveLeftovers(const QString& Folder);

// Moves StoreFolder's ".Device.Info.pending", if any, into DeviceFolder as its
// "Device.Info" (the spelling already there, any letter case) and syncs both
// folders. 0 when done or there was none, else the system's error number.
// The commit that wrote it calls this; the recovery asks the installed check
// first.
int PublishPendingDeviceInfo(const QString& StoreFolder, const QString& DeviceFolder);
