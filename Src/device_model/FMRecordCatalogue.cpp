/*
 * Maps each kind of fiscal-memory record between its row position, record ID, enum kind,
 * translatable name, three-digit file extension and one-bit kind mask, and answers lookups in
 * every direction between them. KindRows fixes the rows, and TFMInfo builds one TFMRecordInfo per
 * row in that order, so a row's position is both its enum ordinal and its mask bit number. Lookups
 * scan the rows linearly and fall back to Unknown, 0 or null when nothing matches. The same
 * catalogue recognises fiscal-memory directories and splits record file names into number, time
 * and kind, and FMInfo gives the one shared instance.
 */
#include "device_model/FMRecordCatalogue.h"

#include "common/Conversions.h"
#include "common/Format.h"

#include <QDir>
#include <QFileInfo>
#include <array>
#include <cstdio>
#include <cstdlib>

// Kind names, one text per row (rows sharing a wording still own a text each,
// so renaming one row renames no other).
TUnitText rstrFMKindUnknown{"FiscalMemory.Info", "Nieznany typ rekordu"};
TUnitText rstrFMKindDailyReport01{"FiscalMemory.Info", "Raport dobowy"};
TUnitText rstrFMKindRAMReset{"FiscalMemory.Info", "Zerowanie RAM (bez bazy PLU)"};
TUnitText rstrFMKindPLUDBReset{"FiscalMemory.Info", "Zerowanie bazy PLU / Zerowanie bazy algorytmu weryfikującego"};
TUnitText rstrFMKindTaxRatesChange{"FiscalMemory.Info", "Zmiana stawek VAT"};
TUnitText rstrFMKindReset{"FiscalMemory.Info", "Zerowanie RAM"};
TUnitText rstrFMKindDailyReport08{"FiscalMemory.Info", "Raport dobowy"};
TUnitText rstrFMKindDailyReport09{"FiscalMemory.Info", "Raport dobowy"};
TUnitText rstrFMKindDailyReport10{"FiscalMemory.Info", "Raport dobowy"};
TUnitText rstrFMKindPrepareCurrencyChange{"FiscalMemory.Info", "Ustawienie zmiany waluty"};
TUnitText rstrFMKindCurrencyChange{"FiscalMemory.Info", "Zmiana waluty"};
TUnitText rstrFMKindProducerData{"FiscalMemory.Info", "Dane producenta"};
TUnitText rstrFMKindFiscalModeBeg17{"FiscalMemory.Info", "Rozpoczęcie trybu fiskalnego / Szkoleniowe rozpoczęcie trybu fiskalnego"};
TUnitText rstrFMKindFiscalModeEnd{"FiscalMemory.Info", "Zakończenie trybu fiskalnego"};
TUnitText rstrFMKindApplicationData19{"FiscalMemory.Info", "Dane aplikacji"};
TUnitText rstrFMKindReceipt{"FiscalMemory.Info", "Paragon"};
TUnitText rstrFMKindCancelledReceipt{"FiscalMemory.Info", "Paragon anulowany"};
TUnitText rstrFMKindInvoice{"FiscalMemory.Info", "Faktura"};
TUnitText rstrFMKindCancelledInvoice{"FiscalMemory.Info", "Faktura anulowana"};
TUnitText rstrFMKindReductionRateItems24{"FiscalMemory.Info", "Tablica stawek ulg"};
TUnitText rstrFMKindReductionGroupItems{"FiscalMemory.Info", "Tablica grup ulg"};
TUnitText rstrFMKindReductionItems{"FiscalMemory.Info", "Rozliczenie ulg"};
TUnitText rstrFMKindDateTimeChange{"FiscalMemory.Info", "Zmiana daty i czasu"};
TUnitText rstrFMKindRepositoryServerConfig{"FiscalMemory.Info", "Konfiguracja połączenia z repozytorium"};
TUnitText rstrFMKindServiceAction{"FiscalMemory.Info", "Interwencja serwisowa"};
TUnitText rstrFMKindProtectedMemoryChange{"FiscalMemory.Info", "Zmiana pamięci chronionej"};
TUnitText rstrFMKindUpdateServerConfig{"FiscalMemory.Info", "Konfiguracja źródła aktualizacji programu"};
TUnitText rstrFMKindKeyChange32{"FiscalMemory.Info", "Certyfikat kasy"};
TUnitText rstrFMKindProtectedMemoryError{"FiscalMemory.Info", "Błąd pamięci chronionej"};
TUnitText rstrFMKindPowerFail{"FiscalMemory.Info", "Zanik zasilania"};
TUnitText rstrFMKindSaleLock{"FiscalMemory.Info", "Blokada sprzedaży"};
TUnitText rstrFMKindApplicationUpdateError{"FiscalMemory.Info", "Błąd aktualizacji programu"};
TUnitText rstrFMKindCountersError{"FiscalMemory.Info", "Uszkodzenie liczników wydruków"};
TUnitText rstrFMKindFMApplicationData{"FiscalMemory.Info", "Dane programu pamięci fiskalnej"};
TUnitText rstrFMKindApplicationChange39{"FiscalMemory.Info", "Zmiana aplikacji"};
TUnitText rstrFMKindServiceInspection{"FiscalMemory.Info", "Przegląd techniczny"};
TUnitText rstrFMKindOnlineModeActivation{"FiscalMemory.Info", "Tryb online aktywny"};
TUnitText rstrFMKindOnlineModeDeactivation{"FiscalMemory.Info", "Tryb online nieaktywny"};
TUnitText rstrFMKindDeviceCertificates43{"FiscalMemory.Info", "Klucz publiczny kasy"};
TUnitText rstrFMKindRepositoryCertificates44{"FiscalMemory.Info", "Certyfikaty repozytorium"};
TUnitText rstrFMKindSaleUnlock{"FiscalMemory.Info", "Odblokowanie sprzedaży"};
TUnitText rstrFMKindPointOfSaleAddress{"FiscalMemory.Info", "Adres punktu sprzedaży"};
TUnitText rstrFMKindGeneralParameter{"FiscalMemory.Info", "Parametr ogólny"};
TUnitText rstrFMKindPrintoutHeader48{"FiscalMemory.Info", "Nagłówek wydruków"};
TUnitText rstrFMKindSSLCertificate49{"FiscalMemory.Info", "Certyfikat SSL"};
TUnitText rstrFMKindPrintoutHeader50{"FiscalMemory.Info", "Nagłówek wydruków"};
TUnitText rstrFMKindSSLCertificate51{"FiscalMemory.Info", "Certyfikat SSL"};
TUnitText rstrFMKindRepositoryCertificates52{"FiscalMemory.Info", "Certyfikaty repozytorium"};
TUnitText rstrFMKindDeviceCertificates53{"FiscalMemory.Info", "Klucz publiczny kasy"};
TUnitText rstrFMKindKeyChange54{"FiscalMemory.Info", "Certyfikat kasy"};
TUnitText rstrFMKindPrintoutHeader55{"FiscalMemory.Info", "Nagłówek wydruków"};
TUnitText rstrFMKindTaximeterData{"FiscalMemory.Info", "Dane taksometru"};
TUnitText rstrFMKindApplicationData57{"FiscalMemory.Info", "Dane aplikacji"};
TUnitText rstrFMKindApplicationChange58{"FiscalMemory.Info", "Zmiana aplikacji"};
TUnitText rstrFMKindReductionRateItems59{"FiscalMemory.Info", "Tablica stawek ulg"};
TUnitText rstrFMKindFiscalModeBeg60{"FiscalMemory.Info", "Rozpoczęcie trybu fiskalnego / Szkoleniowe rozpoczęcie trybu fiskalnego"};

