#pragma once
// The protected-memory document store of one device folder.
//
// Each document has four parts: the JPK text, the JWS (signed form of a
// receipt), the printout records and the metadata. The store keeps them
//   - SeparateFiles: one file per document ("00000123 2023-05-04 12·30·00,000.PR")
//     with the companions ".JWS", ".PRINTOUT", ".METADATA" beside it;
//   - IndexAndData: "PM.IDX" and "PM.BIN" (PMIndex.h);
//   - SDFBackupFile: a write-only text file of Base64URL lines, the backup-file
//     form of a software cash register.
//
// Appends may come from several threads at once: index-and-data and SDF
// appends are serialised by the store's lock; separate-file appends write their
// own files. Everything else (reads, filter, marks, sorting, backups) runs on
// one thread while no append runs.
//
// Documents are addressed by IndexOfItem, their position in the filtered list
// (the visible rows of the index / FilteredList), never by JPK id. A list
// bound with SetChangeNotice is told of every change of the filtered list
// (common/ListChangeNotice.h).

#include "common/Exception.h"
#include "common/Json.h"
#include "common/ListChangeNotice.h"
#include "common/Types.h"
#include "common/UnitText.h"
#include "protected_memory/PMIndex.h"
#include "protected_memory/PMInfo.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

enum class TPMStorageType { SeparateFiles, IndexAndData, SDFBackupFile };
enum class TPMDataType { JPK, JWS, PRN, MTD };

// A stored document's index entry and parts (TPM::TryLoadParts); a part the
// document does not have is empty.
struct TPMStoredParts {
    int64_t JPKId = 0;
    TDateTime DateAndTime = 0;
    TPMDocumentType DocumentType = TPMDocumentType::Unknown;
    QByteArray JPK, JWS, PRN, MTD;
};

ORM_DECLARE_EXCEPTION(EInvalidStorageType, Exception);
ORM_DECLARE_EXCEPTION(EPMBackupFileNotOpen, Exception);
ORM_DECLARE_EXCEPTION(EPMBackupWriteError, Exception);
ORM_DECLARE_EXCEPTION(EPrintoutFileReadError, Exception);
ORM_DECLARE_EXCEPTION(EJPKFileReadError, Exception);
ORM_DECLARE_EXCEPTION(EJWSFileReadError, Exception);
ORM_DECLARE_EXCEPTION(EMetaDataFileReadError, Exception);
// A document file name that would not be a safe path component.
ORM_DECLARE_EXCEPTION(EPMInvalidDocumentFileName, Exception);

// Texts of unit "ProtectedMemory.Storage".
extern TUnitText rstrInvalidStorageType;          // "Nieobsługiwany typ przechowywania danych."
extern TUnitText rstrPMBackupFileNotOpen;         // "Plik kopii bazy danych nie został otwarty."
extern TUnitText rstrPMBackupWriteError;          // "Błąd podczas zapisywania danych do pliku kopii bazy danych."
extern TUnitText rstrPMBackupInvalidText;         // %d JPK id
extern TUnitText rstrPrintoutReadErrorJPKId;      // %d JPK id
extern TUnitText rstrPrintoutReadErrorFile;       // %s file name
extern TUnitText rstrJPKReadErrorIndex;           // %d index, %s class, %s message
extern TUnitText rstrJPKReadErrorFile;            // %s file, %s class, %s message
extern TUnitText rstrJWSReadErrorIndex;           // %s index, %s class, %s message
extern TUnitText rstrJWSReadErrorFile;            // %s file, %s class, %s message
extern TUnitText rstrMetaDataReadErrorFile;       // %s file
extern TUnitText rstrPMInvalidDocumentFileName;   // %s name

// The writer of an SDF backup file.
class TPMBackup {
public:
    // Deletes an existing file of that name and creates it anew, write-only.
    // An empty name gives a writer without a file. Raises EPMFileError.
    explicit TPMBackup(const QString& FileName);
    ~TPMBackup();
    bool IsOpen() const { return FStream != nullptr; }
    // Writes all bytes at the end of the file with one write. Raises
    // EPMBackupFileNotOpen, EPMBackupWriteError.
    void Append(const QByteArray& Line);

private:
    std::unique_ptr<QFile> FStream;
};

class TPM {
public:
    // IndexAndData or SeparateFiles over the folder, created with its parents
    // when missing. The index is not loaded (LoadIndex). Raises
    // EInvalidStorageType for SDFBackupFile (use CreateBackup), EPMFileError.
    TPM(TPMStorageType AStorageType, const QString& AStorageFolderName);
    // An SDF store writing AStorageFileName (replaced); an empty name gives a
    // store whose appends fail.
    static std::unique_ptr<TPM> CreateBackup(const QString& AStorageFileName);
    ~TPM();
    TPM(const TPM&) = delete;
    TPM& operator=(const TPM&) = delete;

    TPMStorageType StorageType() const { return FStorageType; }
    // With a final "/" (the folder of the SDF file for an SDF store).
    const QString& StorageFolderName() const { return FStorageFolderName; }

