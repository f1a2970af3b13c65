#include "device_link/DeviceStoreReplacement.h"

#include "common/Common.h"
#include "common/ConfigString.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/FolderReplacement.h"
#include "common/WholeFile.h"
#include "common/WholeFileSave.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FileNameNoCase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Far above any real "Device.Info" (some 1.5 KB).
constexpr int64_t MaxDeviceInfoFileSize = 1 << 20;

} // namespace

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
    // "Device.Info" goes first, whole or not at all: a failure to write it
    // leaves the store as it was. Should the store then not take its place,
    // the earlier "Device.Info" is put back.
    const QString file = FindEntryNoCase(FDeviceFolder, TDeviceInfo::DeviceInfoFileName);
    QByteArray earlier;
    QString reason;
    const bool hadFile = !file.isEmpty() && ReadWholeFile(file, MaxDeviceInfoFileSize, earlier, reason);
    Info.SaveTo(FDeviceFolder);
    try {
        FReplacement->Commit();
    } catch (...) {
        if (hadFile)
            SaveWholeFile(file, earlier, reason);
        throw;
    }
}