// These texts sit outside KindRows. SetName lets any row switch to one of the first four, and
// GetRecordNameByExt and TFMIndexItem::GetDescription fall back to the last.
TUnitText rstrFMRecordPLUDBReset{"FiscalMemory.Info", "Zerowanie bazy PLU"};
TUnitText rstrFMRecordVerifyingDBReset{"FiscalMemory.Info", "Zerowanie bazy algorytmu weryfikującego"};
TUnitText rstrFMRecordFiscalModeBeg{"FiscalMemory.Info", "Rozpoczęcie trybu fiskalnego"};
TUnitText rstrFMRecordTrainingFiscalModeBeg{"FiscalMemory.Info", "Szkoleniowe rozpoczęcie trybu fiskalnego"};
TUnitText rstrFMRecordUnknownExt{"FiscalMemory.Info", "Nieznany typ rekordu"};

namespace {

// One catalogue row. ID is the record ID that index items store and that the file extension spells
// out, Type is the enum kind, and Name is the text the row starts with.
struct TKindRow {
    int ID;
    TFMRecordType Type;
    TUnitText* Name;
};

// Row order is binding: each row's position becomes its Index, must equal the ordinal of its Type,
// and gives its mask bit. IDs skip 5, 6 and 13 to 15, so looking up those IDs yields Unknown, 0 or
// null.
const std::array<TKindRow, FMRecordTypeCount> KindRows{{
    {0, TFMRecordType::Unknown, &rstrFMKindUnknown},
    {1, TFMRecordType::DailyReport01, &rstrFMKindDailyReport01},
    {2, TFMRecordType::RAMReset, &rstrFMKindRAMReset},
    {3, TFMRecordType::PLUDBReset, &rstrFMKindPLUDBReset},
    {4, TFMRecordType::TaxRatesChange, &rstrFMKindTaxRatesChange},
    {7, TFMRecordType::Reset, &rstrFMKindReset},
    {8, TFMRecordType::DailyReport08, &rstrFMKindDailyReport08},
    {9, TFMRecordType::DailyReport09, &rstrFMKindDailyReport09},
    {10, TFMRecordType::DailyReport10, &rstrFMKindDailyReport10},
    {11, TFMRecordType::PrepareCurrencyChange, &rstrFMKindPrepareCurrencyChange},
    {12, TFMRecordType::CurrencyChange, &rstrFMKindCurrencyChange},
    {16, TFMRecordType::ProducerData, &rstrFMKindProducerData},
    {17, TFMRecordType::FiscalModeBeg17, &rstrFMKindFiscalModeBeg17},
    {18, TFMRecordType::FiscalModeEnd, &rstrFMKindFiscalModeEnd},
    {19, TFMRecordType::ApplicationData19, &rstrFMKindApplicationData19},
    {20, TFMRecordType::Receipt, &rstrFMKindReceipt},
    {21, TFMRecordType::CancelledReceipt, &rstrFMKindCancelledReceipt},
    {22, TFMRecordType::Invoice, &rstrFMKindInvoice},
    {23, TFMRecordType::CancelledInvoice, &rstrFMKindCancelledInvoice},
    {24, TFMRecordType::ReductionRateItems24, &rstrFMKindReductionRateItems24},
    {25, TFMRecordType::ReductionGroupItems, &rstrFMKindReductionGroupItems},
    {26, TFMRecordType::ReductionItems, &rstrFMKindReductionItems},
    {27, TFMRecordType::DateTimeChange, &rstrFMKindDateTimeChange},
    {28, TFMRecordType::RepositoryServerConfig, &rstrFMKindRepositoryServerConfig},
    {29, TFMRecordType::ServiceAction, &rstrFMKindServiceAction},
    {30, TFMRecordType::ProtectedMemoryChange, &rstrFMKindProtectedMemoryChange},
    {31, TFMRecordType::UpdateServerConfig, &rstrFMKindUpdateServerConfig},
    {32, TFMRecordType::KeyChange32, &rstrFMKindKeyChange32},
    {33, TFMRecordType::ProtectedMemoryError, &rstrFMKindProtectedMemoryError},
    {34, TFMRecordType::PowerFail, &rstrFMKindPowerFail},
    {35, TFMRecordType::SaleLock, &rstrFMKindSaleLock},
    {36, TFMRecordType::ApplicationUpdateError, &rstrFMKindApplicationUpdateError},
    {37, TFMRecordType::CountersError, &rstrFMKindCountersError},
    {38, TFMRecordType::FMApplicationData, &rstrFMKindFMApplicationData},
    {39, TFMRecordType::ApplicationChange39, &rstrFMKindApplicationChange39},
    {40, TFMRecordType::ServiceInspection, &rstrFMKindServiceInspection},
    {41, TFMRecordType::OnlineModeActivation, &rstrFMKindOnlineModeActivation},
    {42, TFMRecordType::OnlineModeDeactivation, &rstrFMKindOnlineModeDeactivation},
    {43, TFMRecordType::DeviceCertificates43, &rstrFMKindDeviceCertificates43},
    {44, TFMRecordType::RepositoryCertificates44, &rstrFMKindRepositoryCertificates44},
    {45, TFMRecordType::SaleUnlock, &rstrFMKindSaleUnlock},
    {46, TFMRecordType::PointOfSaleAddress, &rstrFMKindPointOfSaleAddress},
    {47, TFMRecordType::GeneralParameter, &rstrFMKindGeneralParameter},
    {48, TFMRecordType::PrintoutHeader48, &rstrFMKindPrintoutHeader48},
    {49, TFMRecordType::SSLCertificate49, &rstrFMKindSSLCertificate49},
    {50, TFMRecordType::PrintoutHeader50, &rstrFMKindPrintoutHeader50},
    {51, TFMRecordType::SSLCertificate51, &rstrFMKindSSLCertificate51},
    {52, TFMRecordType::RepositoryCertificates52, &rstrFMKindRepositoryCertificates52},
    {53, TFMRecordType::DeviceCertificates53, &rstrFMKindDeviceCertificates53},
    {54, TFMRecordType::KeyChange54, &rstrFMKindKeyChange54},
    {55, TFMRecordType::PrintoutHeader55, &rstrFMKindPrintoutHeader55},
    {56, TFMRecordType::TaximeterData, &rstrFMKindTaximeterData},
    {57, TFMRecordType::ApplicationData57, &rstrFMKindApplicationData57},
    {58, TFMRecordType::ApplicationChange58, &rstrFMKindApplicationChange58},
    {59, TFMRecordType::ReductionRateItems59, &rstrFMKindReductionRateItems59},
    {60, TFMRecordType::FiscalModeBeg60, &rstrFMKindFiscalModeBeg60},
}};

// Reports a broken catalogue invariant on stderr and ends the process with abort, so a bad row is
// never built and then used.
[[noreturn]] void CatalogueAssert(const char* what)
{
    std::fprintf(stderr, "Assertion failed: %s (FiscalMemory.Info)\n", what);
    std::abort();
}

} // namespace

