/*
 * Builds the zip that mails a viewer's device data and hands it to the mail client.
 * SendViewerDataByEMail finds the device folder from the viewer, asks for the attachment folder
 * and stores it, and removes an earlier zip of the same name. It then zips either the whole device
 * folder or, through CreateDataZip, the device information file plus the viewer's checked files,
 * and calls SendMail last. ZipEntryName makes every entry name relative to the device folder.
 * Storage backups made for the zip are recorded in a TCopies, whose destructor deletes them once
 * the zip is written or the write throws. SendAllData releases every viewer's storage files around
 * this and reopens them afterwards.
 */
#include "app/EMailDataTransfer.h"

#include "app/FormStorage.h"
#include "common/Common.h"
#include "common/Dialog.h"
#include "common/FolderNesting.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/Mail.h"
#include "common/ProgressInfo.h"
#include "common/UnitText.h"
#include "common/Zip.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FileNameNoCase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>

namespace {

TUnitText rstrAttachmentsFolderCaption{"EMail.DataTransfer", "Folder, w którym przygotowany zostanie załącznik do wysłania"};
TUnitText rstrAttachmentsFolderInsideDeviceFolder{"EMail.DataTransfer",
    "Folder %s leży w folderze danych urządzenia %s. Załącznik należy przygotować w innym folderze."};

using TEntries = std::vector<std::pair<QString, QString>>;

// Removes the copies made for the zip, whatever happens.
struct TCopies {
    // Paths of temporary copies; each is removed in the destructor whether or not it was ever
    // zipped.
    QStringList Files;
    ~TCopies()
    {
        for (const QString& f : Files)
            QFile::remove(f);
    }
};

// Every ordinary file of the folder whose name is `baseName` with any
// extension (the name itself, or the name followed by "." and anything).
void AddMatchingFilesToZip(TEntries& entries, const QString& deviceFolder, const QString& folder,
                           const QString& baseName)
{
    // Only regular files, sorted by name, so the entries follow name order; symbolic links are
    // left out.
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    // The dot is part of the prefix. Example: baseName "R001" matches "R001", "R001.xml" and
    // "R001.a.b", but not "R0010.xml".
    const QString prefix = baseName + QLatin1Char('.');
    for (const QFileInfo& f : files) {
        const QString name = f.fileName();
        if (name == baseName || name.startsWith(prefix))
            entries.emplace_back(f.filePath(), ZipEntryName(deviceFolder, f.filePath()));
    }
}

void AddStorageBackup(TEntries& entries, TCopies& copies, const QString& deviceFolder, IViewerWindow& viewer)
{
    QString index, data, indexBackup, dataBackup;
    // The viewer fills all four names. Index and data give the names the entries take in the zip,
    // while the backup copies supply the content.
    viewer.CreateStorageBackup(index, data, indexBackup, dataBackup);
    // Every named backup is registered for deletion, even one that is then not added because it is
    // not a regular file.
    for (const QString& f : {indexBackup, dataBackup})
        if (!f.isEmpty())
            copies.Files << f;
    if (!indexBackup.isEmpty() && QFileInfo(indexBackup).isFile())
        entries.emplace_back(indexBackup, ZipEntryName(deviceFolder, index));
    if (!dataBackup.isEmpty() && QFileInfo(dataBackup).isFile())
        entries.emplace_back(dataBackup, ZipEntryName(deviceFolder, data));
}

void AddViewerFilesToZip(TEntries& entries, TCopies& copies, IViewerWindow& viewer)
{
    const QString deviceFolder = GetDeviceFolderOfViewer(&viewer);
    // A viewer backed by an index-and-data store contributes only the backups of that store; its
    // item list is not consulted.
    if (viewer.IndexAndDataStorage()) {
        AddStorageBackup(entries, copies, deviceFolder, viewer);
        return;
    }
    const int64_t count = viewer.ItemCount();
    for (int64_t i = 0; i < count; ++i) {
        if (!viewer.ItemChecked(i))
            continue;
        const QFileInfo file(viewer.ItemFileName(i));
        // A fiscal-memory item is one file and goes in alone. For any other kind, the item's file
        // name stands for every file in its folder that shares its complete base name.
        if (viewer.Kind() == TViewerKind::FiscalMemory) {
            if (file.isFile() && !file.isSymLink())
                entries.emplace_back(file.filePath(), ZipEntryName(deviceFolder, file.filePath()));
        } else {
            AddMatchingFilesToZip(entries, deviceFolder, file.path(), file.completeBaseName());
        }
    }
}

} // namespace

