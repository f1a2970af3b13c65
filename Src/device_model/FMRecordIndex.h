#pragma once
// The index and data files of the fiscal-memory record store.
//
// "FM.IDX": a headerless array of 31-byte items (TFMIndexItemRec), one per
// record, item n at byte 31 * n; bytes after the last whole item belong to no
// item. "FM.BIN": the raw data of every record back to back, found only
// through the items' offsets and sizes.
//
// TFMIndex is the record index (rows, visible rows and marks) guarded by its
// own re-entrant lock, optionally bound to an index file; TFMData is the data
// file. Appends to both files are
// serialised by the store's lock (TFM), which is always taken before an index
// list's lock, never the other way round.

#include "common/Exception.h"
#include "common/RecordIndex.h"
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
    // From 31 bytes at `in`; a Boolean byte other than 0 reads True. Inline:
    // a load parses every item of the file.
    static TFMIndexItemRec FromBytes(const char* in)
    {
        const char* p = in;
        TFMIndexItemRec r;
        r.RecordNumber = StoreGet<int32_t>(p);
        r.DateAndTime = StoreGetDouble(p);
        r.RecordType = StoreGet<int32_t>(p);
        r.CRCOK = StoreGet<uint8_t>(p) != 0;
        r.Locked = StoreGet<uint8_t>(p) != 0;
        r.Hidden = StoreGet<uint8_t>(p) != 0;
        r.RecordOffset = StoreGet<int64_t>(p);
        r.RecordSize = StoreGet<int32_t>(p);
        return r;
    }
    bool operator==(const TFMIndexItemRec&) const = default;
};

struct TFMIndexTraits;

// One row of the record index: an item of "FM.IDX".
class TFMIndexItem : public TIndexItemBase<TFMIndexItem, TFMIndexItemRec, TFMIndexTraits> {
public:
    using TIndexItemBase::TIndexItemBase;

    const TFMIndexItemRec& Data() const { return FRec; }
    TFMIndexItemRec& Data() { return FRec; }
    // The number the index looks rows up by.
    int32_t Key() const { return FRec.RecordNumber; }

    int32_t RecordNumber() const { return FRec.RecordNumber; }
    void SetRecordNumber(int32_t v) { FRec.RecordNumber = v; }
    TDateTime DateAndTime() const { return FRec.DateAndTime; }
    void SetDateAndTime(TDateTime v) { FRec.DateAndTime = v; }
    int32_t RecordType() const { return FRec.RecordType; }
    void SetRecordType(int32_t v) { FRec.RecordType = v; }
    int64_t RecordOffset() const { return FRec.RecordOffset; }
    void SetRecordOffset(int64_t v) { FRec.RecordOffset = v; }
    int32_t RecordSize() const { return FRec.RecordSize; }
    void SetRecordSize(int32_t v) { FRec.RecordSize = v; }
    bool CRCOK() const { return FRec.CRCOK; }
    void SetCRCOK(bool v) { FRec.CRCOK = v; }
    bool Locked() const { return FRec.Locked; }
    void SetLocked(bool v) { FRec.Locked = v; }
    bool Hidden() const { return FRec.Hidden; }
    void SetHidden(bool v) { FRec.Hidden = v; }

    // The kind of the item's ID (Unknown for an ID of no kind) and its bit.
    TFMRecordType FMRecordType() const;
    uint64_t Int64RecordType() const;

    // "00000123 2021-03-04 05:06:07,089 <kind name>"; an ID of no kind shows
    // "Nieznany typ rekordu".
    QString GetDescription() const;
    // The description of a record of that number, time and kind name.
    static QString Description(int64_t RecordNumber, TDateTime DateAndTime, const QString& KindName);
    // The record file name ("00000123  2021-03-04 05·06·07,089.001"), joined
    // to a non-empty Directory with one "/".
    QString GetFileName(const QString& Directory = QString()) const;
    // The three pieces of the file-name format around the status character.
    static QString GetFileNameFormat(QChar StatusChar);
    // The status character of a record's three flags.
    static QChar StatusChar(bool CRCOK, bool Locked, bool Hidden);
    // The flags a status character stands for; false for a character of no row.
    static bool FlagsOfStatusChar(QChar c, bool& CRCOK, bool& Locked, bool& Hidden);

};

// The kind bits of the record IDs 0..63, taken from the catalogue once (its
// IDs and kinds never change); for scans over many items.
inline constexpr int FMKindBitsByIDSize = 64;
const uint64_t* FMKindBitsByID();

// The errors and log messages of the record index.
struct TFMIndexTraits {
    static const TStoreFileErrors& FileErrors();
    [[noreturn]] static void ReadError(const QString& FileName);
    [[noreturn]] static void WriteError(const QString& FileName, const QString& Reason);
    [[noreturn]] static void ListIndexError(int64_t Index, int64_t Count);
    static void TailOnLoad(const QString& FileName, int64_t TailBytes, int64_t WholeItems);
    static void TailOnAppend(const QString& FileName, int64_t TailBytes, int64_t WholeItems);
};

// The record index: every item of "FM.IDX" as a row, the visible rows of the
// store's filtered view and the marks (see common/RecordIndex.h).
class TFMIndex : public TRecordIndex<TFMIndexItem, TFMIndexTraits> {
public:
    using TRecordIndex::TRecordIndex;

    // The row with that number nearest the end; null when none.
    const TFMIndexItem* GetByRecordNumber(int32_t RecordNumber) const { return GetByKey(RecordNumber); }

    // Makes the file safe to append to: a partial item at its end and every
    // item whose data would not lie within a data file of DataSize bytes are
    // removed from the file (rewritten in one rename), so a later append can
    // neither misalign nor bring such an item back to life. The rows are not
    // changed. Returns the number of items removed; reports to the log.
    int64_t DropUnusableItems(int64_t DataSize);
    // Whether the item's data lie within a data file of DataSize bytes.
    static bool ItemFits(const TFMIndexItemRec& Item, int64_t DataSize)
    {
        return StoreRangeFits(Item.RecordOffset, Item.RecordSize, DataSize);
    }

    // Scans of the visible rows, by position.
    bool IsDailyReport(int64_t Position) const;
    // First daily report after Position; -1 when none.
    int64_t GetNextDailyReportIndex(int64_t Position) const;
    int64_t GetFirstDailyReportIndex() const { return GetNextDailyReportIndex(-1); }
    // First daily report from Offset on; the visible count when none.
    int64_t GetFirstDailyReportRecordIndex(int64_t Offset) const;
    // Last protected-memory change (ID 30); -1 when none.
    int64_t GetIndexOfLastPMChange() const;
};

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