// ---- TFMRecordInfo ------------------------------------------------------

TFMRecordInfo::TFMRecordInfo(int AIndex, int AID, TUnitText* AName, TFMRecordType AType)
    : FIndex(AIndex), FID(AID), FName(AName), FRecordType(AType)
{
    // The index is the shift count for the 64-bit kind mask in Int64Type, so 0..63 keeps 1 <<
    // Index defined.
    if (AIndex < 0 || AIndex > 63)
        CatalogueAssert("record kind index out of 0..63");
    // Name and SetName both dereference FName, so a row must start with a text.
    if (!AName)
        CatalogueAssert("record kind without a name text");
}

QString TFMRecordInfo::Name() const
{
    // A non-null override wins. Otherwise the text's current wording is read on every call, so a
    // change of language shows without any copy. SetNameText resets the override to null, which
    // hands control back to the text.
    return FOverride.isNull() ? FName->Text() : FOverride;
}

// Resolves a wording to a text where it can. Example: the row with ID 9 given "Raport dobowy"
// passes row ID 1, which has the same wording but another ID and text, and stops at its own row,
// keeping its own text. Given "Zmiana waluty", which only ID 12 has, it finds no allowed row and
// the wording is stored as an override.
void TFMRecordInfo::SetName(const QString& value)
{
    // A wording of one of the catalogue's texts makes the row show that text
    // (and follow its translations); any other wording is kept as given.
    for (TUnitText* t : {&rstrFMRecordPLUDBReset, &rstrFMRecordVerifyingDBReset, &rstrFMRecordFiscalModeBeg,
                         &rstrFMRecordTrainingFiscalModeBeg}) {
        // Either the current or the Polish wording counts, so a name saved in either language maps
        // back to the same text.
        if (value == t->Text() || value == t->Polish()) {
            SetNameText(t);
            return;
        }
    }
    for (const TKindRow& row : KindRows) {
        // Only a row that is this row's current text or has this row's ID qualifies, so a wording
        // shared by several rows never moves a row onto another row's text.
        if (value == row.Name->Text() || value == row.Name->Polish()) {
            if (row.Name == FName || row.ID == FID) {
                SetNameText(row.Name);
                return;
            }
        }
    }
    // A null value stored here leaves Name showing the text; an empty but non-null value makes the
    // name empty.
    FOverride = value;
}

