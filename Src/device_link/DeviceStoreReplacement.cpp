#include "device_link/DeviceStoreReplacement.h"

#include "common/Common.h"
#include "common/ConfigString.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/FolderReplacement.h"
#include "common/Leftovers.h"
#include "device_model/DeviceInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TDeviceStoreReplacement::TDeviceStoreReplacement(const TDeviceInfo& Info, const QString& StoreName, bool CopyContents,
                                                 const QString& Source)
{
    Info.CheckDeviceFolder(Source);
    FDeviceFolder = Info.GetDeviceStorageFolder(false);
    FTarget = FDeviceFolder + StoreName + QLatin1Char('/');
    const QFileInfo device(ExcludeTrailingPathDelimiter(FDeviceFolder));
    FNewDevice = !device.exists() && !device.isSymLink();
    if (!FNewDevice) {
        FReplacement = std::make_unique<TFolderReplacement>(FTarget, CopyContents);
        FFolder = FReplacement->Folder();
        return;
    }
    // A device stored for the first time: its whole folder is made beside
    // the others and appears only with the commit.
    ForceFolder(GetConfigStorageFolderName(Info.ConfigString()));
    FReplacement = std::make_unique<TFolderReplacement>(FDeviceFolder, false);
    FFolder = FReplacement->Folder() + StoreName + QLatin1Char('/');
    if (!QDir().mkdir(FFolder))
        throw EDeviceFolderCreateError(Format(rstrCannotCreateFolder, FFolder));
}

TDeviceStoreReplacement::~TDeviceStoreReplacement() = default;

void TDeviceStoreReplacement::Commit(const TDeviceInfo& Info)
{
    if (FNewDevice) {
        Info.SaveTo(FReplacement->Folder());
        FReplacement->Commit();
        return;
    }
    // The new "Device.Info" travels inside the fresh store folder under a
    // working name and takes the place of the earlier one only once the store
    // is in place and on the disk: after a kill at any instant the device
    // folder holds the earlier pair or the new one, since the next run
    // finishes a commit that a kill interrupted (common/Leftovers.h).
    Info.SaveWithStore(FFolder, FDeviceFolder);
    const QString store = ExcludeTrailingPathDelimiter(FTarget);
    const QString device = ExcludeTrailingPathDelimiter(FDeviceFolder);
    // Should the move fail, the store in place still holds the new
    // "Device.Info", and the next run finishes the commit.
    FReplacement->Commit([&] { PublishPendingDeviceInfo(store, device); });
}
