#include "app/DataOpening.h"

#include "app/EMailDataTransfer.h"
#include "app/FormStorage.h"
#include "app/StoredDataReaders.h"
#include "common/Common.h"
#include "common/ConfigString.h"
#include "common/FileOps.h"
#include "common/FolderNesting.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/ProgressInfo.h"
#include "common/UnitText.h"
#include "common/WorkingFolder.h"
#include "common/WorkingNames.h"
#include "common/Zip.h"
#include "device_link/DeviceInfoReader.h"
#include "common/FolderReplacement.h"
#include "common/Leftovers.h"
#include "device_link/ProtectedMemoryReader.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMChipImage.h"
#include "device_model/FMRecordCatalogue.h"
#include "device_model/FileNameNoCase.h"
#include "protected_memory/PMInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

TUnitText rstrIgnoreChecksum{"Main", "Ignoruj błąd sumy kontrolnej"};
TUnitText rstrSkipCorrupted{"Main", "Pomijaj uszkodzone dane"};
TUnitText rstrOpenVirtualECRDataTitle{"Main", "Otwieranie pliku z danymi kasy wirtualnej"};
TUnitText rstrVirtualECRBackupFilter{"Main", "Kopia danych (%s)"};
TUnitText rstrVirtualECRDumpFilter{"Main", "Zrzut danych (%s)"};
TUnitText rstrGetFromEMailTitle{"Main", "Wskaż spakowany plik z danymi otrzymany mail'em"};
TUnitText rstrReceivedZipWithoutDeviceInfo{"Main",
    "Archiwum %s nie zawiera pliku Device.Info w swoim głównym folderze; dane nie zostały otwarte."};
TUnitText rstrSaveFoldersOverlap{"Main",
    "Nie można zapisać danych folderu %s w folderze %s: jeden z tych folderów zawiera drugi."};

// Far above any Device.Info a device folder holds.
constexpr int64_t MaxDeviceInfoSize = 1024 * 1024;

const QString LastStorageFolder = QStringLiteral("LastStorageFolder");
const QString LastEMailFolder = QStringLiteral("LastEMailFolder");
const QString LastPDFFolder = QStringLiteral("LastPDFFolder");
const QString VirtualECRDataLastFolder = QStringLiteral("VirtualECRDataLastFolder");
const QString VirtualECRDataLastFileTypeIndex = QStringLiteral("VirtualECRDataLastFileTypeIndex");

// A fixed sub-folder of a device folder, found without regard to case.
QString SubFolder(const QString& folder, const QString& name)
{
    const QString found = FindEntryNoCase(folder, name, true);
    return found.isEmpty() ? IncludeTrailingPathDelimiter(folder) + name : found;
}

} // namespace

void AddIgnoreChecksumCheckBox(TOpenDialogOptions& options)
{
    options.CheckBoxLabel = rstrIgnoreChecksum;
}

void AddSkipCorruptedCheckBox(TOpenDialogOptions& options)
{
    options.CheckBoxLabel = rstrSkipCorrupted;
}

int ReadDialogCheckBoxes(const TOpenDialogOptions& options)
{
    return !options.CheckBoxLabel.isEmpty() && options.Checked ? 1 : 0;
}

TDataOpening::TDataOpening(IViewerHost& host, TFormStorage& storage) : FHost(host), FStorage(storage) {}

void TDataOpening::OpenFiscalMemoryFiles()
{
    QString folder = FStorage.GetStoredValue(LastStorageFolder).toString();
    if (!TDialog::GetFolderName(QString(), folder))
        return;
    ShowProgressInfoReadingFromDisk();
    TProgressInfoGuard hide;
    FHost.OpenFiscalMemoryViewer(folder);
    FHost.EnableChildActions();
    FStorage.SetStoredValue(LastStorageFolder, folder);
}

void TDataOpening::OpenProtectedMemoryFiles()
{
    QString folder = FStorage.GetStoredValue(LastStorageFolder).toString();
    if (!TDialog::GetFolderName(QString(), folder))
        return;
    FHost.OpenProtectedMemoryViewer(folder);
    FHost.EnableChildActions();
    FStorage.SetStoredValue(LastStorageFolder, folder);
}

void TDataOpening::Open()
{
    QString folder = FStorage.GetStoredValue(LastStorageFolder).toString();
    if (!TDialog::GetFolderName(QString(), folder))
        return;
    ShowProgressInfoReadingFromDisk();
    TProgressInfoGuard hide;
    OpenGenericFolder(folder);
}