void TFMRecordInfo::SetNameText(TUnitText* text)
{
    if (!text)
        CatalogueAssert("record kind without a name text");
    // Switching the text clears any override, so Name reads the new text straight away.
    FName = text;
    FOverride = QString();
}

uint64_t TFMRecordInfo::Int64Type() const
{
    // Row 0 gets no bit, so Unknown is in no mask and a zero value maps back to row 0. Example:
    // row 5, ID 7, gives 1 << 5 = 0x20.
    return FIndex == 0 ? 0 : (uint64_t(1) << FIndex);
}

QString TFMRecordInfo::FileExt() const
{
    // The extension comes from the ID, not the index: ID 7 at row 5 gives ".007", and ID 0 gives
    // ".000".
    return Format(QStringLiteral(".%.3d"), FID);
}

// ---- TFMInfo ----------------------------------------------------------------

TFMInfo::TFMInfo()
{
    // Each row gets its position as Index. The items are held by unique_ptr, so the pointers the
    // lookups return keep their address for as long as the catalogue lives.
    FItems.reserve(KindRows.size());
    for (size_t i = 0; i < KindRows.size(); ++i)
        FItems.push_back(std::make_unique<TFMRecordInfo>(static_cast<int>(i), KindRows[i].ID, KindRows[i].Name,
                                                         KindRows[i].Type));
}

