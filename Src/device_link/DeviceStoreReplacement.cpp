#include "device_link/DeviceStoreReplacement.h"

#include "common/Common.h"
#include "common/ConfigString.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/FolderReplacement.h"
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
    FReplacement->Commit();
    Info.SaveTo(FDeviceFolder);
}