    // ---- Life of the files (IndexAndData) ------------------------------------
    void ReleaseFiles();
    void ReopenFiles();
    // Loads "PM.IDX"; the filtered list is emptied and the bound list reset.
    void LoadIndex();
    // Ascending JPK id; "PM.IDX" rewritten. Only while no append runs. The
    // first sort or append of an open store first cuts off the records at
    // the end of "PM.IDX" that cannot name a whole document (records of zero
    // bytes or beyond "PM.BIN", which a power loss leaves, and a partial
    // record: PMRecordWhole.h), from the file and the loaded index, and logs
    // it.
    void SortAndSaveIndex();

    // ---- Appending (any thread) -----------------------------------------------
    // DocumentType is the type bit. SeparateFiles: writes the document file and
    // its non-empty companions, removing companions of an earlier version of the
    // same name that the new version lacks. IndexAndData: appends under the
    // store's lock; nothing when SkipDuplicate and the id is already stored.
    // SDF store: EInvalidStorageType.
    void Append(int64_t JPKId, TDateTime DateAndTime, int32_t DocumentType, const QByteArray& JPK,
                const QByteArray& JWS, const QByteArray& PRN, const QByteArray& MTD, bool SkipDuplicate);
    // SDF store: one line per non-empty text (JPK, printout, metadata) under
    // the store's lock; the texts are Base64URL as received.
    void Append(int32_t PMNumber, int32_t DocumentType, int64_t JPKId, const QByteArray& JPKBase64,
                const QByteArray& PRNBase64, const QByteArray& MTDBase64);
    // The SDF line of one part (with CR LF). Kind: the four-digit type bit for a
    // JPK (empty for Unknown or no kind), "0512" printout, "1024" metadata.
    static QByteArray MakeBackupLine(int32_t PMNumber, int64_t JPKId, const QString& Kind,
                                     const QByteArray& Base64Text);
    static QString GetBackupDataKind(TPMDataType DataType, int32_t DocumentType);
    // The highest JPK id this store has appended since it was made (-1:
    // none); a document passed over as already stored does not count.
    int64_t HighestAppended() const { return FHighestAppended.load(); }

    // ---- Reading the filtered documents ----------------------------------------
    int64_t GetJPKId(int64_t IndexOfItem) const;
    TPMDocumentType GetDocumentType(int64_t IndexOfItem) const;
    QString GetFileName(int64_t IndexOfItem) const;
    QString GetDescription(int64_t IndexOfItem) const;
    void GetIndexItemParams(int64_t IndexOfItem, int64_t& JPKId, TDateTime& DateAndTime,
                            TPMDocumentType& DocumentType) const;
    // IndexAndData only.
    void LoadBytes(TPMDataType DataType, int64_t IndexOfItem, QByteArray& Bytes) const;
    // IndexAndData only: the index entry and every part of a listed document
    // read at once, with one look into the index and one read of the data
    // file (for a run over many documents on several threads). False when
    // the parts do not stand one after another in the data file, as appends
    // leave them, or do not fit it: LoadBytes reads them one by one then,
    // with its errors.
    bool TryLoadParts(int64_t IndexOfItem, TPMStoredParts& Parts) const;
    // The same for Count listed documents from First, one after another in
    // the list and in the data file: one look into the index and one read for
    // them all. False when their parts do not stand one after another.
    bool TryLoadPartsRun(int64_t First, int64_t Count, std::vector<TPMStoredParts>& Parts) const;
    // The JPK as text (Windows-1250 bytes), split into lines.
    void LoadJPK(int64_t IndexOfItem, QStringList& Strings) const;
    // The first line of the JPK parsed as a JSON object; raises
    // ECanNotParseJSONObject.
    std::unique_ptr<TJSONValue> LoadJPKObject(int64_t IndexOfItem) const;
    // IndexAndData only: the JPK lines as single-byte text, each ended by CR LF.
    void SaveJPKToFile(const QString& FileName, int64_t IndexOfItem) const;
    bool JWSExists(int64_t IndexOfItem) const;
    void LoadJWS(int64_t IndexOfItem, QByteArray& Bytes) const;
    bool PRNExists(int64_t IndexOfItem) const;
    // The caller owns the device, open for reading at position 0.
    std::unique_ptr<QIODevice> CreatePRNStream(int64_t IndexOfItem) const;
    // The printout bytes as they are.
    void LoadPRN(int64_t IndexOfItem, QByteArray& Str) const;
    // The printout records as lines: record header, LineCharCount body bytes,
    // the first (header byte 4) of them; raises EPrintoutFileReadError.
    void LoadPRN(int64_t IndexOfItem, QStringList& Lines, int LineCharCount) const;
    bool MTDExists(int64_t IndexOfItem) const;
    void LoadMTD(int64_t IndexOfItem, QStringList& Strings) const;
    // "nrDok" of the document's body; -1 for Unknown, Event or when missing.
    int64_t GetPrintoutId(int64_t IndexOfItem) const;
    int64_t GetLoadedIndexCount() const;
    int64_t GetFilteredIndexCount() const;

