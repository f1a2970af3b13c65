#pragma once
// The document kinds catalogue: the nine kinds of protected-memory document
// with their names, file extensions, JSON content names and type bits, the
// names under which stored documents are written as files, and the tests that
// tell a protected-memory store folder or a memory-card folder.
//
// PMInfo() is the one process-wide catalogue. It is filled before any thread
// starts and afterwards only read (apart from the two settings and
// UpdateNames, which the main thread changes while no read is running), so
// document-storing tasks read it without a lock.

#include "common/Types.h"
#include "common/UnitText.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// Ordinals are fixed: they are set members and take part in comparisons.
enum class TPMDocumentType : int {
    Unknown = 0,
    FiscalReport = 1,
    Receipt = 2,
    CancelledReceipt = 3,
    Invoice = 4,
    CancelledInvoice = 5,
    DailyReport = 6,
    NonFiscalPrintout = 7,
    Event = 8,
};

inline constexpr int PMDocumentTypeCount = 9;
inline constexpr int Ord(TPMDocumentType t) { return static_cast<int>(t); }

// A set of document kinds: bit n is the kind with ordinal n.
class TPMDocumentTypes {
public:
    constexpr TPMDocumentTypes() = default;
    constexpr TPMDocumentTypes(std::initializer_list<TPMDocumentType> types)
    {
        for (TPMDocumentType t : types)
            FBits |= Bit(t);
    }
    constexpr bool Contains(TPMDocumentType t) const { return (FBits & Bit(t)) != 0; }
    constexpr void Include(TPMDocumentType t) { FBits |= Bit(t); }
    constexpr void Exclude(TPMDocumentType t) { FBits &= ~Bit(t); }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr uint32_t Bits() const { return FBits; }
    static constexpr TPMDocumentTypes FromBits(uint32_t bits)
    {
        TPMDocumentTypes s;
        s.FBits = bits & ((1u << PMDocumentTypeCount) - 1);
        return s;
    }
    constexpr bool operator==(const TPMDocumentTypes&) const = default;

private:
    static constexpr uint32_t Bit(TPMDocumentType t) { return uint32_t(1) << (Ord(t) & 31); }
    uint32_t FBits = 0;
};

// Names of the kinds (unit "ProtectedMemory.Info").
extern TUnitText rstrPMDocUnknown;           // "Nieznany typ dokumentu"
extern TUnitText rstrPMDocFiscalReport;      // "Raport fiskalny"
extern TUnitText rstrPMDocReceipt;           // "Paragon"
extern TUnitText rstrPMDocCancelledReceipt;  // "Paragon anulowany"
extern TUnitText rstrPMDocInvoice;           // "Faktura"
extern TUnitText rstrPMDocCancelledInvoice;  // "Faktura anulowana"
extern TUnitText rstrPMDocDailyReport;       // "Raport dobowy"
extern TUnitText rstrPMDocNonFiscalPrintout; // "Wydruk niefiskalny"
extern TUnitText rstrPMDocEvent;             // "Zdarzenie"

// One row of the catalogue.
class TPMDocumentInfo {
public:
    TPMDocumentInfo(int AIndex, TUnitText* AName, const QString& AFileExt, const QString& AContentName,
                    TPMDocumentType ADocumentType);

    int Index() const { return FIndex; }
    // The kind's name in the current language.
    QString Name() const;
    TUnitText* NameText() const { return FName; }
    // With its leading point, upper case (".PR").
    const QString& FileExt() const { return FFileExt; }
    // The key of the document's body in the JPK's "content" array ("paragon").
    const QString& ContentName() const { return FContentName; }
    TPMDocumentType DocumentType() const { return FDocumentType; }
    // 0 for row 0, else 1 << (Index - 1): the type bit of the index, the kind
    // masks and the SDF lines.
    int32_t IntType() const { return FIndex == 0 ? 0 : int32_t(1) << (FIndex - 1); }

private:
    int FIndex;
    TUnitText* FName;
    QString FFileExt;
    QString FContentName;
    TPMDocumentType FDocumentType;
};

