#include "device_link/InternalStorageProtectedMemoryReader.h"

#include "common/Folders.h"
#include "common/Format.h"
#include "common/IniFile.h"
#include "common/Logger.h"
#include "common/ProgressInfo.h"
#include "common/RegularFile.h"
#include "common/WholeFile.h"
#include "device_link/CardDailyReportFiles.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_link/StoredDataDamage.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMIndex.h"
#include "protected_memory/PMInfo.h"
#include "protected_memory/PMParser.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

TUnitText rstrCardFolderIsStorageFolder{
    "InternalStorage.ProtectedMemory.Reader",
    "Folder karty %s leży w folderze danych urządzenia, które odczyt miałby zastąpić; dane nie zostały odczytane."};
TUnitText rstrCardFileNotOpened{"InternalStorage.ProtectedMemory.Reader", "Nie można otworzyć pliku %s: %s"};
TUnitText rstrCardFolderNotOpened{"InternalStorage.ProtectedMemory.Reader", "Nie można otworzyć folderu %s: %s"};
TUnitText rstrCardFileDamaged{"InternalStorage.ProtectedMemory.Reader", "Dane w pliku \"%s\" są uszkodzone. %s"};
TUnitText rstrCardDataSkipped{"InternalStorage.ProtectedMemory.Reader",
                              "Część danych karty była uszkodzona i została pominięta. Pominięte dokumenty: %d."};
TUnitText rstrCardFileDocumentsSkipped{"InternalStorage.ProtectedMemory.Reader",
                                       "Plik \"%s\": pominięte dokumenty: %d."};
TUnitText rstrCardFileRestSkipped{
    "InternalStorage.ProtectedMemory.Reader",
    "Plik \"%s\": pominięte dokumenty: %d; pominięto też %d bajtów uszkodzonych danych aż do końca pliku."};
TUnitText rstrCardMoreFilesSkipped{"InternalStorage.ProtectedMemory.Reader", "Inne pliki z pominiętymi danymi: %d."};

namespace {

// Whether one of the two folders lies in the other (or they are the same).
bool Overlap(const QString& A, const QString& B)
{
    QString a = QFileInfo(A).canonicalFilePath();
    QString b = QFileInfo(B).canonicalFilePath();
    if (a.isEmpty() || b.isEmpty())
        return false;
    a += QLatin1Char('/');
    b += QLatin1Char('/');
    return a.startsWith(b) || b.startsWith(a);
}

} // namespace

TInternalStorageProtectedMemoryReader::TInternalStorageProtectedMemoryReader(
    const QString& APMCardFolder, TDeviceInfo* ADeviceInfo, TProtectedMemoryReaderParameters* AParameters,
    bool ASkipCorrupted)
    : TProtectedMemoryReader(nullptr, ADeviceInfo, AParameters, QString(), ASkipCorrupted), PMCardFolder(APMCardFolder)
{
}

bool TInternalStorageProtectedMemoryReader::Execute()
{
    FAddsInPlace = false;
    try {
        return ReadCard();
    } catch (Exception& e) {
        FStore.DropReplacement();
        // A store in a fresh folder takes the earlier one's place together
        // with "Device.Info" or not at all; only a read that adds to a stored
        // device writes in place, and keeps what it read.
        TellStoreFate(e, FAddsInPlace ? TStoreFate::ReadPartKept : EarlierStoreFate());
        throw;
    }
}

