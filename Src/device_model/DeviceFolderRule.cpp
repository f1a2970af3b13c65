#include "device_model/DeviceFolderRule.h"

#include "common/FolderNesting.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/Leftovers.h"
#include "common/UnitText.h"
#include "common/WholeFile.h"
#include "common/WorkingNames.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FileNameNoCase.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

TUnitText rstrFolderIsProgramFolder{"Device.Info", "to folder programu, a nie folder urządzenia"};
TUnitText rstrFolderIsLink{"Device.Info", "to dowiązanie, a nie folder urządzenia"};
TUnitText rstrFolderIsNoFolder{"Device.Info", "to plik, a nie folder urządzenia"};
TUnitText rstrFolderOutsideStorage{"Device.Info", "nie leży w folderze danych %s"};
TUnitText rstrFolderHoldsOtherFiles{"Device.Info", "zawiera inne pliki, a nie dane urządzenia"};
TUnitText rstrEntryIsLink{"Device.Info", "%s jest dowiązaniem, a przez dowiązanie nic nie jest zapisywane ani usuwane"};
TUnitText rstrEntryIsNoRegularFile{"Device.Info", "%s nie jest zwykłym plikiem"};
TUnitText rstrEntryIsNoFolder{"Device.Info", "%s nie jest folderem"};
TUnitText rstrEntryIsNeitherFileNorFolder{"Device.Info", "%s nie jest ani zwykłym plikiem, ani folderem"};

// A working folder or file of the program (".PMData.reading-XXXXXX", a
// store set aside, a save's temporary file, the mark of a folder put in
// place) that an interrupted run left behind.
bool IsWorkingFolder(const QString& Name)
{
    return IsWorkingName(Name);
}

bool IsDeviceInfoEntry(const QString& Name)
{
    return Name.compare(TDeviceInfo::DeviceInfoFileName, Qt::CaseInsensitive) == 0;
}

bool IsStoreFolderEntry(const QString& Name)
{
    return Name.compare(TDeviceInfo::GetFiscalMemoryStorageName(), Qt::CaseInsensitive) == 0 ||
           Name.compare(TDeviceInfo::GetProtectedMemoryStorageName(), Qt::CaseInsensitive) == 0;
}

bool IsDeviceFolderEntry(const QString& Name)
{
    return IsDeviceInfoEntry(Name) || IsStoreFolderEntry(Name);
}

// Looked at as it lies on the disk: a link is a link, whatever it leads to.
QFileInfo Unfollowed(const QString& Path)
{
    QFileInfo info(Path);
    info.setCaching(false);
    return info;
}

// Why an entry of a store folder, at any depth, may not stay there while a
// reader writes the store: a link or anything but a regular file or a folder.
// Folders are walked without following links, so the walk ends.
QString StoreFolderEntryRefusal(const QString& StoreFolder)
{
    QDirIterator it(StoreFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo entry = it.fileInfo();
        if (entry.isSymLink())
            return Format(rstrEntryIsLink, path);
        if (!entry.isFile() && !entry.isDir())
            return Format(rstrEntryIsNeitherFileNorFolder, path);
    }
    return QString();
}

// Why the entries a device folder's data live in may not receive a reader's
// data: "Device.Info" must be a regular file, "FMData" and "PMData" folders
// holding only regular files and folders, none of them a link (any letter
// case). Empty when they may.
QString DeviceFolderEntriesRefusal(const QString& Folder, const QStringList& Names)
{
    for (const QString& name : Names) {
        if (!IsDeviceFolderEntry(name))
            continue;
        const QString path = Folder + QLatin1Char('/') + name;
        const QFileInfo entry = Unfollowed(path);
        if (entry.isSymLink())
            return Format(rstrEntryIsLink, path);
        if (IsDeviceInfoEntry(name) && !entry.isFile())
            return Format(rstrEntryIsNoRegularFile, path);
        if (IsStoreFolderEntry(name)) {
            if (!entry.isDir())
                return Format(rstrEntryIsNoFolder, path);
            if (QString reason = StoreFolderEntryRefusal(path); !reason.isEmpty())
                return reason;
        }
    }
    return QString();
}

// The most a "Device.Info" is read to.
constexpr int64_t DeviceInfoSizeLimit = 1024 * 1024;

// The device information in File; false when it cannot be read.
bool ReadDeviceInfoFile(const QString& File, TDeviceInfo& Info)
{
    QByteArray bytes;
    QString reason;
    if (!ReadWholeFile(File, DeviceInfoSizeLimit, bytes, reason))
        return false;
    try {
        Info.LoadFromIniBytes(bytes);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

// Whether a text of the device information names something: not unknown,
// not blank.
bool IsKnownText(const QString& Text)
{
    return Text != TDeviceInfo::UnknownText && !Text.trimmed().isEmpty();
}

// The recovery of an interrupted commit publishes a new "Device.Info" only
// when this rule takes it for one of the device folder's.
const bool gPendingDeviceInfoCheckInstalled = [] {
    SetPendingDeviceInfoCheck(IsPendingDeviceInfoOfFolder);
    return true;
}();

} // namespace

bool IsPendingDeviceInfoOfFolder(const QString& PendingFile, const QString& DeviceFolder)
{
    const QString folder = ExcludeTrailingPathDelimiter(DeviceFolder);
    const QString name = QFileInfo(folder).fileName();
    if (IsProgramFolderName(name))
        return false;
    TDeviceInfo pending;
    if (!ReadDeviceInfoFile(PendingFile, pending))
        return false;
    if (!TDeviceInfo::IsDeviceUniqueNumber(pending.NumerUnikatowy()) || pending.NumerUnikatowy() != name)
        return false;
    const QString present = FindEntryNoCase(folder, TDeviceInfo::DeviceInfoFileName);
    if (present.isEmpty())
        return true;
    TDeviceInfo earlier;
    if (!ReadDeviceInfoFile(present, earlier))
        return false;
    if (IsKnownText(earlier.NumerUnikatowy()) && earlier.NumerUnikatowy() != pending.NumerUnikatowy())
        return false;
    return !IsKnownText(earlier.NumerNIP()) || earlier.NumerNIP() == pending.NumerNIP();
}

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
            return DeviceFolderEntriesRefusal(folder, names);
        if (!IsWorkingFolder(name))
            other = true;
    }
    return other ? rstrFolderHoldsOtherFiles.Text() : QString();
}
