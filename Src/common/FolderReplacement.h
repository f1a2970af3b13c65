#pragma once
// A fresh folder beside a store folder that a read fills, put in the store
// folder's place only when the read is complete. Until then the store folder
// stays exactly as it was; a replacement left uncommitted (an error, a cancel,
// a lost line) removes its fresh folder. The folder put in place has the mode
// of the one it replaces (a new one: the mode a plain mkdir gives).
//
// The commit syncs every file and folder of the fresh folder, then exchanges
// the two folders in one rename, then syncs the folder holding them. Where
// the file system refuses to exchange (exFAT, NTFS, SMB, NFS: EINVAL, ENOSYS,
// EOPNOTSUPP), it marks the fresh folder as this replacement's, sets the
// earlier folder aside under a working name, renames the fresh one into place
// and only then removes the earlier one and the mark: a kill at any step
// leaves the earlier folder or the new one, and the next replacement beside
// it (common/Leftovers.h) puts a set-aside folder back unless the marked new
// folder took its place.
//
// Before the fresh folder is made, what an interrupted run left beside the
// target is finished or undone, and its working folders and files are
// removed (common/Leftovers.h); beside a store folder of a device folder (the
// folder holds "Device.Info"), also in the folder above it.

#include "common/Exception.h"

#include <QString>
#include <functional>
#include <memory>

class TWorkingFolder;

ORM_DECLARE_EXCEPTION(EFolderReplacementError, Exception);

class TFolderReplacement {
public:
    // Target: the store folder (with or without a trailing "/"); its parent
    // must exist. CopyContents: the fresh folder starts as a copy of the
    // target's contents (a read that adds to what is stored).
    TFolderReplacement(const QString& Target, bool CopyContents);
    ~TFolderReplacement();
    TFolderReplacement(const TFolderReplacement&) = delete;
    TFolderReplacement& operator=(const TFolderReplacement&) = delete;

    // The fresh folder, with a trailing "/".
    const QString& Folder() const { return FFresh; }
    // Puts the fresh folder in the target's place and removes the old
    // contents. Published, when given, runs once the new folder is in place
    // and on the disk, before the old contents go.
    void Commit(const std::function<void()>& Published = {});

    // For tests: the renames that exchange two folders or refuse to replace
    // one fail with Error, as on a file system that refuses them (0: they go
    // to the system again).
    static void RefuseFlaggedRenamesForTests(int Error);

private:
    // Where the earlier folder is set aside while the fresh one takes its
    // place: ".<target>.aside-" and the fresh folder's random characters.
    QString AsidePath() const;
    // The mark the fresh folder carries into the target's place when the
    // earlier folder is set aside (common/WorkingNames.h), as it lies there.
    QString MarkPath() const;
    // The plain renames for a file system that refuses the exchange.
    void PlaceBySettingAside(const QByteArray& Fresh, const QByteArray& Target);

    QString FTarget; // without a trailing "/"
    QString FFresh;
    std::unique_ptr<TWorkingFolder> FWork;
};