void TDataOpening::OpenGenericFolder(const QString& folder)
{
    if (PMInfo().IsProtectedMemoryDirectory(folder)) {
        FHost.OpenProtectedMemoryViewer(folder);
        FHost.EnableChildActions();
        FStorage.SetStoredValue(LastStorageFolder, folder);
        return;
    }
    if (FMInfo().IsFiscalMemoryDirectory(folder)) {
        FHost.OpenFiscalMemoryViewer(folder);
        FHost.EnableChildActions();
        FStorage.SetStoredValue(LastStorageFolder, folder);
        return;
    }
    // A device folder holding either memory or both; a replacement of one of
    // them that a kill interrupted is finished or undone first, as the
    // program's next start would.
    RecoverDeviceFolder(folder);
    const QString pm = SubFolder(folder, TDeviceInfo::GetProtectedMemoryStorageName());
    const QString fm = SubFolder(folder, TDeviceInfo::GetFiscalMemoryStorageName());
    const bool isPM = PMInfo().IsProtectedMemoryDirectory(pm);
    const bool isFM = FMInfo().IsFiscalMemoryDirectory(fm);
    if (!isPM && !isFM)
        throw ENoFiscalOrProtectedMemoryDirectory(Format(rstrNoFiscalOrProtectedMemoryDirectory, folder));
    if (isPM) {
        FHost.OpenProtectedMemoryViewer(pm);
        FHost.EnableChildActions();
        FStorage.SetStoredValue(LastStorageFolder, folder);
    }
    if (isFM) {
        FHost.OpenFiscalMemoryViewer(fm);
        FHost.EnableChildActions();
        FStorage.SetStoredValue(LastStorageFolder, folder);
    }
}

void TDataOpening::OpenProtectedMemoryCard()
{
    TOpenDialogOptions options;
    options.FolderOnly = true;
    AddSkipCorruptedCheckBox(options);
    QString folder;
    if (!TDialog::GetOpenName(options, folder))
        return;
    const bool skipCorrupted = ReadDialogCheckBoxes(options) == 1;
    TDeviceInfo deviceInfo;
    TDeviceInfo::ValidateProtectedMemoryCard(folder);
    TDeviceInfoReader reader(folder, &deviceInfo);
    if (!reader.Execute())
        throw EDeviceinfoReaderExecuteFailed(rstrDeviceinfoReaderExecuteFailed.Text());
    QString skipped;
    const int64_t count = StoredDataReaders()->ReadProtectedMemoryCard(folder, deviceInfo, skipCorrupted, skipped);
    ShowDocumentsViewer(deviceInfo, count);
    // Documents left out as damaged are told once the read is over.
    if (!skipped.isEmpty())
        TDialog::ShowWarning(skipped);
}

void TDataOpening::ShowDocumentsViewer(const TDeviceInfo& deviceInfo, int64_t documentCount)
{
    if (documentCount <= 0) {
        TDialog::ShowWarning(rstrNoDocumentsFound);
        return;
    }
    FHost.ShowProtectedMemoryViewer(deviceInfo);
    FHost.EnableChildActions();
}

void TDataOpening::OpenFiscalMemoryBinaryFile(TDumpCommand command)
{
    TOpenDialogOptions options;
    QString fileName;
    if (!TDialog::GetOpenName(options, fileName))
        return;
    // A file of the larger printer memory's size is one whichever command was
    // given; otherwise the printer command of the smaller memory decides.
    const TFiscalMemoryType chosen = command == TDumpCommand::FP64 ? TFiscalMemoryType::FiscalMemoryFP64
                                                                    : TFiscalMemoryType::FiscalMemoryECR64;
    TDeviceInfo deviceInfo;
    OpenFiscalMemoryDumpFile(fileName, chosen, deviceInfo);
    deviceInfo.SaveTo(deviceInfo.GetDeviceStorageFolder(true));
    FHost.ShowFiscalMemoryViewer(deviceInfo);
    FHost.EnableChildActions();
}