    // The values of ,"id_transaction":"..." in text order, up to the first
    // missing quote or value shorter than 2 characters.
    static QStringList ExtractTransactionIdentifers(const QString& MTD);
    // The same steps as LoadJPKObject on a given JPK part.
    static std::unique_ptr<TJSONValue> ParseJPKObject(const QByteArray& JPK);
    // Printout number from a parsed JPK (see GetPrintoutId).
    static int64_t PrintoutIdOf(const TJSONValue& JPK, TPMDocumentType Kind, bool HasJWS);
    // Printout records as lines, from a device positioned at the first record.
    static void PRNToLines(QIODevice& Source, QStringList& Lines, int LineCharCount, const QString& ErrorText);

    // ---- Backups (IndexAndData) --------------------------------------------------
    // Names of "PM.IDX" and "PM.BIN" and of two new temporary files holding
    // their copies: whole files when SelectedIndexes is empty, else the chosen
    // filtered documents in the given order with fresh offsets. The caller takes
    // over (and removes) the temporary files.
    void BackupFiles(QString& IndexFileName, QString& DataFileName, QString& IndexBackupFileName,
                     QString& DataBackupFileName, const std::vector<int64_t>& SelectedIndexes) const;

    // ---- For the filter and document list ---------------------------------------
    // The store's lock (appends).
    std::mutex& CriticalSection() const { return FCriticalSection; }
    // The index: every loaded entry, the filtered list and the marks.
    TPMIndex* LoadedIndex() const { return FIndex.get(); }
    TPMData* Data() const { return FData.get(); }
    // SeparateFiles: bare names of the filtered documents, their marks, and the
    // number of document files the last filter looked at.
    QStringList& FilteredList() { return FFilteredList; }
    const QStringList& Filtered() const { return FFilteredList; }
    std::vector<bool>& CheckList() { return FCheckList; }
    int64_t TotalCount() const { return FTotalCount; }
    void SetTotalCount(int64_t value) { FTotalCount = value; }
    // The list that shows the filtered documents (null: none); the filter
    // and the marks tell it their changes through Notifier().
    void SetChangeNotice(IListChangeNotice* Notice) { FNotice.Bind(Notice); }
    IListChangeNotice* ChangeNotice() const { return FNotice.Notice(); }
    const TListChangeNotifier& Notifier() const { return FNotice; }

private:
    TPM() = default;
    void AppendToSeparateFiles(int64_t JPKId, TDateTime DateAndTime, int32_t DocumentType, const QByteArray& JPK,
                               const QByteArray& JWS, const QByteArray& PRN, const QByteArray& MTD);
    void AppendToIndexAndData(int64_t JPKId, TDateTime DateAndTime, int32_t DocumentType, const QByteArray& JPK,
                              const QByteArray& JWS, const QByteArray& PRN, const QByteArray& MTD,
                              bool SkipDuplicate);
    void RequireStorage(TPMStorageType type) const;
    // Under the store's lock.
    void CutBrokenIndexTail();
    // IndexAndData: the filtered entry; raises EPMListIndexError.
    const TPMIndexItem* FilteredItem(int64_t IndexOfItem) const;
    // SeparateFiles: the full path of the listed name; raises EPMListIndexError.
    QString FilteredPath(int64_t IndexOfItem) const;
    QByteArray LoadJPKBytes(int64_t IndexOfItem) const;
    QByteArray LoadPart(TPMDataType DataType, const TPMIndexItem& Item) const;

    void NoteAppended(int64_t JPKId);

    mutable std::mutex FCriticalSection;
    std::atomic<int64_t> FHighestAppended{-1};
    TPMStorageType FStorageType = TPMStorageType::IndexAndData;
    QString FStorageFolderName;
    QStringList FFilteredList;
    std::vector<bool> FCheckList;
    int64_t FTotalCount = 0;
    std::unique_ptr<TPMIndex> FIndex;
    TListChangeNotifier FNotice;
    std::unique_ptr<TPMData> FData;
    std::unique_ptr<TPMBackup> FBackup;
    bool FIndexTailCut = false;
};

// The most bytes one part of a document may have: its size is kept as a
// signed 32-bit number.
inline constexpr int64_t PMMaxPartSize = 0x7FFFFFFF;

// The whole of a file of a separate-files store (a document or one of its
// companions); raises EPMFileError when it cannot be read or is larger than
// PMMaxPartSize.
QByteArray PMReadDocumentFile(const QString& FileName);

// Bytes as text, each line without its line break (CR LF, LF or CR); a final
// line break adds no empty line.
QStringList PMSplitLines(const QString& Text);
// The first line of a JPK text (up to CR or LF).
QByteArray PMFirstLine(const QByteArray& Text);
QByteArrayView PMFirstLineOf(QByteArrayView Text);
