#include "device_link/PMReadStore.h"

#include "common/ConfigString.h"
#include "common/Exception.h"
#include "common/Folders.h"
#include "common/Leftovers.h"
#include "device_link/DeviceStoreReplacement.h"
#include "device_model/DeviceFolderRule.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FileNameNoCase.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMStoredIds.h"

#include <QFileInfo>
#include <algorithm>
#include <ctime>
#include <limits>

namespace {

int64_t RealTimeNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

TPMReadStore::TPMReadStore() = default;
TPMReadStore::~TPMReadStore() = default;

void TPMReadStore::Begin(TDeviceInfo* Info, std::optional<TPMCounters> Told, int32_t FromReport,
                         const QString& DataSource)
{
    FInfo = Info;
    FTold = Told;
    FFromReport = FromReport;
    FDataSource = DataSource;
    FPM = nullptr;
    FReplacement.reset();
    FAddingNote.reset();
    FNote = TPMAddingNote();
    FEarlierIds.reset();
    FStoredBefore = true;
    FNothingNew = false;
    FEarlierDocumentsDropped = 0;
    FFreshFolder.clear();
    FReplacedFolder.clear();
    FReportsWhole.clear();
    FReportsNotWhole.clear();
    FNotedReports = 0;
    FReportsInDocuments = 0;
}

void TPMReadStore::RecoverDeviceFolder(const TDeviceInfo& Info)
{
    // Only in a device folder the reads may write to: none through a link,
    // none of the program's own folders.
    const QString folder = ExcludeTrailingPathDelimiter(Info.GetDeviceStorageFolder(false));
    if (DeviceFolderRefusal(folder, GetConfigStorageFolderName(Info.ConfigString())).isEmpty())
        ::RecoverDeviceFolder(folder);
}

bool TPMReadStore::KeepEarlierDeviceInfo(TDeviceInfo& Info)
{
    TDeviceInfo earlier(Info.ConfigString());
    try {
        RecoverDeviceFolder(Info);
        earlier.LoadFrom(Info.GetDeviceStorageFolder(false));
    } catch (const Exception&) {
        return false;
    }
    if (earlier.NumerUnikatowy() != Info.NumerUnikatowy())
        return false;
    Info.Assign(earlier);
    return true;
}

void TPMReadStore::NoteEarlierStore()
{
    const QString folder = FInfo->GetProtectedMemoryStorageFolder(false);
    FEarlierIds = PMStoredIdsIfReadable(folder);
    const QFileInfo earlier(ExcludeTrailingPathDelimiter(folder));
    FStoredBefore = earlier.exists() || earlier.isSymLink();
}

QString TPMReadStore::BeginReplacement()
{
    FReplacement = std::make_unique<TDeviceStoreReplacement>(*FInfo, TDeviceInfo::GetProtectedMemoryStorageName(),
                                                             false, FDataSource);
    FFreshFolder = FReplacement->Folder();
    FReplacedFolder = FReplacement->Target();
    return FFreshFolder;
}

QString TPMReadStore::BeginInPlace()
{
    // The folder rule first: nothing is written into a folder it refuses.
    const QString deviceFolder = FInfo->GetDeviceStorageFolder(true);
    const QString storeFolder = FInfo->GetProtectedMemoryStorageFolder(false);
    // What the store was: the data of its index so far are on the disk (the
    // read before synced them).
    const QString data = FindEntryNoCase(ExcludeTrailingPathDelimiter(storeFolder), QStringLiteral("PM.BIN"));
    FNote.DataBytes = data.isEmpty() ? -1 : QFileInfo(data).size();
    FNote.SinceNs = RealTimeNs();
    // Once the store holds the last document the device tells of, it holds
    // every daily report the device counts as well.
    if (FTold && FTold->LastJPKId > 0) {
        FNote.Counters = FTold;
        FNote.StoredUpTo = FTold->LastJPKId;
    }
    FAddingNote = std::make_unique<TAddingNote>(deviceFolder, FNote.Text());
    return FInfo->GetProtectedMemoryStorageFolder(true);
}

int64_t TPMReadStore::HighestNow() const
{
    int64_t highest = FEarlierIds ? HighestJPKId(*FEarlierIds) : -1;
    if (FPM)
        highest = std::max(highest, FPM->HighestAppended());
    return highest;
}

int32_t TPMReadStore::ReportsStoredWhole() const
{
    if (FFromReport < 1)
        return 0;
    int32_t n = FFromReport - 1;
    while (n < std::numeric_limits<int32_t>::max() && FReportsWhole.contains(n + 1))
        ++n;
    if (FTold && FTold->DailyReports >= 0)
        n = std::min(n, FTold->DailyReports);
    return n >= FFromReport ? n : 0;
}

void TPMReadStore::ReportParsed(int32_t Report, bool Whole)
{
    if (Whole)
        FReportsWhole.insert(Report);
    else
        FReportsNotWhole.append(Report);
    if (!FAddingNote)
        return;
    const int32_t reports = ReportsStoredWhole();
    if (reports <= FNotedReports)
        return;
    // The note now vouches for these daily reports while the store holds
    // the highest document appended so far: a power loss that cuts any of
    // them takes the claim back (the recovery finds it cut).
    const int64_t highest = HighestNow();
    if (highest < 1)
        return;
    TPMAddingNote note = FNote;
    note.Counters = TPMCounters{reports, highest};
    note.StoredUpTo = highest;
    // Not synced: a power cut that loses this claim loses nothing the
    // recovery needs (it then vouches for less), and the store's own sync
    // comes before "Device.Info" anyway.
    FAddingNote->Update(note.Text(), false);
    FNote = note;
    FNotedReports = reports;
}

void TPMReadStore::NoteDailyReportDocument(int32_t Number)
{
    FReportsInDocuments = std::max(FReportsInDocuments, Number);
}

TPMCounters TPMReadStore::EarlierCounters(bool& Known) const
{
    TDeviceInfo earlier(FInfo->ConfigString());
    Known = false;
    try {
        earlier.LoadFrom(FInfo->GetDeviceStorageFolder(false));
    } catch (const Exception&) {
        // An unreadable file gives nothing to keep; what it gave so far is
        // taken only for the same device.
    }
    if (earlier.NumerUnikatowy() != FInfo->NumerUnikatowy())
        return {};
    Known = true;
    return TPMCounters{earlier.LiczbaRaportowDobowych(), earlier.OstatniJPKID()};
}

TPMReadCounters TPMReadStore::ReadCounters(int64_t Highest) const
{
    TPMReadCounters r;
    if (FTold) {
        r.ToldReports = FTold->DailyReports;
        r.ToldLastJPKId = FTold->LastJPKId;
    }
    r.ReportsInDocuments = FReportsInDocuments;
    r.HighestWhole = Highest;
    return r;
}

void TPMReadStore::CommitReplacement()
{
    if (!FReplacement)
        return;
    const QString folder = FReplacement->Folder();
    const int64_t dropped = EarlierDocumentsNotIn(folder);
    const std::optional<QSet<int64_t>> ids = PMStoredIdsIfReadable(folder);
    const TPMCounters c = DecideReadCounters(ReadCounters(ids ? HighestJPKId(*ids) : -1));
    FInfo->SetLiczbaRaportowDobowych(c.DailyReports);
    FInfo->SetOstatniJPKID(c.LastJPKId);
    FReplacement->Commit(*FInfo);
    FReplacement.reset();
    FEarlierDocumentsDropped = dropped;
}

void TPMReadStore::CommitPartOfFirstRead()
{
    if (!FReplacement)
        return;
    const std::optional<QSet<int64_t>> ids = PMStoredIdsIfReadable(FReplacement->Folder());
    if (!ids || ids->isEmpty())
        return;
    // What a read that failed stored: the daily reports stored whole, and no
    // last document beyond the store's.
    TPMReadCounters r = ReadCounters(HighestJPKId(*ids));
    r.ToldReports = std::max(ReportsStoredWhole(), FReportsInDocuments);
    r.ToldLastJPKId = -1;
    const TPMCounters c = DecideReadCounters(r);
    FInfo->SetLiczbaRaportowDobowych(c.DailyReports);
    FInfo->SetOstatniJPKID(c.LastJPKId);
    FReplacement->Commit(*FInfo);
    FReplacement.reset();
}

void TPMReadStore::DropReplacement()
{
    FReplacement.reset();
}

void TPMReadStore::SaveAfterAdding()
{
    const QString storeFolder = FInfo->GetProtectedMemoryStorageFolder(false);
    const std::optional<QSet<int64_t>> now = PMStoredIdsIfReadable(storeFolder);
    FNothingNew = NothingNewAmong(now);
    const int64_t highest = now ? HighestJPKId(*now) : -1;
    TPMReadCounters r = ReadCounters(highest);
    bool known = false;
    const TPMCounters earlier = EarlierCounters(known);
    if (known)
        r.Earlier = earlier;
    const TPMCounters c = DecideReadCounters(r);
    FInfo->SetLiczbaRaportowDobowych(c.DailyReports);
    FInfo->SetOstatniJPKID(c.LastJPKId);
    // Whatever is saved, the note goes only once the store is on the disk
    // (a read that stores no new document may still have written a new
    // certificate).
    if (FNothingNew || !FTold) {
        // The store may hold what a run cut off before its "Device.Info" was
        // saved stored: the counters follow it, nothing else changes, and a
        // file already right stays as it is. So too after a file, which
        // tells nothing of the device but its documents.
        FInfo->SyncStore(storeFolder);
        TDeviceInfo::RaiseCounters(FInfo->GetDeviceStorageFolder(false), c.DailyReports, c.LastJPKId);
    } else {
        if (FAddingNote) {
            TPMAddingNote note = FNote;
            note.Counters = c;
            note.StoredUpTo = highest;
            FAddingNote->Update(note.Text());
            FNote = note;
        }
        FInfo->SaveAfterStore(storeFolder);
    }
    if (FAddingNote) {
        FAddingNote->Remove();
        FAddingNote.reset();
    }
}

int32_t TPMReadStore::NextDailyReport() const
{
    return ::NextDailyReport(FTold ? FTold->DailyReports : -1, FReportsNotWhole);
}

int64_t TPMReadStore::EarlierDocumentsNotIn(const QString& Folder) const
{
    int64_t dropped = 0;
    const std::optional<QSet<int64_t>> read = PMStoredIdsIfReadable(Folder);
    if (read && FEarlierIds)
        for (const int64_t id : *FEarlierIds)
            dropped += !read->contains(id);
    return dropped;
}

void TPMReadStore::NoteWhetherNothingNew(const QString& Folder)
{
    FNothingNew = NothingNewAmong(PMStoredIdsIfReadable(Folder));
}

bool TPMReadStore::NothingNewAmong(const std::optional<QSet<int64_t>>& Now) const
{
    return Now && FEarlierIds &&
           std::all_of(Now->begin(), Now->end(), [this](int64_t Id) { return FEarlierIds->contains(Id); });
}
