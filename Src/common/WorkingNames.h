#pragma once
// The names of the program's own working folders and files: the fresh folder
// a replacement fills beside a store or device folder, the unpacked received
// archive, the folders of an extraction, the temporary file of a small
// file's save and the folder of a settings file's working copy. Whoever makes
// one takes its name from here, and the clean-up of an interrupted run
// (common/Leftovers.h) recognises exactly these names: a prefix followed by
// six random letters or digits.

#include <QString>

// The six random characters that end every working name.
QString RandomWorkingSuffix();

// ".<target>.reading-": the fresh folder of a replacement of Target.
QString ReadingFolderPrefix(const QString& TargetName);
// ".received-": a received archive unpacked in the storage folder.
QString ReceivedFolderPrefix();
// ".unzip-": an extraction; ".unzip-old-": the files it replaces, waiting
// until the last one is in place (never a leftover to remove: after a kill it
// may hold the only copy of a replaced file).
QString UnzipFolderPrefix();
QString UnzipOldFolderPrefix();
// ".<file>.saving-": the temporary file of a small file's save.
QString SavingFilePrefix(const QString& FileName);
// ".<file>.settings-": the folder of a settings file's working copy, beside it.
QString SettingsFolderPrefix(const QString& FileName);
// "Device.Info.": the temporary file an earlier save of "Device.Info" made
// beside it.
QString DeviceInfoSavePrefix();

// Whether Name is one of the working folders above (".unzip-old-" aside).
bool IsWorkingFolderName(const QString& Name);
// Whether Name is one of the working files above; "Device.Info.XXXXXX" only
// InDeviceFolder.
bool IsWorkingFileName(const QString& Name, bool InDeviceFolder);
