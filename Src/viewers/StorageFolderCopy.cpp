#include "viewers/StorageFolderCopy.h"

#include "common/Dialog.h"
#include "common/FileOps.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/FolderReplacement.h"
#include "common/Leftovers.h"
#include "common/NewFolderGuard.h"
#include "common/ProgressInfo.h"
#include "device_model/DeviceInfo.h"

#include <QDir>
#include <QFileInfo>

TUnitText rstrStorageFoldersNested{
    "StorageFolderCopy",
    "Nie można skopiować danych z folderu %s do folderu urządzenia %s: jeden z folderów leży wewnątrz drugiego."};

QString CanonicalFolderPath(const QString& folder)
{
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The deepest part that exists is resolved; the rest stays as written
    // (cleanPath has already taken out its "." and "..").
    QString rest;
    while (!QFileInfo::exists(path)) {
        const QFileInfo fi(path);
        const QString parent = fi.path();
        if (parent == path)
            return QDir::cleanPath(path + rest);
        rest = QLatin1Char('/') + fi.fileName() + rest;
        path = parent;
    }
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return QDir::cleanPath((canonical.isEmpty() ? path : canonical) + rest);
}

bool IsSameFolder(const QString& a, const QString& b)
{
    return CanonicalFolderPath(a) == CanonicalFolderPath(b);
}

bool IsFolderInside(const QString& inner, const QString& outer)
{
    const QString i = CanonicalFolderPath(inner);
    const QString o = CanonicalFolderPath(outer);
    if (i == o)
        return false;
    return i.startsWith(o.endsWith(QLatin1Char('/')) ? o : o + QLatin1Char('/'));
}

void RecoverDeviceFolderOf(const QString& Folder)
{
    RecoverDeviceFolder(QFileInfo(ExcludeTrailingPathDelimiter(Folder)).absolutePath());
}

void LoadDeviceInfoOfStorageFolder(TDeviceInfo& Info, const QString& Folder)
{
    Info.LoadFrom(QFileInfo(ExcludeTrailingPathDelimiter(Folder)).path());
}

bool CopyIntoDeviceStorage(const QString& Folder, const QString& OwnFolder, const TDeviceInfo& Info)
{
    if (IsSameFolder(Folder, OwnFolder))
        return false;
    // Before anything is written or replaced.
    Info.CheckDeviceFolder(Folder);
    if (IsFolderInside(Folder, OwnFolder) || IsFolderInside(OwnFolder, Folder))
        throw EStorageFolderCopyError(Format(rstrStorageFoldersNested, Folder, OwnFolder));

    const QString own = ExcludeTrailingPathDelimiter(OwnFolder);
    const QString deviceFolder = QFileInfo(own).path();
    const bool earlier = QFileInfo::exists(own);
    TFolderCopyResult copied;
    try {
        // A device folder made for this copy goes again when the copy fails.
        TNewFolderGuard made(QFileInfo::exists(deviceFolder) ? QString() : deviceFolder);
        ForceFolder(deviceFolder);
        TFolderReplacement replacement(own, false);
        copied = CopyFolder(Folder, replacement.Folder(), own);
        // "Device.Info" comes with the store, in one commit.
        Info.SaveWithStore(replacement.Folder(), deviceFolder);
        replacement.Commit([&] { PublishPendingDeviceInfo(own, deviceFolder); });
        made.Keep();
    } catch (Exception& e) {
        // What became of the device's earlier data, as a store writer says.
        AddFolderFate(e, earlier, own);
        throw;
    }
    // Links to folders copied already are named once the copy is in place.
    const QString notice = FolderCopyNotice(copied);
    if (!notice.isEmpty())
        TDialog::ShowWarning(notice);
    return true;
}
