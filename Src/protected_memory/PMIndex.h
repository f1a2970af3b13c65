#pragma once
// The index and data files of the protected-memory document store.
//
// "PM.IDX": a headerless array of 68-byte records (TPMIndexItemRec), one per
// document; record n lies at byte 68 * n. "PM.BIN": the parts of every
// document (JPK, JWS, printout records, metadata) appended as raw blocks,
// found only through the index.
//
// TPMIndex is an entry list guarded by its own re-entrant lock, optionally
// bound to an index file; TPMData is the data file. Appends to both files are
// serialised by the store's lock (TPM), which is always taken before an index
// list's lock, never the other way round.

#include "common/Exception.h"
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

// One entry of an index list: a record and the mark `Checked` (never written).
class TPMIndexItem {
public:
    TPMIndexItem() = default;
    explicit TPMIndexItem(const TPMIndexItemRec& rec) : FRec(rec) {}
    // Reads 68 bytes from the device's position; fewer raise EPMIndexReadError.
    static std::unique_ptr<TPMIndexItem> CreateFromStream(QIODevice& Stream);

    void Reset()
    {
        FRec.Reset();
        FChecked = false;
    }
    void LoadFromStream(QIODevice& Stream);
    // Fewer than 68 bytes written raise EPMIndexWriteError.
    void SaveToStream(QIODevice& Stream) const;

    const TPMIndexItemRec& Rec() const { return FRec; }
    TPMIndexItemRec& Rec() { return FRec; }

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
    bool Checked() const { return FChecked; }
    void SetChecked(bool value) { FChecked = value; }

    // "00000123 2023-05-04 12:30:00,000 Paragon" (kind name empty when the type
    // bit names no kind).
    QString GetDescription() const;
    // "00000123 2023-05-04 12·30·00,000.PR", joined to a non-empty Directory
    // with one "/".
    QString GetFileName(const QString& Directory = QString()) const;

private:
    TPMIndexItemRec FRec;
    bool FChecked = false;
};

class TPMIndex {
public:
    // An empty FileName gives a list without a file. Otherwise the file is
    // opened for reading and writing, created empty when missing; raises
    // EPMFileError.
    explicit TPMIndex(const QString& FileName = QString());
    ~TPMIndex();
    TPMIndex(const TPMIndex&) = delete;
    TPMIndex& operator=(const TPMIndex&) = delete;

    // The list lock (re-entrant). Hold it while walking Items().
    std::unique_lock<std::recursive_mutex> LockList() const { return std::unique_lock(FLock); }
    // The entries; only while the lock is held.
    const std::vector<TPMIndexItem*>& Items() const { return FItems; }

    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool value) { FOwnsObjects = value; }
    QString GetFileName() const;
    bool IsFileOpen() const;

    int64_t Count() const;
    // Raises EPMListIndexError outside 0..Count-1.
    TPMIndexItem* GetItems(int64_t Index) const;
    // The last entry with that id; null when none. Holds the lock throughout.
    TPMIndexItem* GetByJPKId(int64_t JPKId) const;
    // Frees the entries (last first) when the list owns them; empties the list.
    void Clear();
    // Adds an entry at the end (a list that does not own its entries refers to
    // entries of another list); never searches.
    void Add(TPMIndexItem* Item);
    // Removes the entry at the position (freed when owned).
    void Delete(int64_t Index);

    // Reads every whole record of the file (a partial record at the end is
    // ignored), replacing the list. Nothing without a file.
    void Load();
    // Truncates the file and writes every entry in list order. Nothing
    // without a file.
    void Save();
    // Ascending JPKId, then Save.
    void SortAndSave();
    // Writes the record at the end of the file (after dropping a partial
    // record found there, which is logged) and then adds its entry to the list;
    // a failed write adds nothing. Without an open file only adds the entry.
    void Append(const TPMIndexItemRec& Data);

    void CheckAll();
    void UncheckAll();
    int64_t CheckedCount() const;
    bool GetChecked(int64_t Index) const;
    void SetChecked(int64_t Index, bool Value);

    // Copies the whole file into BackupFileName (replaced) in 1 MiB blocks.
    // Nothing without an open file.
    void BackupToFile(const QString& BackupFileName);
    void ReleaseFile();
    // Opens the remembered file again (it must exist) at the remembered position.
    void ReopenFile();

private:
    void NoteAdded(TPMIndexItem* Item);
    mutable std::recursive_mutex FLock;
    std::vector<TPMIndexItem*> FItems;
    // The last entry of each id, built on the first GetByJPKId and kept up to
    // date by appends; dropped by everything that reorders or removes entries.
    mutable std::unordered_map<int64_t, TPMIndexItem*> FById;
    mutable bool FByIdValid = false;
    bool FOwnsObjects = true;
    TStoreFile FFile;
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

    void BackupToFile(const QString& BackupFileName);
    void ReleaseFile();
    void ReopenFile();

private:
    TStoreFile FFile;
};

// Copies the whole of Source from offset 0 into a new BackupFileName in 1 MiB
// blocks, restoring Source's position; raises EPMFileError.
void PMCopyFile(QFile& Source, const QString& BackupFileName);
