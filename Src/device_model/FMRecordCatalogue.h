#pragma once
// The record catalogue: the 56 kinds of fiscal-memory record with their
// record IDs, names, file extensions and kind-mask bits.

#include "common/Types.h"
#include "common/UnitText.h"

#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>
#include <vector>

// The kind of a record. The ordinal is the kind's row in the catalogue and its
// bit number in 64-bit kind masks.
enum class TFMRecordType : int {
    Unknown,
    DailyReport01,
    RAMReset,
    PLUDBReset,
    TaxRatesChange,
    Reset,
    DailyReport08,
    DailyReport09,
    DailyReport10,
    PrepareCurrencyChange,
    CurrencyChange,
    ProducerData,
    FiscalModeBeg17,
    FiscalModeEnd,
    ApplicationData19,
    Receipt,
    CancelledReceipt,
    Invoice,
    CancelledInvoice,
    ReductionRateItems24,
    ReductionGroupItems,
    ReductionItems,
    DateTimeChange,
    RepositoryServerConfig,
    ServiceAction,
    ProtectedMemoryChange,
    UpdateServerConfig,
    KeyChange32,
    ProtectedMemoryError,
    PowerFail,
    SaleLock,
    ApplicationUpdateError,
    CountersError,
    FMApplicationData,
    ApplicationChange39,
    ServiceInspection,
    OnlineModeActivation,
    OnlineModeDeactivation,
    DeviceCertificates43,
    RepositoryCertificates44,
    SaleUnlock,
    PointOfSaleAddress,
    GeneralParameter,
    PrintoutHeader48,
    SSLCertificate49,
    PrintoutHeader50,
    SSLCertificate51,
    RepositoryCertificates52,
    DeviceCertificates53,
    KeyChange54,
    PrintoutHeader55,
    TaximeterData,
    ApplicationData57,
    ApplicationChange58,
    ReductionRateItems59,
    FiscalModeBeg60,
};

inline constexpr int FMRecordTypeCount = 56;

inline constexpr int Ord(TFMRecordType t) { return static_cast<int>(t); }
inline constexpr bool IsValidFMRecordType(int ordinal) { return ordinal >= 0 && ordinal < FMRecordTypeCount; }

enum class TFiscalMemoryType { FiscalMemoryECR64, FiscalMemoryFP64, FiscalMemoryFP128 };
enum class TVersionOfLaw { VersionOfLaw_2018_06_22, VersionOfLaw_2021_09_28 };

// Names used in place of the names of IDs 3 and 17 (set by the device
// information) and for an extension of no kind.
extern TUnitText rstrFMRecordPLUDBReset;            // "Zerowanie bazy PLU"
extern TUnitText rstrFMRecordVerifyingDBReset;      // "Zerowanie bazy algorytmu weryfikującego"
extern TUnitText rstrFMRecordFiscalModeBeg;         // "Rozpoczęcie trybu fiskalnego"
extern TUnitText rstrFMRecordTrainingFiscalModeBeg; // "Szkoleniowe rozpoczęcie trybu fiskalnego"
extern TUnitText rstrFMRecordUnknownExt;            // "Nieznany typ rekordu"

// One kind of record. Its name is one of the unit's translatable texts, never
// a copy: reading gives the text's current wording, writing renames that text.
class TFMRecordInfo {
public:
    TFMRecordInfo(int AIndex, int AID, TUnitText* AName, TFMRecordType AType);

    int Index() const { return FIndex; }
    int ID() const { return FID; }
    TFMRecordType RecordType() const { return FRecordType; }
    QString Name() const;
    void SetName(const QString& value);
    TUnitText* NameText() const { return FName; }
    void SetNameText(TUnitText* text);

    // 0 for row 0, else 1 << Index.
    uint64_t Int64Type() const;
    // ".%.3d" of the ID: ".001", ".060".
    QString FileExt() const;

private:
    int FIndex;
    int FID;
    TUnitText* FName;
    TFMRecordType FRecordType;
    QString FOverride; // a wording given that is none of the unit's texts
};

class TFMInfo {
public:
    TFMInfo();

    int Count() const { return static_cast<int>(FItems.size()); }
    const TFMRecordInfo* Item(int i) const;
    TFMRecordInfo* Item(int i);

    void UpdateNames();

    TFMRecordInfo* GetByID(int64_t id) const;
    TFMRecordInfo* GetByType(TFMRecordType type) const;
    TFMRecordInfo* GetByInt64Type(uint64_t type) const;
    TFMRecordInfo* GetByFileExt(const QString& ext) const;

    TFMRecordType GetTypeByID(int64_t id) const;
    uint64_t GetInt64TypeByID(int64_t id) const;
    uint64_t TypeToInt64Type(TFMRecordType type) const;
    TFMRecordType Int64TypeToType(uint64_t value) const;
    uint64_t GetInt64TypeByFileExt(const QString& ext) const;
    TFMRecordType GetTypeByFileName(const QString& fileName) const;
    // The record ID of a kind; 0 for Unknown.
    int GetIDByType(TFMRecordType type) const;

    QVector<int32_t> GetIdentifiers(uint64_t recordTypes) const;

    static constexpr uint64_t MaskForAll = 0x00FFFFFFFFFFFFFEull;
    static constexpr uint64_t MaskForAllExceptDailyReports = 0x00FFFFFFFFFFFE3Cull;
    static constexpr uint64_t MaskForDailyReports = ~MaskForAllExceptDailyReports; // 0xFF000000000001C3
    static constexpr uint64_t MaskForSaleRecords = 0x0000000000078000ull;

    uint64_t GetInt64MaskForAll() const;
    uint64_t GetInt64MaskForAllExceptDailyReports() const;
    uint64_t GetInt64MaskForDailyReports() const;
    uint64_t GetInt64MaskForSaleRecords() const;

    static bool IsDailyReport(TFMRecordType type);
    bool IsDailyReportID(int64_t id) const;
    bool IsDailyReport(const QString& fileName) const;
    static bool IsSaleRecord(TFMRecordType type);

    bool IsFiscalMemoryDirectory(const QString& directory) const;

    // Reads "NNNNNNNN? YYYY-MM-DD HH·NN·SS,ZZZ.EXT"; every unreadable part is 0.
    void ParseFMRecFileName(const QString& fileName, int32_t& recordNumber, TDateTime& dateAndTime,
                            uint64_t& recordType) const;

    bool SaveDataInSeparateFiles() const { return FSaveDataInSeparateFiles; }
    void SetSaveDataInSeparateFiles(bool v) { FSaveDataInSeparateFiles = v; }
    // Read and written with a trailing "/" added when missing.
    QString SaleReportsFolder() const;
    void SetSaleReportsFolder(const QString& folder);

private:
    std::vector<std::unique_ptr<TFMRecordInfo>> FItems;
    bool FSaveDataInSeparateFiles = false;
    QString FSaleReportsFolder;
};

// The extension of a file name: from its last point to the end, "" without one.
QString FMFileExtOf(const QString& fileName);

// The one process-wide catalogue (created on first use).
TFMInfo& FMInfo();

// Name of the kind with the given file extension ("Nieznany typ rekordu" when none).
QString GetRecordNameByExt(const QString& ext);
