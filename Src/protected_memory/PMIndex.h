#pragma once
// The index and data files of the protected-memory document store.
//
// "PM.IDX": a headerless array of 68-byte records (TPMIndexItemRec), one per
// document; record n lies at byte 68 * n. "PM.BIN": the parts of every
// document (JPK, JWS, printout records, metadata) appended as raw blocks,
// found only through the index.
//
// TPMIndex is the document index (rows, visible rows and marks) guarded by its
// own re-entrant lock, optionally bound to an index file; TPMData is the data
// file. Appends to both files are
// serialised by the store's lock (TPM), which is always taken before an index
// list's lock, never the other way round.

#include "common/Exception.h"
#include "common/RecordIndex.h"
#include "common/StoreFile.h"
#include "common/Types.h"
#include "common/UnitText.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

ORM_DECLARE_EXCEPTION(EPMIndexReadError, Exception);
ORM_DECLARE_EXCEPTION(EPMIndexWriteError, Exception);
ORM_DECLARE_EXCEPTION(EPMDataFileNotOpen, Exception);
ORM_DECLARE_EXCEPTION(EPMDataWriteError, Exception);
ORM_DECLARE_EXCEPTION(EPMDataReadError, Exception);
// A store file that cannot be opened, created or copied.
ORM_DECLARE_EXCEPTION(EPMFileError, Exception);
// A list position outside the list.
ORM_DECLARE_EXCEPTION(EPMListIndexError, Exception);

// Texts of unit "ProtectedMemory.Storage".
extern TUnitText rstrPMIndexReadError;      // "Błąd podczas odczytywania indeksu bazy danych."
extern TUnitText rstrPMIndexWriteError;     // "Błąd podczas zapisywania indeksu bazy danych."
extern TUnitText rstrPMDataFileNotOpen;     // "Plik bazy danych nie został otwarty."
extern TUnitText rstrPMDataWriteError;      // "Błąd podczas zapisywania danych do pliku bazy danych."
extern TUnitText rstrPMDataReadError;       // "Błąd podczas odczytywania danych z pliku bazy danych."
extern TUnitText rstrPMFileOpenError;       // %s file name, %s system message
extern TUnitText rstrPMFileCreateError;     // %s file name, %s system message
extern TUnitText rstrPMListIndexError;      // %d position, %d count
extern TUnitText rstrPMIndexTailRepaired;   // %s file, %d bytes dropped, %d whole records

// One record of "PM.IDX". Written and read as exactly 68 little-endian bytes
// in the order of the fields (no padding; JPKOffset and PRNOffset are not
// 8-byte aligned in the file).
struct TPMIndexItemRec {
    static constexpr int Size = 68;

    int64_t JPKId = -1;
    TDateTime DateAndTime = 0;
    int32_t DocumentType = 0; // type bit of the kind (TPMDocumentInfo::IntType)
    int64_t JPKOffset = -1;
    int32_t JPKSize = 0;
    int64_t JWSOffset = -1;
    int32_t JWSSize = 0;
    int64_t PRNOffset = -1;
    int32_t PRNSize = 0;
    int64_t MTDOffset = -1;
    int32_t MTDSize = 0;

    void Reset() { *this = TPMIndexItemRec(); }
    // The 68 bytes of the record.
    QByteArray ToBytes() const;
    void ToBytes(char* out) const;
    // From 68 bytes at `in`.
    static TPMIndexItemRec FromBytes(const char* in);
    bool operator==(const TPMIndexItemRec&) const = default;
};

struct TPMIndexTraits;

// One row of the document index: a record of "PM.IDX".
class TPMIndexItem : public TIndexItemBase<TPMIndexItem, TPMIndexItemRec, TPMIndexTraits> {
public:
    using TIndexItemBase::TIndexItemBase;

    // The number the index looks rows up by.
    int64_t Key() const { return FRec.JPKId; }

    int64_t JPKId() const { return FRec.JPKId; }
    TDateTime DateAndTime() const { return FRec.DateAndTime; }
    int32_t DocumentType() const { return FRec.DocumentType; }
    int64_t JPKOffset() const { return FRec.JPKOffset; }
    int32_t JPKSize() const { return FRec.JPKSize; }
    int64_t JWSOffset() const { return FRec.JWSOffset; }
    int32_t JWSSize() const { return FRec.JWSSize; }
    int64_t PRNOffset() const { return FRec.PRNOffset; }
    int32_t PRNSize() const { return FRec.PRNSize; }
    int64_t MTDOffset() const { return FRec.MTDOffset; }
    int32_t MTDSize() const { return FRec.MTDSize; }

    // "00000123 2023-05-04 12:30:00,000 Paragon" (kind name empty when the type
    // bit names no kind).
    QString GetDescription() const;
    // The same text for any document id, time and kind name.
    static QString Description(int64_t JPKId, TDateTime DateAndTime, const QString& KindName);
    // "00000123 2023-05-04 12·30·00,000.PR", joined to a non-empty Directory
    // with one "/".
    QString GetFileName(const QString& Directory = QString()) const;
};

// The errors and log messages of the document index.
struct TPMIndexTraits {
    static const TStoreFileErrors& FileErrors();
    [[noreturn]] static void ReadError(const QString& FileName);
    [[noreturn]] static void WriteError(const QString& FileName, const QString& Reason);
    [[noreturn]] static void ListIndexError(int64_t Index, int64_t Count);
    // A partial record at the end is ignored when loading.
    static void TailOnLoad(const QString&, int64_t, int64_t) {}
    static void TailOnAppend(const QString& FileName, int64_t TailBytes, int64_t WholeItems);
};

// The document index: every record of "PM.IDX" as a row, the visible rows of
// the store's filtered list and the marks (see common/RecordIndex.h).
class TPMIndex : public TRecordIndex<TPMIndexItem, TPMIndexTraits> {
public:
    using TRecordIndex::TRecordIndex;

    // The last row with that id; null when none.
    const TPMIndexItem* GetByJPKId(int64_t JPKId) const { return GetByKey(JPKId); }
};

class TPMData {
public:
    explicit TPMData(const QString& FileName = QString());
    ~TPMData();
    TPMData(const TPMData&) = delete;
    TPMData& operator=(const TPMData&) = delete;

    QString GetFileName() const;
    bool IsFileOpen() const { return FFile.IsOpen(); }
    // The current size of the file; EPMDataFileNotOpen without one.
    int64_t FileSize() const;

    // Offset := the file size; writes all bytes there. An empty array writes
    // nothing. Raises EPMDataFileNotOpen, EPMDataWriteError (also for a part
    // longer than a record can describe).
    void Append(int64_t& Offset, const QByteArray& Bytes);
    // Size bytes from Offset. Raises EPMDataFileNotOpen, and EPMDataReadError
    // when the range is negative or does not lie within the file (checked
    // before anything is allocated) or fewer bytes are read.
    QByteArray Loaded(int64_t Offset, int64_t Size) const;
    // The same without raising: false when the range does not fit the file
    // or cannot be read.
    bool TryLoaded(int64_t Offset, int64_t Size, QByteArray& Bytes) const;
    // Syncs the data appended so far to the disk; raises EPMDataWriteError,
    // naming the file and the system's reason.
    void Sync();

    void BackupToFile(const QString& BackupFileName);
    void ReleaseFile();
    void ReopenFile();

private:
    TStoreFile FFile;
};

// Copies the whole of Source from offset 0 into a new BackupFileName in 1 MiB
// blocks, restoring Source's position; raises EPMFileError.
void PMCopyFile(QFile& Source, const QString& BackupFileName);