void TDataOpening::OpenVirtualECRData()
{
    TOpenDialogOptions options;
    options.Title = rstrOpenVirtualECRDataTitle;
    options.Filters = {Format(rstrVirtualECRBackupFilter, QStringLiteral("*.SDF")),
                       Format(rstrVirtualECRDumpFilter, QStringLiteral("*.SDFDump"))};
    options.DefaultSuffix = QStringLiteral("SDF");
    options.Folder = FStorage.GetStoredValue(VirtualECRDataLastFolder).toString();
    options.FilterIndex = FStorage.GetStoredValue(VirtualECRDataLastFileTypeIndex).toInt();
    AddIgnoreChecksumCheckBox(options);
    QString fileName;
    if (!TDialog::GetOpenName(options, fileName))
        return;
    FStorage.SetStoredValue(VirtualECRDataLastFolder, QFileInfo(fileName).absolutePath());
    FStorage.SetStoredValue(VirtualECRDataLastFileTypeIndex, options.FilterIndex);
    OpenVirtualECRDataFile(fileName, ReadDialogCheckBoxes(options) != 1);
}

void TDataOpening::OpenVirtualECRDataFile(const QString& fileName, bool raiseOnError)
{
    TDeviceInfo deviceInfo;
    QString leftOut;
    const int64_t count = StoredDataReaders()->ReadVirtualECRFile(fileName, raiseOnError, deviceInfo, leftOut);
    ShowDocumentsViewer(deviceInfo, count);
    // Earlier documents the new store no longer holds are told once the read
    // is over, as after a device read.
    if (!leftOut.isEmpty())
        TDialog::ShowWarning(leftOut);
}

void TDataOpening::GetFromEMail()
{
    TOpenDialogOptions options;
    options.Title = rstrGetFromEMailTitle;
    options.Folder = FStorage.GetStoredValue(LastEMailFolder).toString();
    QString fileName;
    if (!TDialog::GetOpenName(options, fileName))
        return;
    FStorage.SetStoredValue(LastEMailFolder, QFileInfo(fileName).absolutePath());
    OpenReceivedZip(fileName);
}

void TDataOpening::OpenReceivedZip(const QString& zipFileName)
{
    TDeviceInfo deviceInfo;
    const QString storageFolder = GetConfigStorageFolderName(deviceInfo.ConfigString());
    ForceFolder(storageFolder);

    // The archive's Device.Info, read before anything is unpacked, names the
    // device folder the data are going to, so a file that cannot be written
    // is named as it will lie there.
    QString shownFolder;
    QByteArray infoBytes;
    // Whatever is wrong with it is told as before, once the archive is
    // unpacked.
    if (ReadZipRootFileNoCase(zipFileName, TDeviceInfo::DeviceInfoFileName, MaxDeviceInfoSize, infoBytes)) {
        try {
            TDeviceInfo early;
            early.LoadFromIniBytes(infoBytes);
            TDeviceInfo::CheckDeviceUniqueNumber(early.NumerUnikatowy(), zipFileName);
            shownFolder = ExcludeTrailingPathDelimiter(early.GetDeviceStorageFolder(false));
        } catch (const Exception&) {
            shownFolder.clear();
        }
    }
    const bool earlier = !shownFolder.isEmpty() && QFileInfo::exists(shownFolder);
    try {
        if (!OpenReceivedFolder(zipFileName, storageFolder, shownFolder, deviceInfo))
            return;
    } catch (Exception& e) {
        // A write that failed says what became of the device's earlier data;
        // a refused archive says only why it was refused.
        if (!shownFolder.isEmpty() &&
            (dynamic_cast<EFileOperationError*>(&e) || dynamic_cast<EFolderReplacementError*>(&e)))
            e.SetMessage(e.Message() + QStringLiteral("\r\n") +
                         Format(earlier ? rstrEarlierFolderKept : rstrFolderNotMade, shownFolder));
        throw;
    }

    const QString fm = deviceInfo.GetFiscalMemoryStorageFolder(false);
    if (QFileInfo(fm).isDir()) {
        FHost.OpenFiscalMemoryViewer(fm);
        FHost.EnableChildActions();
        FStorage.SetStoredValue(LastStorageFolder, fm);
    }
    const QString pm = deviceInfo.GetProtectedMemoryStorageFolder(false);
    if (QFileInfo(pm).isDir()) {
        FHost.OpenProtectedMemoryViewer(pm);
        FHost.EnableChildActions();
        FStorage.SetStoredValue(LastStorageFolder, pm);
    }
}