const TFMRecordInfo* TFMInfo::Item(int i) const
{
    // Any position out of range, negative ones included, gives null instead of failing.
    return (i >= 0 && i < Count()) ? FItems[static_cast<size_t>(i)].get() : nullptr;
}

TFMRecordInfo* TFMInfo::Item(int i)
{
    return (i >= 0 && i < Count()) ? FItems[static_cast<size_t>(i)].get() : nullptr;
}

void TFMInfo::UpdateNames()
{
    // Rows show their texts directly, so the names already follow every
    // translation and renaming; nothing to copy.
}

TFMRecordInfo* TFMInfo::GetByID(int64_t id) const
{
    // This is a linear scan for the first row with that ID. IDs are distinct in KindRows, and an
    // ID that no row has gives null.
    for (const auto& r : FItems)
        if (r->ID() == id)
            return r.get();
    return nullptr;
}

TFMRecordInfo* TFMInfo::GetByType(TFMRecordType type) const
{
    for (const auto& r : FItems)
        if (r->RecordType() == type)
            return r.get();
    return nullptr;
}

TFMRecordInfo* TFMInfo::GetByInt64Type(uint64_t type) const
{
    // A value with several bits set, or with a bit that no row has, matches nothing and gives
    // null.
    for (const auto& r : FItems)
        if (r->Int64Type() == type)
            return r.get();
    return nullptr;
}

