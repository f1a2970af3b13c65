#pragma once
// The fiscal-memory record store of one device's record folder ("FMData/").
//
//   - SeparateFiles: one file per record, named
//     "00000123  2021-03-04 05·06·07,089.001" (number, status character,
//     date and time, record ID) and holding ID, number, data size and data;
//   - IndexAndData: "FM.IDX" and "FM.BIN" (FMRecordIndex.h).
//
// Appends may come from several threads: the index-and-data append (data,
// then index item) is one step under the store's lock. Everything else (loads,
// the filter, marks, lookups, backups) runs on one thread.
//
// An append that is cut short (the program killed, the disk full) leaves
// every earlier record readable: the data are written before the item that
// points to them, a failed write is taken back, and before the first append of
// a store the index file is cleared of a partial item at its end and of items
// whose data are not in "FM.BIN" (rewritten in one rename), so later appends
// always line up.
//
// Records are addressed by IndexOfItem, their position in the filtered view
// (the visible rows of the index). A list bound with FillRecordList is told
// of every change of the view (common/ListChangeNotice.h).

#include "common/Exception.h"
#include "common/ListChangeNotice.h"
#include "common/Types.h"
#include "common/UnitText.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMRecordIndex.h"
#include "device_model/FMRecordCatalogue.h"
#include "device_model/FiscalMemoryFilterParameters.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TFiscalMemoryObject;

enum class TFMStorageType { SeparateFiles, IndexAndData };

// Shown as "EInvalidStorageType", like the document store's; a class of its
// own so that both stores' headers can be used together.
class EFMInvalidStorageType : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EInvalidStorageType"; }
};
// A record file that is too short for its header or its data size.
ORM_DECLARE_EXCEPTION(EFMRecordFileReadError, Exception);
// A record file name that would not be a safe path component.
ORM_DECLARE_EXCEPTION(EFMInvalidRecordFileName, Exception);

// Texts of unit "FiscalMemory.Storage".
extern TUnitText rstrFMInvalidStorageType;    // "Nieobsługiwany typ przechowywania danych."
extern TUnitText rstrFMRecordFileDamaged;     // %s file, %d file size, %d data size
extern TUnitText rstrFMInvalidRecordFileName; // %s name
extern TUnitText rstrFMIndexItemSkipped;      // %s index, %d position, %d number, %s data file, %d, %d, %d
extern TUnitText rstrFMStatusCRC;             // " (Błąd CRC!)"
extern TUnitText rstrFMStatusNoLock;          // " (Brak blokady!)"
extern TUnitText rstrFMStatusHidden;          // " (Dane ukryte!)"
extern TUnitText rstrFMStatusCRCNoLock;       // " (Błąd CRC! Brak blokady!)"
extern TUnitText rstrFMStatusCRCHidden;       // " (Błąd CRC! Dane ukryte!)"
extern TUnitText rstrFMStatusNoLockHidden;    // " (Brak blokady! Dane ukryte!)"
extern TUnitText rstrFMStatusAll;             // " (Błąd CRC! Brak blokady! Dane ukryte!)"

// Progress of a filter run: Index counts from 1 to Count.
using TOnFMFilterProgress = std::function<void(int32_t Index, int32_t Count)>;

// How one line of the record list looks.
struct TFMLineAppearance {
    QString Text;
    bool Checked = false;
    TColor Color = clWindowText;
    TFontStyles FontStyle = 0;
};

// The data of the fiscal-mode start record (GetFiscalizationData).
struct TFMFiscalizationData {
    TDateTime DateAndTime = 0;
    QString NIP;
    QString RegistrationNumber;
    QString ProtectedMemoryId;
    TPodtypUrzadzenia DeviceSubType = TPodtypUrzadzenia::PodtypNieznany;
    TSposobNumeracji NumberingType = TSposobNumeracji::NumeracjaNieznana;
    TTypWłasnosci OwnershipType = TTypWłasnosci::TypWlasnosciNieznany;
    TSposobUzytkowania UseType = TSposobUzytkowania::TypUzytkowaniaNieznany;
};

// One record as the store keeps it.
struct TFMStoredRecord {
    int32_t RecordNumber = -1;
    int32_t RecordType = -1; // the record ID
    bool CRCOK = true;
    bool Locked = true;
    bool Hidden = false;
    TBytes BinaryData;
};

