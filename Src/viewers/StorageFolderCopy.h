#pragma once
// Opening a storage folder the user chose in a viewer: the folder's data are
// brought into the device's own storage folder (the one its unique number
// names), unless the chosen folder already is that folder.
//
// Folders are compared by their canonical paths: a trailing "/", a symbolic
// link or a ".." naming the same folder is the same folder (letter case is
// not folded). When the folders differ, the device's own folder is replaced
// by a complete copy of the chosen one: the copy is made in a fresh folder
// beside it, which takes its place in one rename only once it is complete,
// so a copy that fails half-way (a read error, a full disk, a cancel) leaves
// the device's folder exactly as it was. Nothing is copied or replaced when
// one folder lies inside the other, or when the unique number cannot name a
// folder, or when the device folder is not one that may receive the data
// (one of the program's own folders, or a folder of other files).
//
// Both viewers follow the same steps (the folder check and the own folder
// differ):
//   TDeviceInfo info;
//   RecoverDeviceFolderOf(folder);
//   TDeviceInfo::Validate...Directory(folder);
//   LoadDeviceInfoOfStorageFolder(info, folder);
//   CopyIntoDeviceStorage(folder, info.Get...StorageFolder(false), info);
//   Show...Viewer(info);

#include "common/Exception.h"
#include "common/UnitText.h"

#include <QString>

class TDeviceInfo;

ORM_DECLARE_EXCEPTION(EStorageFolderCopyError, Exception);

extern TUnitText rstrStorageFoldersNested; // %s chosen folder, %s device's folder

// The folder's absolute path with links and ".." resolved and without a
// trailing "/". For a path that does not exist (yet), the deepest existing
// folder above it is resolved and the rest is appended as written.
QString CanonicalFolderPath(const QString& folder);
// Whether both texts name the same folder.
bool IsSameFolder(const QString& a, const QString& b);
// Whether `inner` lies strictly inside `outer`.
bool IsFolderInside(const QString& inner, const QString& outer);

// Finishes or undoes a replacement that a kill interrupted in the device
// folder holding the storage folder Folder (its parent), as the program's next
// start does (RecoverInterruptedReplacements, common/Leftovers.h), before
// anything of it is read: a store folder set aside while nothing took its
// place comes back, and a new "Device.Info" that came with the store now in
// place takes the place of the earlier one. A folder opened from another disk,
// or after a run was killed without the program being started again, is read
// as the earlier pair or the new one, never a mix. The working folders and
// files a killed run left in the device folder (and in the folder above it)
// go as well (RecoverDeviceFolder).
void RecoverDeviceFolderOf(const QString& Folder);

// Reads "Device.Info" from the parent of a storage folder (the device folder
// that holds it) into Info.
void LoadDeviceInfoOfStorageFolder(TDeviceInfo& Info, const QString& Folder);

// Brings Folder into OwnFolder, the device's own storage folder of that kind
// (derived from Info). The same folder: nothing is done, false. Otherwise the
// device folder is checked (TDeviceInfo::CheckDeviceFolder, naming Folder:
// EInvalidUniqueNumber or EDeviceFolderRefused), folders inside each other
// are refused (EStorageFolderCopyError), OwnFolder is replaced by a copy of
// Folder as described above and Info is saved as "Device.Info" into the
// parent of OwnFolder; true. A copy that fails names the file as it would lie
// in OwnFolder and what became of OwnFolder; links to folders already copied
// are named once the copy is in place (TDialog::ShowWarning).
bool CopyIntoDeviceStorage(const QString& Folder, const QString& OwnFolder, const TDeviceInfo& Info);