TFMRecordInfo* TFMInfo::GetByFileExt(const QString& ext) const
{
    // This is an exact, case-sensitive match against ".NNN", with the point included, so "007"
    // matches nothing. Callers reading names from disk uppercase them first.
    for (const auto& r : FItems)
        if (r->FileExt() == ext)
            return r.get();
    return nullptr;
}

TFMRecordType TFMInfo::GetTypeByID(int64_t id) const
{
    const TFMRecordInfo* r = GetByID(id);
    return r ? r->RecordType() : TFMRecordType::Unknown;
}

uint64_t TFMInfo::GetInt64TypeByID(int64_t id) const
{
    const TFMRecordInfo* r = GetByID(id);
    return r ? r->Int64Type() : 0;
}

uint64_t TFMInfo::TypeToInt64Type(TFMRecordType type) const
{
    const TFMRecordInfo* r = GetByType(type);
    return r ? r->Int64Type() : 0;
}

TFMRecordType TFMInfo::Int64TypeToType(uint64_t value) const
{
    const TFMRecordInfo* r = GetByInt64Type(value);
    return r ? r->RecordType() : TFMRecordType::Unknown;
}

uint64_t TFMInfo::GetInt64TypeByFileExt(const QString& ext) const
{
    const TFMRecordInfo* r = GetByFileExt(ext);
    return r ? r->Int64Type() : 0;
}

TFMRecordType TFMInfo::GetTypeByFileName(const QString& fileName) const
{
    // Example: "x.020" gives ".020", the Receipt row. A name without a point gives "" and
    // therefore Unknown.
    const TFMRecordInfo* r = GetByFileExt(FMFileExtOf(fileName));
    return r ? r->RecordType() : TFMRecordType::Unknown;
}

int TFMInfo::GetIDByType(TFMRecordType type) const
{
    const TFMRecordInfo* r = GetByType(type);
    return r ? r->ID() : 0;
}

QVector<int32_t> TFMInfo::GetIdentifiers(uint64_t recordTypes) const
{
    QVector<int32_t> ids;
    // The loop starts at row 1 because row 0 has no bit. Example: MaskForSaleRecords, 0x78000,
    // holds bits 15 to 18 and yields IDs 20, 21, 22 and 23, in row order.
    for (int i = 1; i < Count(); ++i)
        if (recordTypes & FItems[static_cast<size_t>(i)]->Int64Type())
            ids.push_back(FItems[static_cast<size_t>(i)]->ID());
    return ids;
}

uint64_t TFMInfo::GetInt64MaskForAll() const
{
    uint64_t m = 0;
    // ORs bits 1 to 55, which gives the same value as MaskForAll.
    for (int i = 1; i < Count(); ++i)
        m |= FItems[static_cast<size_t>(i)]->Int64Type();
    return m;
}

uint64_t TFMInfo::GetInt64MaskForAllExceptDailyReports() const
{
    uint64_t m = 0;
    // The daily reports at rows 1, 6, 7 and 8 (bits 0x1C2) are left out, which matches
    // MaskForAllExceptDailyReports.
    for (int i = 1; i < Count(); ++i)
        if (!IsDailyReport(FItems[static_cast<size_t>(i)]->RecordType()))
            m |= FItems[static_cast<size_t>(i)]->Int64Type();
    return m;
}

uint64_t TFMInfo::GetInt64MaskForDailyReports() const
{
    // This is the complement of the previous mask, so besides bits 1, 6, 7 and 8 it also sets bit
    // 0 and bits 56 to 63. It equals MaskForDailyReports.
    return ~GetInt64MaskForAllExceptDailyReports();
}

uint64_t TFMInfo::GetInt64MaskForSaleRecords() const
{
    uint64_t m = 0;
    // Receipt, CancelledReceipt, Invoice and CancelledInvoice sit at rows 15 to 18, which gives
    // 0x78000.
    for (int i = 1; i < Count(); ++i)
        if (IsSaleRecord(FItems[static_cast<size_t>(i)]->RecordType()))
            m |= FItems[static_cast<size_t>(i)]->Int64Type();
    return m;
}

