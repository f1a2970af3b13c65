#pragma once
// The index and data files of the fiscal-memory record store.
//
// "FM.IDX": a headerless array of 31-byte items (TFMIndexItemRec), one per
// record, item n at byte 31 * n; bytes after the last whole item belong to no
// item. "FM.BIN": the raw data of every record back to back, found only
// through the items' offsets and sizes.
//
// TFMIndex is an item list guarded by its own re-entrant lock, optionally
// bound to an index file; TFMData is the data file. Appends to both files are
// serialised by the store's lock (TFM), which is always taken before an index
// list's lock, never the other way round.

#include "common/Exception.h"
#include "common/StoreFile.h"
#include "common/Types.h"
#include "common/UnitText.h"
#include "device_model/FMRecordCatalogue.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

ORM_DECLARE_EXCEPTION(EFMIndexReadError, Exception);
ORM_DECLARE_EXCEPTION(EFMIndexWriteError, Exception);
ORM_DECLARE_EXCEPTION(EFMDataFileNotOpen, Exception);
ORM_DECLARE_EXCEPTION(EFMDataWriteError, Exception);
ORM_DECLARE_EXCEPTION(EFMDataReadError, Exception);
// A store file that cannot be opened, created or copied.
ORM_DECLARE_EXCEPTION(EFMFileError, Exception);
// A list position outside the list.
ORM_DECLARE_EXCEPTION(EFMListIndexError, Exception);

// Texts of unit "FiscalMemory.Storage".
extern TUnitText rstrFMIndexReadError;     // "Błąd podczas odczytywania indeksu pamięci fiskalnej."
extern TUnitText rstrFMIndexWriteError;    // "Błąd podczas zapisywania indeksu pamięci fiskalnej."
extern TUnitText rstrFMDataFileNotOpen;    // "Plik pamięci fiskalnej nie został otwarty."
extern TUnitText rstrFMDataWriteError;     // "Błąd podczas zapisywania danych do pliku pamięci fiskalnej."
extern TUnitText rstrFMDataReadError;      // "Błąd podczas odczytywania danych z pliku pamięci fiskalnej."
extern TUnitText rstrFMDataRangeError;     // %s file, %d offset, %d size, %d file size
extern TUnitText rstrFMFileOpenError;      // %s file name, %s system message
extern TUnitText rstrFMFileCreateError;    // %s file name, %s system message
extern TUnitText rstrFMListIndexError;     // %d position, %d count
extern TUnitText rstrFMIndexTail;          // %s file, %d stray bytes, %d whole items
extern TUnitText rstrFMIndexRepaired;      // %s file, %d items dropped, %d bytes dropped

// One item of "FM.IDX": exactly 31 little-endian bytes in the order of the
// fields, no padding.
struct TFMIndexItemRec {
    static constexpr int Size = 31;

    // In memory the fields are ordered for size (32 bytes); the file order is
    // that of ToBytes.
    TDateTime DateAndTime = 0;
    int64_t RecordOffset = -1;
    int32_t RecordNumber = -1;
    int32_t RecordType = 0; // the record ID in the device
    int32_t RecordSize = 0;
    bool CRCOK = true;
    bool Locked = true;
    bool Hidden = false;

    void Reset() { *this = TFMIndexItemRec(); }
    QByteArray ToBytes() const;
    void ToBytes(char* out) const;
    // From 31 bytes at `in`; a Boolean byte other than 0 reads True.
    static TFMIndexItemRec FromBytes(const char* in);
    bool operator==(const TFMIndexItemRec&) const = default;
};

class TFMIndexItem {
public:
    TFMIndexItem() = default;
    explicit TFMIndexItem(const TFMIndexItemRec& rec) : FData(rec) {}
    // Reads 31 bytes at the device's position; fewer raise EFMIndexReadError.
    static std::unique_ptr<TFMIndexItem> CreateFromStream(QIODevice& Stream);

    void Reset()
    {
        FData.Reset();
        FChecked = false;
    }
    void LoadFromStream(QIODevice& Stream);
    // Fewer than 31 bytes written raise EFMIndexWriteError.
    void SaveToStream(QIODevice& Stream) const;

    const TFMIndexItemRec& Data() const { return FData; }
    TFMIndexItemRec& Data() { return FData; }

