#include "device_model/DeviceFolderRule.h"

#include "common/FolderNesting.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/UnitText.h"
#include "common/WorkingNames.h"
#include "device_model/DeviceInfo.h"

#include <QDir>
#include <QFileInfo>

namespace {

TUnitText rstrFolderIsProgramFolder{"Device.Info", "to folder programu, a nie folder urządzenia"};
TUnitText rstrFolderIsLink{"Device.Info", "to dowiązanie, a nie folder urządzenia"};
TUnitText rstrFolderIsNoFolder{"Device.Info", "to plik, a nie folder urządzenia"};
TUnitText rstrFolderOutsideStorage{"Device.Info", "nie leży w folderze danych %s"};
TUnitText rstrFolderHoldsOtherFiles{"Device.Info", "zawiera inne pliki, a nie dane urządzenia"};

// A working folder or file of the program (".PMData.reading-XXXXXX", a
// save's temporary file) that an interrupted run left behind.
bool IsWorkingFolder(const QString& Name)
{
    return IsWorkingFolderName(Name) || IsWorkingFileName(Name, true);
}

bool IsDeviceFolderEntry(const QString& Name)
{
    for (const QString& own : {TDeviceInfo::DeviceInfoFileName, TDeviceInfo::GetFiscalMemoryStorageName(),
                               TDeviceInfo::GetProtectedMemoryStorageName()})
        if (Name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString DeviceFolderRefusal(const QString& DeviceFolder, const QString& StorageFolder)
{
    const QString folder = ExcludeTrailingPathDelimiter(DeviceFolder);
    const QFileInfo info(folder);
    if (IsProgramFolderName(info.fileName()))
        return rstrFolderIsProgramFolder.Text();
    if (info.isSymLink())
        return rstrFolderIsLink.Text();
    if (ResolvedFolderPath(info.path()) != ResolvedFolderPath(StorageFolder))
        return Format(rstrFolderOutsideStorage, ExcludeTrailingPathDelimiter(StorageFolder));
    if (!info.exists())
        return QString();
    if (!info.isDir())
        return rstrFolderIsNoFolder.Text();
    bool other = false;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        if (IsDeviceFolderEntry(name))
            return QString();
        if (!IsWorkingFolder(name))
            other = true;
    }
    return other ? rstrFolderHoldsOtherFiles.Text() : QString();
}
