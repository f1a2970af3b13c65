#include "device_link/DeviceStoreReplacement.h"

#include "common/Common.h"
#include "common/ConfigString.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "device_link/FolderReplacement.h"
#include "device_model/DeviceInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <sys/stat.h>

namespace {

// The process's file mode mask, read without changing it (umask() would
// change it for every thread for a moment).
mode_t ProcessUmask()
{
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned value = 0;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = mode_t(value & 0777);
                break;
            }
        std::fclose(status);
    }
    return mask;
}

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
    // The working folder is made private; the device folder it becomes has
    // the mode any new folder of the user's gets.
    ::chmod(QFile::encodeName(FReplacement->Folder()).constData(), 0777 & ~ProcessUmask());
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