class TFM {
public:
    // Creates the folder with its parents; IndexAndData opens (or creates)
    // "FM.IDX" and "FM.BIN" (found without regard to case). An empty folder
    // name gives a store without files. The index is not loaded (LoadIndex).
    // Raises EFMFileError, EFMInvalidStorageType.
    TFM(TFMStorageType AStorageType, const QString& AStorageFolderName);
    ~TFM();
    TFM(const TFM&) = delete;
    TFM& operator=(const TFM&) = delete;

    TFMStorageType StorageType() const { return FStorageType; }
    // With a final "/".
    const QString& StorageFolderName() const { return FStorageFolderName; }
    // SeparateFiles: names seen and names passed by the last filter run.
    const QStringList& Records() const { return FLoadedList; }
    const QStringList& Filtered() const { return FFilteredList; }

    // ---- Writing -----------------------------------------------------------------
    // Hidden records are never stored. SeparateFiles: the record file is
    // written (a file of that name replaced; SkipDuplicate unused).
    // IndexAndData: under the store's lock, nothing when SkipDuplicate and the
    // number is in the loaded index, else data and item appended.
    void Append(int32_t RecordNumber, TDateTime DateAndTime, int32_t RecordType, bool CRCOK, bool Locked,
                bool Hidden, const TBytes& BinaryData, bool SkipDuplicate);
    // Append of a record object (its number, date, ID, flags and data).
    void Save(const TFiscalMemoryObject& Object, bool SkipDuplicate);

    // ---- Reading -----------------------------------------------------------------
    // From an index item: its number, ID, flags and data.
    void Load(const TFMIndexItem& Item, TFMStoredRecord& Record) const;
    // From a record file of the folder: ID, number and data; the flags are
    // left as the caller had them. Raises EFMInvalidRecordFileName,
    // EFMFileError, EFMRecordFileReadError.
    void Load(const QString& FileName, TFMStoredRecord& Record) const;
    // The record at a position of the filtered view.
    void Load(int64_t IndexOfItem, TFMStoredRecord& Record) const;
    // Fill a record object's number, ID, flags and data (not through its class's
    // writer; load into a base object and build the class from it).
    void LoadObject(TFiscalMemoryObject& Object, const QString& FileName) const;
    void LoadObject(TFiscalMemoryObject& Object, int64_t IndexOfItem) const;
    // A base object loaded from a position.
    std::unique_ptr<TFiscalMemoryObject> LoadObject(int64_t IndexOfItem) const;

    // ---- Files (IndexAndData) ---------------------------------------------------------
    // Loads "FM.IDX". Items whose data do not lie within "FM.BIN" are left
    // out; each is reported to the log and in LoadProblems().
    void LoadIndex();
    const QStringList& LoadProblems() const { return FLoadProblems; }
    void SortAndSaveIndex();
    void ReleaseFiles();
    void ReopenFiles();

    // ---- Filtering and the record list --------------------------------------------------
    // Rebuilds the filtered view. Without parameters every loaded item passes
    // (IndexAndData) or every record file without a hidden status character
    // (SeparateFiles). The parameters are copied for the line colours. The
    // bound list is reset.
    void Filter(const TFiscalMemoryViewerParameters* Parameters, const TOnFMFilterProgress& OnProgress = {});
    // Binds the list that shows the filtered view and resets it; null unbinds.
    void FillRecordList(IListChangeNotice* Notice);
    IListChangeNotice* ChangeNotice() const { return FNotice.Notice(); }
    // Text, mark, colour and font style of the line at a position.
    TFMLineAppearance GetLineAppearance(int64_t IndexOfItem, bool Selected) const;
    QString GetDescription(int64_t IndexOfItem) const;
    // The flags of the record at a position (a record file's from its name).
    void GetFlags(int64_t IndexOfItem, bool& CRCOK, bool& Locked, bool& Hidden) const;
    // Events: the kinds listed for the event colour, and service actions that
    // open or close a service, producer or administrator mode.
    bool IsEvent(int64_t IndexOfItem) const;
    // The status text of three flags (" (Błąd CRC!)", ...; empty for none).
    static QString StatusText(bool CRCOK, bool Locked, bool Hidden);
    // The flags of a record file name (searched for the status characters).
    static void FlagsOfFileName(const QString& FileName, bool& CRCOK, bool& Locked, bool& Hidden);