    int32_t RecordNumber() const { return FData.RecordNumber; }
    void SetRecordNumber(int32_t v) { FData.RecordNumber = v; }
    TDateTime DateAndTime() const { return FData.DateAndTime; }
    void SetDateAndTime(TDateTime v) { FData.DateAndTime = v; }
    int32_t RecordType() const { return FData.RecordType; }
    void SetRecordType(int32_t v) { FData.RecordType = v; }
    int64_t RecordOffset() const { return FData.RecordOffset; }
    void SetRecordOffset(int64_t v) { FData.RecordOffset = v; }
    int32_t RecordSize() const { return FData.RecordSize; }
    void SetRecordSize(int32_t v) { FData.RecordSize = v; }
    bool CRCOK() const { return FData.CRCOK; }
    void SetCRCOK(bool v) { FData.CRCOK = v; }
    bool Locked() const { return FData.Locked; }
    void SetLocked(bool v) { FData.Locked = v; }
    bool Hidden() const { return FData.Hidden; }
    void SetHidden(bool v) { FData.Hidden = v; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool v) { FChecked = v; }

    // The kind of the item's ID (Unknown for an ID of no kind) and its bit.
    TFMRecordType FMRecordType() const;
    uint64_t Int64RecordType() const;

    // "00000123 2021-03-04 05:06:07,089 <kind name>"; an ID of no kind shows
    // "Nieznany typ rekordu".
    QString GetDescription() const;
    // The record file name ("00000123  2021-03-04 05·06·07,089.001"), joined
    // to a non-empty Directory with one "/".
    QString GetFileName(const QString& Directory = QString()) const;
    // The three pieces of the file-name format around the status character.
    static QString GetFileNameFormat(QChar StatusChar);
    // The status character of a record's three flags.
    static QChar StatusChar(bool CRCOK, bool Locked, bool Hidden);
    // The flags a status character stands for; false for a character of no row.
    static bool FlagsOfStatusChar(QChar c, bool& CRCOK, bool& Locked, bool& Hidden);

private:
    friend class TFMIndex;
    // The mark sits in the record's padding: an item takes 32 bytes.
    [[no_unique_address]] TFMIndexItemRec FData;
    bool FChecked = false;
};

// The kind bits of the record IDs 0..63, taken from the catalogue once (its
// IDs and kinds never change); for scans over many items.
inline constexpr int FMKindBitsByIDSize = 64;
const uint64_t* FMKindBitsByID();

class TFMIndex {
public:
    // An empty FileName gives a list without a file. Otherwise the file is
    // opened for reading and writing, created empty when missing; raises
    // EFMFileError.
    explicit TFMIndex(const QString& FileName = QString());
    ~TFMIndex();
    TFMIndex(const TFMIndex&) = delete;
    TFMIndex& operator=(const TFMIndex&) = delete;

    // The list lock (re-entrant). Hold it while walking Items().
    std::unique_lock<std::recursive_mutex> LockList() const { return std::unique_lock(FLock); }
    // The items; only while the lock is held.
    const std::vector<TFMIndexItem*>& Items() const { return FItems; }

    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool value) { FOwnsObjects = value; }
    QString GetFileName() const;
    bool IsFileOpen() const;
    // The size of the open file; -1 without one.
    int64_t FileSize() const;

    int64_t Count() const;
    // Raises EFMListIndexError outside 0..Count-1.
    TFMIndexItem* GetItems(int64_t Index) const;
    // The item with that number nearest the end of the list; null when none.
    TFMIndexItem* GetByRecordNumber(int32_t RecordNumber) const;
    // Frees the items (last first) when the list owns them; empties the list.
    void Clear();
    // Adds an item at the end (a list that does not own its items refers to
    // items of another list); never searches.
    void Add(TFMIndexItem* Item);
    // Removes the item at the position (freed when owned).
    void Delete(int64_t Index);
    // Replaces the list with the given items (a list that does not own its
    // items refers to items of another list).
    void Assign(std::vector<TFMIndexItem*>&& Items);
    // Removes (and frees when owned) every item for which Pred is true;
    // returns how many were removed.
    template <class P> int64_t RemoveIf(P Pred);

    // Reads every whole item of the file into a cleared list. Stray bytes
    // after the last whole item are left alone and reported to the log; their
    // count is TailBytes(). Nothing without a file.
    void Load();
    int64_t TailBytes() const { return FTailBytes; }
    // Replaces the file with every item in list order (written beside it and
    // renamed over it, so an interrupted save leaves the old index whole).
    void Save();
    // Ascending record number, then Save.
    void SortAndSave();
    // Writes the item at the end of the file (a partial item found there is
    // dropped first and reported) and then adds it to the list; a failed write
    // adds nothing and leaves the file as it was. Without an open file only
    // adds the item.
    void Append(const TFMIndexItemRec& Data);
    // Makes the file safe to append to: a partial item at its end and every
    // item whose data would not lie within a data file of DataSize bytes are
    // removed from the file (rewritten in one rename), so a later append can
    // neither misalign nor bring such an item back to life. The list is not
    // changed. Returns the number of items removed; reports to the log.
    int64_t DropUnusableItems(int64_t DataSize);
    // Whether the item's data lie within a data file of DataSize bytes.
    static bool ItemFits(const TFMIndexItemRec& Item, int64_t DataSize)
    {
        return StoreRangeFits(Item.RecordOffset, Item.RecordSize, DataSize);
    }

    void CheckAll();
    void UncheckAll();
    int64_t CheckedCount() const;
    bool GetChecked(int64_t Index) const;
    void SetChecked(int64_t Index, bool Value);

    bool IsDailyReport(int64_t IndexOfItem) const;
    // First daily report after Index; -1 when none.
    int64_t GetNextDailyReportIndex(int64_t Index) const;
    int64_t GetFirstDailyReportIndex() const { return GetNextDailyReportIndex(-1); }
    // First daily report from Offset on; Count when none.
    int64_t GetFirstDailyReportRecordIndex(int64_t Offset) const;
    // Last protected-memory change (ID 30); -1 when none.
    int64_t GetIndexOfLastPMChange() const;

    // Copies the whole file into BackupFileName (replaced) in 1 MiB blocks.
    // Nothing without an open file.
    void BackupToFile(const QString& BackupFileName);
    void ReleaseFile();
    // Opens the remembered file again (it must exist) at the remembered position.
    void ReopenFile();

