#pragma once
// The fresh store folder of a read that puts its data in the place of a
// device's store ("FMData" or "PMData"), and the device's "Device.Info",
// written only with it. Until Commit nothing in the storage folder changes:
// the fresh folder lies beside the store folder when the device folder
// exists; otherwise it is the store folder of a fresh device folder beside
// where the device folder will be, which Commit puts in place with
// "Device.Info" already in it. For a stored device the new "Device.Info"
// travels inside the fresh store folder and takes its place once the store is
// in place, so that after a kill at any instant the device folder holds the
// earlier store with the earlier "Device.Info" or the new with the new (the
// next replacement finishes a commit that a kill interrupted). Left
// uncommitted (a failure, a stop), it removes what it made.

#include "common/Exception.h"

#include <QString>
#include <memory>

class TDeviceInfo;
class TFolderReplacement;

class TDeviceStoreReplacement {
public:
    // Refuses (EInvalidUniqueNumber, EDeviceFolderRefused; Source names where
    // the data come from, empty for a device) before anything is made.
    // StoreName: the store folder's name in the device folder. CopyContents:
    // the fresh folder starts as a copy of the store (a read that adds).
    TDeviceStoreReplacement(const TDeviceInfo& Info, const QString& StoreName, bool CopyContents,
                            const QString& Source = QString());
    ~TDeviceStoreReplacement();
    TDeviceStoreReplacement(const TDeviceStoreReplacement&) = delete;
    TDeviceStoreReplacement& operator=(const TDeviceStoreReplacement&) = delete;

    // The fresh store folder, with a trailing "/".
    const QString& Folder() const { return FFolder; }
    // The store folder it replaces, with a trailing "/".
    const QString& Target() const { return FTarget; }
    // Puts the fresh store in the store's place and Info as the device
    // folder's "Device.Info".
    void Commit(const TDeviceInfo& Info);

private:
    std::unique_ptr<TFolderReplacement> FReplacement;
    QString FFolder;
    QString FTarget;
    QString FDeviceFolder;
    bool FNewDevice = false;
};
