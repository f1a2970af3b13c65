#pragma once
// The names of the program's own working folders and files: the fresh folder
// a replacement fills beside a store or device folder, the earlier folder it
// sets aside where the file system cannot exchange two folders in one rename,
// the new "Device.Info" that travels inside a fresh store folder, the
// unpacked received archive, the folders of an extraction, the temporary
// file of a small file's save or of a store's new file, and the folder of a
// settings file's working copy. Whoever makes one takes its name from here,
// and the clean-up of an interrupted run (common/Leftovers.h) recognises
// exactly these names: hidden, a prefix followed by six random letters or
// digits. A visible name is always the user's.

#include <QString>

// The six random characters that end every working name.
QString RandomWorkingSuffix();
constexpr qsizetype WorkingSuffixLength = 6;

// ".<target>.reading-": the fresh folder of a replacement of Target.
QString ReadingFolderPrefix(const QString& TargetName);
// ".received-": a received archive unpacked in the storage folder.
QString ReceivedFolderPrefix();
// ".unzip-": an extraction; ".unzip-old-": the files it replaces, waiting
// until the last one is in place (never a leftover to remove: after a kill it
// may hold the only copy of a replaced file).
QString UnzipFolderPrefix();
QString UnzipOldFolderPrefix();
// ".<target>.aside-": the earlier folder Target, set aside while the fresh
// folder of the same random characters takes its place (never a leftover to
// remove: after a kill it may hold the only copy of the earlier folder; the
// next run puts it back or, once the fresh folder is in place, removes it).
QString AsideFolderPrefix(const QString& TargetName);
// ".<file>.saving-": the temporary file of a small file's save, and a store's
// new file until it takes its name, where the file system has no unnamed files.
QString SavingFilePrefix(const QString& FileName);
// ".Device.Info.pending": the new "Device.Info" inside a fresh store folder;
// once the store is in place, it takes the place of the device folder's
// "Device.Info" (the next run finishes this when a kill came between).
QString PendingDeviceInfoName();
// ".Device.Info.adding": the note of a read that adds to a device's store in
// place, in the device folder while the store may hold more than its
// "Device.Info" tells (common/AddingNote.h).
QString AddingNoteName();
// ".<file>.settings-": the folder of a settings file's working copy, beside it.
QString SettingsFolderPrefix(const QString& FileName);
// ".placed-": the mark a fresh folder carries while it takes the place of a
// folder set aside (".<target>.aside-" of the same random characters): a
// folder in place holding it is known to be the new one, so the set-aside
// one may go.
QString PlacedMarkPrefix();
// ".save-batch-": the notes, in the per-user folder, of the folders where a
// running batch of saves may leave working files after a kill.
QString SaveBatchNotesPrefix();

// Whether Name is one of the working folders above (".unzip-old-" and
// ".<target>.aside-" aside).
bool IsWorkingFolderName(const QString& Name);
// Whether Name is a set-aside folder; TargetName and Suffix (when given) get
// the folder's own name and the six random characters.
bool IsAsideFolderName(const QString& Name, QString* TargetName = nullptr, QString* Suffix = nullptr);
// Whether Name is the temporary file of a small file's save.
bool IsWorkingFileName(const QString& Name);

// Whether Name is the mark of a folder put in place; Suffix (when given) gets
// its six random characters.
bool IsPlacedMarkName(const QString& Name, QString* Suffix = nullptr);
// Whether Name is the notes file of a batch of saves.
bool IsSaveBatchNotesName(const QString& Name);

// Whether Name, in any letter case, is any of the names above: one that only
// the program gives its own working folders and files. What comes from
// outside (an archive, a copied folder) never brings one in.
bool IsWorkingName(const QString& Name);

// Whether Name is the temporary file of a save of FileName:
// SavingFilePrefix(FileName) followed by six random characters.
bool IsSavingFileOf(const QString& Name, const QString& FileName);