class TPMInfo {
public:
    TPMInfo();
    TPMInfo(const TPMInfo&) = delete;
    TPMInfo& operator=(const TPMInfo&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    const TPMDocumentInfo* Item(int i) const;

    // Row lookups: exact, case-sensitive; first row in table order; null when none.
    const TPMDocumentInfo* GetByType(TPMDocumentType AType) const;
    const TPMDocumentInfo* GetByIntType(int32_t AType) const;
    const TPMDocumentInfo* GetByFileExt(const QString& AFileExt) const;
    const TPMDocumentInfo* GetByContentName(const QString& AContentName) const;

    // Conversions; each gives its fallback (0, empty, Unknown) when no row fits.
    int32_t GetIntTypeByFileExt(const QString& AFileExt) const;
    int32_t GetIntTypeByContentName(const QString& AContentName) const;
    QString GetNameByFileExt(const QString& AFileExt) const;
    QString GetNameByIntType(int32_t AType) const;
    QString GetFileExtByIntType(int32_t AType) const;
    QString GetFileExtByType(TPMDocumentType AType) const;
    QString GetContentNameByType(TPMDocumentType AType) const;
    TPMDocumentType IntTypeToType(int32_t AType) const;
    int32_t TypeToIntType(TPMDocumentType AType) const;
    // 255: the type bits of rows 1..8.
    int32_t GetIntMaskForAll() const;
    // 30: receipts, cancelled receipts, invoices, cancelled invoices.
    int32_t GetIntMaskForSale() const;
    // Every kind whose type bit lies wholly in the mask; Unknown always.
    TPMDocumentTypes IntMaskToTypes(int32_t AMask) const;

    // ---- File names ----------------------------------------------------------
    // Kind of the file's extension as written (no case folding); Unknown when none.
    TPMDocumentType GetTypeByFileName(const QString& FileName) const;
    // False only for the companion extensions ".PRINTOUT", ".METADATA", ".JWS"
    // (exact case).
    bool IsJPKFileName(const QString& FileName) const;
    // Reads "NNNNNNNN YYYY-MM-DD HH·NN·SS,ZZZ.EXT" at fixed positions; every
    // unreadable part is 0 (the kind Unknown); the extension is upper-cased
    // first. Never fails.
    void ParsePMDocFileName(const QString& FileName, int64_t& JPKId, TDateTime& DateAndTime,
                            TPMDocumentType& DocumentType) const;
    // The document file name without folder: "%.8d" of the id, a blank, the
    // date-time "YYYY-MM-DD HH·NN·SS,ZZZ" (empty with its blank when the value
    // is no date) and the extension of the type bit (empty when none).
    static QString MakePMDocFileName(int64_t JPKId, TDateTime DateAndTime, int32_t IntType);
    static QString GetReceiptJWSFileName(const QString& FileName) { return FileName + QStringLiteral(".JWS"); }
    static QString GetPrintoutFileName(const QString& FileName) { return FileName + QStringLiteral(".PRINTOUT"); }
    static QString GetMetaDataFileName(const QString& FileName) { return FileName + QStringLiteral(".METADATA"); }
    // The stored document of the same folder with the nearest lower JPK id whose
    // kind is FiscalReport..NonFiscalPrintout (the first file, by name, that
    // begins with that id decides for the id); empty when none.
    QString GetPrevDocFileName(const QString& FileName) const;

    // ---- Folders ---------------------------------------------------------------
    // Separate files: at least one ordinary file, each with an (upper-cased)
    // extension of a kind or of a companion. Otherwise: "PM.IDX" and "PM.BIN"
    // are there (names found without regard to case).
    bool IsProtectedMemoryDirectory(const QString& Directory) const;
    // An entry "PAR.TXT" of any kind and "DATA" as a folder (without regard to
    // case; IsProtectedMemoryCardFolder).
    bool IsProtectedMemoryCard(const QString& Directory) const;

    // ---- Names and settings ----------------------------------------------------
    // The names follow the language by themselves; kept for the viewers' call
    // after a language switch.
    void UpdateNames() {}
    bool SaveDataInSeparateFiles() const { return FSaveDataInSeparateFiles; }
    void SetSaveDataInSeparateFiles(bool value) { FSaveDataInSeparateFiles = value; }
    // Read and written with a final "/" (an empty value becomes "/").
    QString SaleReportsFolder() const { return FSaleReportsFolder; }
    void SetSaleReportsFolder(const QString& value);

private:
    std::vector<std::unique_ptr<TPMDocumentInfo>> FItems;
    bool FSaveDataInSeparateFiles = false;
    QString FSaleReportsFolder = QStringLiteral("/");
};

// The extension of a file name without its folder: from its last point on,
// "" without one.
QString PMFileExtOf(const QString& FileName);

// The one process-wide catalogue. Created when the program's units start (and
// then installed as the device model's protected-memory folder test).
TPMInfo& PMInfo();