QString GetDeviceFolderOfViewer(const IViewerWindow* viewer)
{
    if (!viewer)
        return QString();
    // Example: storage "/data/123/PMData/" becomes "/data/123/PMData", the last slash is at index
    // 9, and the result is "/data/123/". A path with no slash gives an empty folder, and
    // SendViewerDataByEMail then does nothing.
    const QString storage = ExcludeTrailingPathDelimiter(viewer->StorageFolder());
    const qsizetype slash = storage.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return storage.left(slash + 1);
}

int64_t GetCheckedItemCount(const IViewerWindow* viewer)
{
    return viewer ? viewer->CheckedCount() : 0;
}

QString ZipEntryName(const QString& deviceFolder, const QString& fileName)
{
    // Example: with folder "/data/123/", "/data/123/FMData/a.bin" gives "FMData/a.bin". A file
    // outside the folder, such as "/tmp/a.bin", keeps only its bare name "a.bin".
    const QString folder = IncludeTrailingPathDelimiter(deviceFolder);
    if (fileName.startsWith(folder))
        return fileName.mid(folder.size());
    return QFileInfo(fileName).fileName();
}

void CreateDataZip(IViewerWindow& viewer, const QString& zipFileName)
{
    const QString deviceFolder = GetDeviceFolderOfViewer(&viewer);
    ShowProgressInfoZippingFolder(ExcludeTrailingPathDelimiter(deviceFolder));
    TProgressInfoGuard hide;
    // The file is looked up without regard to case. When none is found, the expected path is
    // listed anyway; the entry name is the canonical one either way.
    QString deviceInfo = FindEntryNoCase(deviceFolder, TDeviceInfo::DeviceInfoFileName);
    if (deviceInfo.isEmpty())
        deviceInfo = deviceFolder + TDeviceInfo::DeviceInfoFileName;
    TEntries entries{{deviceInfo, TDeviceInfo::DeviceInfoFileName}};
    TCopies copies;
    AddViewerFilesToZip(entries, copies, viewer);
    // The progress maximum is the number of entries, set only after every file has been collected.
    if (TProgressInfo* p = ProgressInfoForm())
        p->SetMax(static_cast<int64_t>(entries.size()));
    ZipFiles(zipFileName, entries);
}

void SendViewerDataByEMail(IViewerWindow* viewer, bool selectedOnly, TFormStorage& storage)
{
    const QString deviceFolder = GetDeviceFolderOfViewer(viewer);
    if (deviceFolder.isEmpty())
        return;
    QString folder = storage.GetStoredValue(QStringLiteral("EMailAttachmentsFolder")).toString();
    if (folder.isEmpty())
        folder = GetAttachmentsFolder(true);
    // A cancelled folder dialog ends the command without storing the folder or touching any file.
    if (!TDialog::GetFolderName(rstrAttachmentsFolderCaption, folder))
        return;
    // The zip must not lie inside what it packs.
    if (IsFolderOrInside(folder, deviceFolder))
        throw EAttachmentsFolderInsideDeviceFolder(
            Format(rstrAttachmentsFolderInsideDeviceFolder, folder, ExcludeTrailingPathDelimiter(deviceFolder)));
    // The folder is stored only after it passed the check, so a rejected folder is never proposed
    // next time.
    storage.SetStoredValue(QStringLiteral("EMailAttachmentsFolder"), folder);

    // Example: device folder "/data/123/" gives the zip name "123.zip".
    const QString zipName = QFileInfo(ExcludeTrailingPathDelimiter(deviceFolder)).fileName() + QStringLiteral(".zip");
    const QString zipFileName = IncludeTrailingPathDelimiter(folder) + zipName;
    // An earlier zip is removed first. One that cannot be removed stops the command before
    // anything is zipped.
    if (QFileInfo::exists(zipFileName) && !QFile::remove(zipFileName))
        throw EFileOperationError(Format(rstrCannotDeleteFile, zipFileName));
    if (selectedOnly)
        CreateDataZip(*viewer, zipFileName);
    else
        ZipFolder(deviceFolder, zipFileName);
    SendMail(zipName, rstrZippedFileAttached, {zipFileName});
}

void SendAllData(IViewerHost& host, TFormStorage& storage)
{
    // The list is taken once, so the viewers released are exactly the viewers reopened.
    const std::vector<IViewerWindow*> viewers = host.Viewers();
    std::exception_ptr failure;
    try {
        for (IViewerWindow* v : viewers)
            v->ReleaseStorageFiles();
        SendViewerDataByEMail(host.ActiveViewer(), false, storage);
    } catch (...) {
        failure = std::current_exception();
    }
    // Every viewer gets its files back; the first failure is the one reported.
    for (IViewerWindow* v : viewers) {
        // Each reopen has its own try, so one viewer's failure does not keep the others from
        // reopening.
        try {
            v->ReopenStorageFiles();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void SendSelectedData(IViewerHost& host, TFormStorage& storage)
{
    SendViewerDataByEMail(host.ActiveViewer(), true, storage);
}