bool TFMInfo::IsDailyReport(TFMRecordType type)
{
    return type == TFMRecordType::DailyReport01 || type == TFMRecordType::DailyReport08 ||
           type == TFMRecordType::DailyReport09 || type == TFMRecordType::DailyReport10;
}

bool TFMInfo::IsSaleRecord(TFMRecordType type)
{
    return type == TFMRecordType::Receipt || type == TFMRecordType::CancelledReceipt ||
           type == TFMRecordType::Invoice || type == TFMRecordType::CancelledInvoice;
}

bool TFMInfo::IsDailyReportID(int64_t id) const
{
    return IsDailyReport(GetTypeByID(id));
}

bool TFMInfo::IsDailyReport(const QString& fileName) const
{
    return IsDailyReport(GetTypeByFileName(fileName));
}

bool TFMInfo::IsFiscalMemoryDirectory(const QString& directory) const
{
    QDir dir(directory);
    // In single-file mode the directory qualifies when FM.IDX and FM.BIN both exist there as
    // files, whatever else it holds.
    if (!FSaveDataInSeparateFiles)
        return QFileInfo(dir.filePath(QStringLiteral("FM.IDX"))).isFile() &&
               QFileInfo(dir.filePath(QStringLiteral("FM.BIN"))).isFile();
    if (directory.isEmpty() || !dir.exists())
        return false;
    const QStringList files = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    if (files.isEmpty())
        return false;
    // In separate-files mode every listed file must end in the extension of some row, ".000"
    // included, and at least one file must exist. Any other file, such as one with no point,
    // rejects the directory.
    for (const QString& f : files)
        if (!GetByFileExt(FMFileExtOf(f).toUpper()))
            return false;
    return true;
}

void TFMInfo::ParseFMRecFileName(const QString& fileName, int32_t& recordNumber, TDateTime& dateAndTime,
                                 uint64_t& recordType) const
{
    // Positions are UTF-16 code units of the name: the times hold U+00B7.
    recordNumber = 0;
    // The first eight characters are the record number. A start that does not parse as a decimal
    // leaves 0.
    const QString numberText = fileName.left(8);
    bool ok = false;
    const int v = numberText.toInt(&ok, 10);
    if (ok)
        recordNumber = v;

    TDateTime date = 0, time = 0;
    // The date is read from characters 10 to 19 and the time from 21 to 32, which skips the status
    // character at 8 and the spaces at 9 and 20. A part that fails to parse adds 0, so a bad time
    // still leaves the date.
    if (!TConverter::TryStrToDate(fileName.mid(10, 10), date))
        date = 0;
    if (!TConverter::TryStrToTime(fileName.mid(21, 12), time))
        time = 0;
    dateAndTime = date + time;

    // The extension is uppercased before the lookup. An unknown extension yields 0, the same mask
    // as the Unknown row.
    recordType = GetInt64TypeByFileExt(FMFileExtOf(fileName).toUpper());
}

QString TFMInfo::SaleReportsFolder() const
{
    // An empty folder reads back as "/".
    return FSaleReportsFolder.endsWith(QLatin1Char('/')) ? FSaleReportsFolder
                                                         : FSaleReportsFolder + QLatin1Char('/');
}

void TFMInfo::SetSaleReportsFolder(const QString& folder)
{
    FSaleReportsFolder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString FMFileExtOf(const QString& fileName)
{
    // The last point decides, so "a.b.007" gives ".007". The point is kept so the result compares
    // directly with FileExt.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot);
}

TFMInfo& FMInfo()
{
    // The catalogue is built on the first call. C++ runs this initialisation once, even when
    // several threads make the first call together.
    static TFMInfo info;
    return info;
}

QString GetRecordNameByExt(const QString& ext)
{
    const TFMRecordInfo* r = FMInfo().GetByFileExt(ext);
    // An extension that matches no row gives the fallback text, while ".000" finds row 0 and gives
    // that row's own name.
    return r ? r->Name() : rstrFMRecordUnknownExt.Text();
}
