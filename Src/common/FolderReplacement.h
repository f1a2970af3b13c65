#pragma once
// A fresh folder beside a store folder that a read fills, put in the store
// folder's place in one rename only when the read is complete. Until then the
// store folder stays exactly as it was; a replacement left uncommitted (an
// error, a cancel, a lost line) removes its fresh folder. The folder put in
// place has the mode of the one it replaces (a new one: the mode a plain
// mkdir gives). Before the fresh folder is made, the working folders and
// files an interrupted run left beside the target are removed
// (common/Leftovers.h); beside a store folder of a device folder (the folder
// holds "Device.Info"), also those in the folder above it.

#include "common/Exception.h"

#include <QString>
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
    // Puts the fresh folder in the target's place (exchanging the two in one
    // rename when the target exists) and removes the old contents.
    void Commit();

private:
    QString FTarget; // without a trailing "/"
    QString FFresh;
    std::unique_ptr<TWorkingFolder> FWork;
};
