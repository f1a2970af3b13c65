#pragma once
// A fresh folder beside a store folder that a read fills, put in the store
// folder's place in one rename only when the read is complete. Until then the
// store folder stays exactly as it was; a replacement left uncommitted (an
// error, a cancel, a lost line) removes its fresh folder.

#include "common/Exception.h"

#include <QString>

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
    bool FCommitted = false;
};