bool TInternalStorageProtectedMemoryReader::ReadCard()
{
    if (!FDeviceInfo)
        throw EDeviceInfoObjectNotAssigned(rstrDeviceInfoObjectNotAssigned);
    if (!Parameters)
        throw EProtectedMemoryReaderExecuteFailed(rstrProtectedMemoryReaderExecuteFailed.Text());
    Parameters->StreamMode = true;
    // What the card tells of the device's closed daily reports (and its last
    // document, when it does).
    FStore.Begin(FDeviceInfo, TPMCounters{FDeviceInfo->LiczbaRaportowDobowych(), FDeviceInfo->OstatniJPKID()},
                 Parameters->FromDailyReportNumber, PMCardFolder);
    FDeviceInfo->CheckDeviceFolder(PMCardFolder);
    TPMReadStore::RecoverDeviceFolder(*FDeviceInfo);
    const bool clear = Parameters->ClearPreviousData;
    const QString pmFolder = FDeviceInfo->GetProtectedMemoryStorageFolder(false);
    if (clear && Overlap(PMCardFolder, pmFolder))
        throw ECardFolderIsStorageFolder(Format(rstrCardFolderIsStorageFolder, PMCardFolder));

    // Every daily-report file to be read is a regular file: a pipe, a
    // device or a folder in its place is refused before anything is read or
    // stored.
    // A folder of the card that is a link leading nowhere is refused the
    // same way, naming it: its daily reports cannot be read.
    QStringList linksToNothing;
    QList<TCardDailyReportFile> files = CardDailyReportFiles(PMCardFolder, &linksToNothing);
    for (const QString& link : linksToNothing)
        if (QString reason; !IsRegularFile(link, reason))
            throw EPMFileError(Format(rstrCardFolderNotOpened, link, reason));
    files.removeIf([&](const TCardDailyReportFile& f) { return f.Number < Parameters->FromDailyReportNumber; });
    const auto cannotRead = [](const QString& Path, const QString& Reason) {
        return EPMFileError(Format(rstrCardFileNotOpened, Path, Reason));
    };
    for (const TCardDailyReportFile& file : files)
        if (QString reason; !IsRegularFile(file.Path, reason))
            throw cannotRead(file.Path, reason);

    // "Device.Info" is written once the read is complete: a failed read
    // leaves it as it was, and a device stored for the first time gets its
    // folder only then (a fresh one, as for a read that replaces).
    FStore.NoteEarlierStore();
    const bool firstRead = !QFileInfo::exists(ExcludeTrailingPathDelimiter(FDeviceInfo->GetDeviceStorageFolder(false)));
    if (clear || firstRead) {
        StorageFolder = FStore.BeginReplacement();
    } else {
        FAddsInPlace = true;
        StorageFolder = FStore.BeginInPlace();
    }
    CreateStore(StorageFolder, !FStore.Replaces());
    TStoreRelease release{*this};

    {
        TProgressInfoGuard guard;
        StartProgress();
        ResetJPKCount();
        FReportSkips.clear();
        for (const TCardDailyReportFile& file : files) {
            LastDailyReportNumber = file.Number;
            UpdateProgress();
            QString reason;
            if (!ReadWholeFile(file.Path, MaxDailyReportFileSize, DailyReportBuffer, reason))
                throw cannotRead(file.Path, reason);
            const auto damaged = [&](const QString& Cause) { return Format(rstrCardFileDamaged, file.Path, Cause); };
            // A broken record layout says what is broken in the program's
            // words already: the file is named before it.
            try {
                CallNamingDamagedData([&] { ParseDataInStreamMode(file.Path); }, damaged);
            } catch (const EInvalidDailyReportBufferFormat& e) {
                throw EInvalidDailyReportBufferFormat(damaged(e.Message()));
            } catch (const EAnsiCharArrayToInt64ConvertError& e) {
                throw EAnsiCharArrayToInt64ConvertError(damaged(e.Message()));
            }
        }
    }
    ReleaseStore();
    if (FStore.Replaces()) {
        CommitReplacement();
        // The first read of a device tells when it stored nothing new, as
        // a read that adds does.
        if (!clear || !FStore.StoredBefore())
            FStore.NoteWhetherNothingNew(pmFolder);
    } else {
        FStore.SaveAfterAdding();
    }
    if (!FReportSkips.isEmpty())
        WriteLog(QStringLiteral("Warning: ") + SkippedMessage(), TLoggerFlag::lfDateAndTime);
    return true;
}

QString TInternalStorageProtectedMemoryReader::SkippedMessage() const
{
    if (FReportSkips.isEmpty())
        return NothingNewMessage();
    int64_t documents = 0;
    for (const TCardFileSkip& s : FReportSkips)
        documents += s.Documents;
    QString text = Format(rstrCardDataSkipped, documents);
    const qsizetype named = std::min<qsizetype>(FReportSkips.size(), MaxFilesInMessage);
    for (qsizetype i = 0; i < named; ++i) {
        const TCardFileSkip& s = FReportSkips[i];
        text += QStringLiteral("\r\n") + (s.Bytes > 0 ? Format(rstrCardFileRestSkipped, s.Path, s.Documents, s.Bytes)
                                                      : Format(rstrCardFileDocumentsSkipped, s.Path, s.Documents));
    }
    if (FReportSkips.size() > named)
        text += QStringLiteral("\r\n") + Format(rstrCardMoreFilesSkipped, int64_t(FReportSkips.size() - named));
    if (FStore.NothingNew())
        text += QStringLiteral("\r\n") + NothingNewMessage();
    return text;
}
