// Record lookups and backups of TFM.

#include "device_model/FMRecordStore.h"

#include "common/Format.h"
#include "device_model/records/DailyReportRecords.h"
#include "device_model/records/IdentityRecords.h"
#include "device_model/records/FiscalMemoryObject.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

TUnitText rstrFMTempFileError{"FiscalMemory.Storage", "Nie można utworzyć pliku tymczasowego w folderze %s.\r\n%s"};

namespace {

// Each of these helpers maps a raw byte from the fiscal-mode record to its enum, with an unknown
// value for any byte not listed.
TPodtypUrzadzenia SubTypeOf(uint8_t v)
{
    switch (v) {
    case 0: return TPodtypUrzadzenia::Standardowa;
    case 1: return TPodtypUrzadzenia::Taksowkowa;
    case 2: return TPodtypUrzadzenia::Apteczna;
    case 3: return TPodtypUrzadzenia::Biletowa;
    case 4: return TPodtypUrzadzenia::Gastronomiczna;
    case 5: return TPodtypUrzadzenia::DoAutomatow;
    case 6: return TPodtypUrzadzenia::Wolnoclowa;
    case 10: return TPodtypUrzadzenia::AutomatyBiletowe;
    default: return TPodtypUrzadzenia::PodtypNieznany;
    }
}

TSposobNumeracji NumberingOf(uint8_t v)
{
    switch (v) {
    case 0: return TSposobNumeracji::NumeracjaGlobalna;
    case 1: return TSposobNumeracji::NumeracjaDobowa;
    default: return TSposobNumeracji::NumeracjaNieznana;
    }
}

TTypWłasnosci OwnershipOf(uint8_t v)
{
    switch (v) {
    case 0: return TTypWłasnosci::Wlasna;
    case 1: return TTypWłasnosci::Dzierzawiona;
    case 2: return TTypWłasnosci::Leasingowana;
    case 3: return TTypWłasnosci::Wynajmowana;
    case 4: return TTypWłasnosci::InnyTypWlasnosci;
    default: return TTypWłasnosci::TypWlasnosciNieznany;
    }
}

TSposobUzytkowania UseOf(uint8_t v)
{
    switch (v) {
    case 0: return TSposobUzytkowania::Stala;
    case 1: return TSposobUzytkowania::Rezerwowa;
    case 2: return TSposobUzytkowania::Mobilna;
    case 3: return TSposobUzytkowania::InnyTypUzytkowania;
    default: return TSposobUzytkowania::TypUzytkowaniaNieznany;
    }
}

bool IsFiscalModeBeg(TFMRecordType t)
{
    return t == TFMRecordType::FiscalModeBeg17 || t == TFMRecordType::FiscalModeBeg60;
}

// A new, empty, uniquely named file "tmpXXXXXX" in the temporary folder,
// kept after the object is gone.
QString CreateTempFile()
{
    // The XXXXXX part is replaced with unique characters when the file is opened.
    QTemporaryFile f(QDir::tempPath() + QStringLiteral("/tmpXXXXXX"));
    // The file must outlive this object, so its name can be handed to the caller, who then owns
    // and must delete it.
    f.setAutoRemove(false);
    if (!f.open())
        throw EFMFileError(Format(rstrFMTempFileError, QDir::tempPath(), f.errorString()));
    return f.fileName();
}

} // namespace

int64_t TFM::GetIndexOfDailyReport(int64_t Offset, int32_t ReportNumber) const
{
    // Loads and decodes the record at a filtered position to read its report number.
    auto reportNo = [this](int64_t position) {
        const auto base = LoadObject(position);
        return int32_t(TDailyReport::Create(base->Index(), base->BinaryData())->Data().No);
    };
    if (FStorageType == TFMStorageType::IndexAndData) {
        RequireStorage(TFMStorageType::IndexAndData);
        // The search starts after Offset and stops at the first report whose number exceeds the
        // target, so report numbers must rise along the list. Example: Offset 4, reports at 7 (no.
        // 10) and 12 (no. 11): target 11 gives 12; target 9 stops at 7 and returns 4.
        for (int64_t i = FIndex->GetNextDailyReportIndex(Offset); i >= 0;
             i = FIndex->GetNextDailyReportIndex(i)) {
            const int32_t no = reportNo(i);
            if (no == ReportNumber)
                return i;
            if (no > ReportNumber)
                break;
        }
        // Offset itself is returned when no report with that number is found.
        return Offset;
    }
    for (int64_t i = std::max<int64_t>(Offset + 1, 0); i < GetFilteredIndexCount(); ++i) {
        if (!IsDailyReport(i))
            continue;
        const int32_t no = reportNo(i);
        if (no == ReportNumber)
            return i;
        if (no > ReportNumber)
            break;
    }
    return Offset;
}

int64_t TFM::GetFirstDailyReportRecordIndex(int64_t Offset) const
{
    if (FStorageType == TFMStorageType::IndexAndData) {
        RequireStorage(TFMStorageType::IndexAndData);
        return FIndex->GetFirstDailyReportRecordIndex(Offset);
    }
    const int64_t count = GetFilteredIndexCount();
    // A negative Offset is clamped to 0; when no daily report follows, the count is returned, one
    // past the end.
    for (int64_t i = std::max<int64_t>(Offset, 0); i < count; ++i)
        if (FMInfo().IsDailyReport(FFilteredList[qsizetype(i)]))
            return i;
    return count;
}