private:
    void DropNumberMap();
    bool InBlock(const TFMIndexItem* i) const
    {
        return !FBlock.empty() && !std::less<const TFMIndexItem*>()(i, FBlock.data()) &&
               std::less<const TFMIndexItem*>()(i, FBlock.data() + FBlock.size());
    }
    mutable std::recursive_mutex FLock;
    std::vector<TFMIndexItem*> FItems;
    // The items of the last load, allocated at once.
    std::vector<TFMIndexItem> FBlock; // reserved once: its items never move
    // The last item of each record number, built on the first
    // GetByRecordNumber and kept up to date by appends.
    mutable std::unordered_map<int32_t, TFMIndexItem*> FByNumber;
    mutable bool FByNumberValid = false;
    bool FOwnsObjects = true;
    TStoreFile FFile;
    int64_t FTailBytes = 0;
};

template <class P> int64_t TFMIndex::RemoveIf(P Pred)
{
    auto g = LockList();
    std::vector<TFMIndexItem*> kept;
    kept.reserve(FItems.size());
    int64_t removed = 0;
    for (TFMIndexItem* i : FItems) {
        if (Pred(*i)) {
            ++removed;
            if (FOwnsObjects && !InBlock(i))
                delete i;
        } else
            kept.push_back(i);
    }
    FItems.swap(kept);
    if (removed)
        DropNumberMap();
    return removed;
}

class TFMData {
public:
    explicit TFMData(const QString& FileName = QString());
    ~TFMData();
    TFMData(const TFMData&) = delete;
    TFMData& operator=(const TFMData&) = delete;

    QString GetFileName() const;
    bool IsFileOpen() const { return FFile.IsOpen(); }
    // The current size of the file; EFMDataFileNotOpen without one.
    int64_t FileSize() const;

    // Offset := the file size; writes all bytes there and flushes them. An
    // empty array writes nothing. A failed write cuts the file back to Offset.
    // Raises EFMDataFileNotOpen, EFMDataWriteError.
    void Append(const QByteArray& Bytes, int64_t& Offset);
    // Size bytes from Offset. Raises EFMDataFileNotOpen, and EFMDataReadError
    // (naming the file) when the range is negative or does not lie within the
    // file (checked before anything is allocated) or fewer bytes are read.
    QByteArray Loaded(int64_t Offset, int64_t Size) const;

    void BackupToFile(const QString& BackupFileName);
    void ReleaseFile();
    void ReopenFile();

private:
    TStoreFile FFile;
};

// Copies the whole of Source from offset 0 into a new BackupFileName in 1 MiB
// blocks, restoring Source's position; raises EFMFileError.
void FMCopyFile(QFile& Source, const QString& BackupFileName);