bool TDataOpening::OpenReceivedFolder(const QString& zipFileName, const QString& storageFolder,
                                      const QString& shownFolder, TDeviceInfo& deviceInfo)
{
    // Unpacked beside the device folders, so the replacement is one rename.
    TWorkingFolder unpacked(storageFolder, ReceivedFolderPrefix());
    if (!unpacked.IsValid())
        throw EFileOperationError(Format(rstrCannotCreateFolder, storageFolder));
    UnzipFile(zipFileName, unpacked.Path(), DefaultUnzipSizeLimit, shownFolder);

    const QString infoFile = FindEntryNoCase(unpacked.Path(), TDeviceInfo::DeviceInfoFileName);
    if (infoFile.isEmpty())
        throw EReceivedDataError(Format(rstrReceivedZipWithoutDeviceInfo, zipFileName));
    deviceInfo.LoadFromIniFile(infoFile);
    // The unique number names the device folder: only one of the form devices
    // report is taken (never a hidden name, nor one like the unpacking folder's).
    TDeviceInfo::CheckDeviceUniqueNumber(deviceInfo.NumerUnikatowy(), zipFileName);

    // Only a device folder (or none) is replaced: never one of the program's
    // own folders nor another folder of the user's.
    try {
        deviceInfo.CheckDeviceFolder(zipFileName);
    } catch (const EDeviceFolderRefused& e) {
        throw EReceivedDataError(e.Message());
    }
    const QString deviceFolder = ExcludeTrailingPathDelimiter(deviceInfo.GetDeviceStorageFolder(false));

    // Viewers of this device must not work on a folder that is replaced.
    if (!FHost.ConfirmCloseViewers(TViewerKind::FiscalMemory, deviceInfo.NumerUnikatowy()) ||
        !FHost.ConfirmCloseViewers(TViewerKind::ProtectedMemory, deviceInfo.NumerUnikatowy()))
        return false;

    TFolderReplacement replacement(deviceFolder, false);
    // The unpacked folder takes the place of the empty fresh one, then of the
    // device folder.
    const QString fresh = ExcludeTrailingPathDelimiter(replacement.Folder());
    if (std::rename(QFile::encodeName(unpacked.Path()).constData(), QFile::encodeName(fresh).constData()) != 0)
        throw EFileOperationError(Format(rstrCannotWriteFile, deviceFolder));
    // Its lock goes with it and guards it until the replacement is over.
    unpacked.Keep();
    replacement.Commit();

    return true;
}

void TDataOpening::Save()
{
    IViewerWindow* viewer = FHost.ActiveViewer();
    if (!viewer)
        return;
    const QString source = GetDeviceFolderOfViewer(viewer);
    QString folder;
    if (!TDialog::GetFolderName(QString(), folder))
        return;
    const QString target = IncludeTrailingPathDelimiter(folder) +
                           QFileInfo(ExcludeTrailingPathDelimiter(source)).fileName();
    // Emptying a target that is the source, holds it or lies in it would
    // destroy the data to be saved.
    if (FoldersOverlap(target, source))
        throw ESaveFolderError(
            Format(rstrSaveFoldersOverlap, ExcludeTrailingPathDelimiter(source), ExcludeTrailingPathDelimiter(target)));
    // The copy is made beside the target and takes its place only when it is
    // whole: a copy that fails (a file that is not a regular file, a full
    // disk, a cancel) leaves the target's earlier data as they were.
    const QString shown = ExcludeTrailingPathDelimiter(target);
    const bool earlier = QFileInfo::exists(shown);
    TFolderCopyResult copied;
    try {
        TFolderReplacement replacement(target, false);
        copied = CopyFolder(source, replacement.Folder(), shown);
        replacement.Commit();
    } catch (Exception& e) {
        AddFolderFate(e, earlier, shown);
        throw;
    }
    // Links to folders copied already are named once the copy is in place.
    const QString notice = FolderCopyNotice(copied);
    if (!notice.isEmpty())
        TDialog::ShowWarning(notice);
}

void TDataOpening::Print()
{
    if (IViewerWindow* viewer = FHost.ActiveViewer())
        FHost.ShowPrintMenu(viewer->Kind());
}

void TDataOpening::PrintFromActiveViewer(TViewerPrintMode mode)
{
    IViewerWindow* viewer = FHost.ActiveViewer();
    const bool records = mode == TViewerPrintMode::RecordList || mode == TViewerPrintMode::Records;
    if (!viewer || viewer->Kind() != (records ? TViewerKind::FiscalMemory : TViewerKind::ProtectedMemory))
        return;
    QString folder;
    if (mode == TViewerPrintMode::AsSinglePDF || mode == TViewerPrintMode::AsSeparatedPDFs) {
        folder = FStorage.GetStoredValue(LastPDFFolder).toString();
        if (!TDialog::GetFolderName(QString(), folder))
            return;
        FStorage.SetStoredValue(LastPDFFolder, folder);
    }
    viewer->Print(mode, folder);
}