int64_t TFM::GetIndexOfLastPMChange() const
{
    if (FStorageType == TFMStorageType::IndexAndData) {
        RequireStorage(TFMStorageType::IndexAndData);
        return FIndex->GetIndexOfLastPMChange();
    }
    for (int64_t i = GetFilteredIndexCount() - 1; i >= 0; --i)
        if (FMInfo().GetTypeByFileName(FFilteredList[qsizetype(i)]) == TFMRecordType::ProtectedMemoryChange)
            return i;
    // -1 when the filtered list has no protected memory change.
    return -1;
}

bool TFM::GetFiscalizationData(TFMFiscalizationData& Data) const
{
    int64_t found = -1;
    // Stays empty in folder mode; in index mode it holds the list lock until the record has been
    // decoded.
    std::unique_lock<std::recursive_mutex> g;
    if (FStorageType == TFMStorageType::IndexAndData) {
        RequireStorage(TFMStorageType::IndexAndData);
        g = FIndex->LockList();
        const auto& visible = FIndex->VisibleRows();
        // Index mode takes the first fiscal-mode start among the visible rows, while folder mode
        // scans from the end and takes the last one.
        for (size_t i = 0; i < visible.size() && found < 0; ++i)
            if (IsFiscalModeBeg(FIndex->Rows()[size_t(visible[i])].FMRecordType()))
                found = int64_t(i);
    } else {
        for (int64_t i = GetFilteredIndexCount() - 1; i >= 0 && found < 0; --i)
            if (IsFiscalModeBeg(FMInfo().GetTypeByFileName(FFilteredList[qsizetype(i)])))
                found = i;
    }
    // On failure Data is left untouched; it is written only once every field has been built.
    if (found < 0)
        return false;
    const auto base = LoadObject(found);
    const auto beg = TFiscalModeBeg::Create(base->Id(), base->Index(), base->BinaryData());
    const TFiscalModeBegRecord& r = beg->Data();
    TFMFiscalizationData d;
    d.DateAndTime = FMDateTimeToDateTime(r.Date);
    d.NIP = FMText::AnsiField(reinterpret_cast<const uint8_t*>(r.TaxIdNo), int(sizeof r.TaxIdNo));
    d.RegistrationNumber = FMText::AnsiField(reinterpret_cast<const uint8_t*>(r.RegNo), int(sizeof r.RegNo));
    d.ProtectedMemoryId =
        FMText::AnsiField(reinterpret_cast<const uint8_t*>(r.ProtectedMemoryId), int(sizeof r.ProtectedMemoryId));
    d.DeviceSubType = SubTypeOf(r.DeviceType);
    d.NumberingType = NumberingOf(r.ReceiptNumberingType);
    d.OwnershipType = OwnershipOf(r.OwnershipType);
    d.UseType = UseOf(r.UseType);
    Data = d;
    return true;
}

bool TFM::TaxRatesChangeOccured(const TFMIndexItem* DailyReportItem) const
{
    RequireStorage(TFMStorageType::IndexAndData);
    auto g = FIndex->LockList();
    const auto& items = FIndex->Rows();
    // -1 when the item is not a row of the current list.
    const int64_t row = FIndex->RowOf(DailyReportItem);
    if (row < 0)
        return false;
    // Walks backward from the row just before the report; the previous daily report or fiscal-mode
    // start ends the search with false.
    for (auto i = std::make_reverse_iterator(items.begin() + row); i != items.rend(); ++i) {
        const TFMRecordType t = i->FMRecordType();
        if (TFMInfo::IsDailyReport(t) || IsFiscalModeBeg(t))
            return false;
        if (t == TFMRecordType::TaxRatesChange)
            return true;
    }
    return false;
}

void TFM::BackupFiles(const std::vector<int32_t>& SelectedIndexes, QString& IndexFileName, QString& DataFileName,
                      QString& IndexBackupFileName, QString& DataBackupFileName) const
{
    RequireStorage(TFMStorageType::IndexAndData);
    QString indexBackup, dataBackup;
    // Both temporary files are created before any data is written, so a failure at any later step
    // can remove both.
    try {
        indexBackup = CreateTempFile();
        dataBackup = CreateTempFile();
        // With no selection, the full index and data files are copied while the critical section
        // is held.
        if (SelectedIndexes.empty()) {
            std::lock_guard lock(FCriticalSection);
            FIndex->BackupToFile(indexBackup);
            FData->BackupToFile(dataBackup);
        } else {
            TFMIndex newIndex(indexBackup);
            TFMData newData(dataBackup);
            auto g = FIndex->LockList();
            for (const int32_t position : SelectedIndexes) {
                // Selected values are positions in the visible set, as used by the accessors.
                const TFMIndexItem* item = &FIndex->Visible(position);
                const TBytes bytes = FData->Loaded(item->RecordOffset(), item->RecordSize());
                TFMIndexItemRec rec = item->Data();
                // The record offset in rec is passed to Append, and the size is then set to the
                // number of bytes actually loaded before the index entry is written.
                newData.Append(bytes, rec.RecordOffset);
                rec.RecordSize = int32_t(bytes.size());
                newIndex.Append(rec);
            }
        }
    } catch (...) {
        // A name is empty only if its file was never created; whatever exists is removed and the
        // exception is passed on.
        if (!indexBackup.isEmpty())
            QFile::remove(indexBackup);
        if (!dataBackup.isEmpty())
            QFile::remove(dataBackup);
        throw;
    }
    // Output parameters are written only after every step succeeded, so on a throw the caller's
    // strings keep their old values.
    IndexFileName = FIndex->GetFileName();
    DataFileName = FData->GetFileName();
    IndexBackupFileName = indexBackup;
    DataBackupFileName = dataBackup;
}