    void CheckAll();
    void UncheckAll();
    int64_t CheckedCount() const;
    bool GetChecked(int64_t IndexOfItem) const;
    void SetChecked(int64_t IndexOfItem, bool Value);
    // Removes the entry from the filtered view only.
    void DeleteFilteredItem(int64_t IndexOfItem);

    int64_t GetFilteredIndexCount() const;
    int64_t GetLoadedIndexCount() const;
    // IndexAndData only.
    const TFMIndexItem* GetFilteredIndexItem(int64_t IndexOfItem) const;
    const TFMIndexItem* GetLoadedIndexItem(int64_t IndexOfItem) const;
    TFMRecordType GetRecordType(int64_t IndexOfItem) const;
    // The record file name without folder.
    QString GetFileName(int64_t IndexOfItem) const;
    int32_t GetRecordNumber(int64_t IndexOfItem) const;
    // Whole days: the date of the record at midnight.
    TDateTime GetDateAndTime(int64_t IndexOfItem) const;
    void GetIndexItemParams(int64_t IndexOfItem, int32_t& RecordNumber, TDateTime& DateAndTime,
                            TFMRecordType& RecordType) const;
    // IndexAndData only.
    int32_t GetSizeOf(int64_t IndexOfItem) const;
    bool IsDailyReport(int64_t IndexOfItem) const;

    // ---- Lookups and backups -------------------------------------------------------
    // Position of the daily report numbered ReportNumber after Offset (which
    // may be -1); Offset when none (the search stops at a greater number).
    int64_t GetIndexOfDailyReport(int64_t Offset, int32_t ReportNumber) const;
    // First daily report from Offset on; the filtered count when none.
    int64_t GetFirstDailyReportRecordIndex(int64_t Offset) const;
    // Last protected-memory change; -1 when none.
    int64_t GetIndexOfLastPMChange() const;
    // The data of the fiscal-mode start record of the view (IndexAndData: the
    // first, SeparateFiles: the last); false, and Data unchanged, when none.
    bool GetFiscalizationData(TFMFiscalizationData& Data) const;
    // Whether a tax-rate change lies between the daily report (a row of the
    // index) and the daily report or fiscal-mode start before it
    // (IndexAndData only).
    bool TaxRatesChangeOccured(const TFMIndexItem* DailyReportItem) const;
    // Names of "FM.IDX" and "FM.BIN" and of two new temporary files holding
    // their copies: whole files when SelectedIndexes is empty, else the chosen
    // filtered records in the given order with fresh offsets. The caller takes
    // over (and removes) the temporary files; on failure they are removed
    // here. IndexAndData only.
    void BackupFiles(const std::vector<int32_t>& SelectedIndexes, QString& IndexFileName, QString& DataFileName,
                     QString& IndexBackupFileName, QString& DataBackupFileName) const;

    // ---- For tests and tools ---------------------------------------------------------
    std::mutex& CriticalSection() const { return FCriticalSection; }
    // The index: every loaded item, the filtered view and the marks.
    TFMIndex* LoadedIndex() const { return FIndex.get(); }
    TFMData* Data() const { return FData.get(); }
    const TFiscalMemoryViewerParameters* ViewerParameters() const
    {
        return FViewerParameters ? &*FViewerParameters : nullptr;
    }

private:
    void AppendRecordFile(const TFMIndexItemRec& Item, const TBytes& BinaryData);
    void AppendIndexAndData(const TFMIndexItemRec& Item, const TBytes& BinaryData, bool SkipDuplicate);
    void LoadRecordFile(const QString& FileName, TFMStoredRecord& Record) const;
    void PrepareAppend();
    void RequireStorage(TFMStorageType type) const;
    const TFMIndexItem* FilteredItem(int64_t IndexOfItem) const;
    const QString& FilteredName(int64_t IndexOfItem) const;

    mutable std::mutex FCriticalSection;
    TFMStorageType FStorageType;
    QString FStorageFolderName;
    QStringList FLoadedList;
    QStringList FFilteredList;
    std::vector<bool> FCheckList;
    std::unique_ptr<TFMIndex> FIndex;
    std::unique_ptr<TFMData> FData;
    TListChangeNotifier FNotice;
    std::optional<TFiscalMemoryViewerParameters> FViewerParameters;
    QStringList FLoadProblems;
    bool FAppendReady = false;
};
