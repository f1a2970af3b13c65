/*
 * Checks the catalogue of record kinds that FMInfo() returns: 56 rows, each tying an ordinal and
 * enum value to a device ID, a name text, a three-digit file extension and one bit of a 64-bit
 * type, with each of these keys leading back to its row. Masks built from those bits select groups
 * of kinds, and GetIdentifiers turns a mask back into IDs in ordinal order. Record file names are
 * parsed into number, date and type bit, and a folder counts as fiscal memory when it holds the
 * files of the chosen storage layout. Tests that change settings or names use their own TFMInfo
 * rather than the one FMInfo() returns.
 */
#include "common/Conversions.h"
#include "device_model/FMRecordCatalogue.h"
#include "support/TestDates.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using TestDates::DT;

namespace {

// One expected row: the ordinal is both the enum's value and the catalogue index, while ID is the
// device's number; IDs 5, 6 and 13–15 have no row, so ID 7 sits at ordinal 5 and ID 16 at ordinal
// 11.
struct TRow {
    int Ordinal;
    TFMRecordType Type;
    int ID;
    const char* Name;
};

// The catalogue as the device documentation lists it.
const TRow Rows[] = {
    {0, TFMRecordType::Unknown, 0, "Nieznany typ rekordu"},
    {1, TFMRecordType::DailyReport01, 1, "Raport dobowy"},
    {2, TFMRecordType::RAMReset, 2, "Zerowanie RAM (bez bazy PLU)"},
    {3, TFMRecordType::PLUDBReset, 3, "Zerowanie bazy PLU / Zerowanie bazy algorytmu weryfikującego"},
    {4, TFMRecordType::TaxRatesChange, 4, "Zmiana stawek VAT"},
    {5, TFMRecordType::Reset, 7, "Zerowanie RAM"},
    {6, TFMRecordType::DailyReport08, 8, "Raport dobowy"},
    {7, TFMRecordType::DailyReport09, 9, "Raport dobowy"},
    {8, TFMRecordType::DailyReport10, 10, "Raport dobowy"},
    {9, TFMRecordType::PrepareCurrencyChange, 11, "Ustawienie zmiany waluty"},
    {10, TFMRecordType::CurrencyChange, 12, "Zmiana waluty"},
    {11, TFMRecordType::ProducerData, 16, "Dane producenta"},
    {12, TFMRecordType::FiscalModeBeg17, 17, "Rozpoczęcie trybu fiskalnego / Szkoleniowe rozpoczęcie trybu fiskalnego"},
    {13, TFMRecordType::FiscalModeEnd, 18, "Zakończenie trybu fiskalnego"},
    {14, TFMRecordType::ApplicationData19, 19, "Dane aplikacji"},
    {15, TFMRecordType::Receipt, 20, "Paragon"},
    {16, TFMRecordType::CancelledReceipt, 21, "Paragon anulowany"},
    {17, TFMRecordType::Invoice, 22, "Faktura"},
    {18, TFMRecordType::CancelledInvoice, 23, "Faktura anulowana"},
    {19, TFMRecordType::ReductionRateItems24, 24, "Tablica stawek ulg"},
    {20, TFMRecordType::ReductionGroupItems, 25, "Tablica grup ulg"},
    {21, TFMRecordType::ReductionItems, 26, "Rozliczenie ulg"},
    {22, TFMRecordType::DateTimeChange, 27, "Zmiana daty i czasu"},
    {23, TFMRecordType::RepositoryServerConfig, 28, "Konfiguracja połączenia z repozytorium"},
    {24, TFMRecordType::ServiceAction, 29, "Interwencja serwisowa"},
    {25, TFMRecordType::ProtectedMemoryChange, 30, "Zmiana pamięci chronionej"},
    {26, TFMRecordType::UpdateServerConfig, 31, "Konfiguracja źródła aktualizacji programu"},
    {27, TFMRecordType::KeyChange32, 32, "Certyfikat kasy"},
    {28, TFMRecordType::ProtectedMemoryError, 33, "Błąd pamięci chronionej"},
    {29, TFMRecordType::PowerFail, 34, "Zanik zasilania"},
    {30, TFMRecordType::SaleLock, 35, "Blokada sprzedaży"},
    {31, TFMRecordType::ApplicationUpdateError, 36, "Błąd aktualizacji programu"},
    {32, TFMRecordType::CountersError, 37, "Uszkodzenie liczników wydruków"},
    {33, TFMRecordType::FMApplicationData, 38, "Dane programu pamięci fiskalnej"},
    {34, TFMRecordType::ApplicationChange39, 39, "Zmiana aplikacji"},
    {35, TFMRecordType::ServiceInspection, 40, "Przegląd techniczny"},
    {36, TFMRecordType::OnlineModeActivation, 41, "Tryb online aktywny"},
    {37, TFMRecordType::OnlineModeDeactivation, 42, "Tryb online nieaktywny"},
    {38, TFMRecordType::DeviceCertificates43, 43, "Klucz publiczny kasy"},
    {39, TFMRecordType::RepositoryCertificates44, 44, "Certyfikaty repozytorium"},
    {40, TFMRecordType::SaleUnlock, 45, "Odblokowanie sprzedaży"},
    {41, TFMRecordType::PointOfSaleAddress, 46, "Adres punktu sprzedaży"},
    {42, TFMRecordType::GeneralParameter, 47, "Parametr ogólny"},
    {43, TFMRecordType::PrintoutHeader48, 48, "Nagłówek wydruków"},
    {44, TFMRecordType::SSLCertificate49, 49, "Certyfikat SSL"},
    {45, TFMRecordType::PrintoutHeader50, 50, "Nagłówek wydruków"},
    {46, TFMRecordType::SSLCertificate51, 51, "Certyfikat SSL"},
    {47, TFMRecordType::RepositoryCertificates52, 52, "Certyfikaty repozytorium"},
    {48, TFMRecordType::DeviceCertificates53, 53, "Klucz publiczny kasy"},
    {49, TFMRecordType::KeyChange54, 54, "Certyfikat kasy"},
    {50, TFMRecordType::PrintoutHeader55, 55, "Nagłówek wydruków"},
    {51, TFMRecordType::TaximeterData, 56, "Dane taksometru"},
    {52, TFMRecordType::ApplicationData57, 57, "Dane aplikacji"},
    {53, TFMRecordType::ApplicationChange58, 58, "Zmiana aplikacji"},
    {54, TFMRecordType::ReductionRateItems59, 59, "Tablica stawek ulg"},
    {55, TFMRecordType::FiscalModeBeg60, 60, "Rozpoczęcie trybu fiskalnego / Szkoleniowe rozpoczęcie trybu fiskalnego"},
};

TEST(FMInfoTest, FiftySixRowsWithIdsNamesExtensionsAndBits)
{
    const TFMInfo& info = FMInfo();
    // The table and the catalogue must both have 56 rows, so a row added to only one of them fails
    // here before the per-row checks.
    ASSERT_EQ(std::size(Rows), 56u);
    ASSERT_EQ(info.Count(), 56);
    for (const TRow& r : Rows) {
        SCOPED_TRACE(r.Ordinal);
        const TFMRecordInfo* k = info.Item(r.Ordinal);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(Ord(r.Type), r.Ordinal);
        EXPECT_EQ(k->Index(), r.Ordinal);
        EXPECT_EQ(k->RecordType(), r.Type);
        EXPECT_EQ(k->ID(), r.ID);
        EXPECT_EQ(k->Name(), QString::fromUtf8(r.Name));
        // The extension is the ID in three digits; for example, ID 7 gives ".007" and ID 60 gives
        // ".060".
        EXPECT_EQ(k->FileExt(), QString::asprintf(".%03d", r.ID));
        // Each kind except Unknown owns the bit of its ordinal, so Receipt at ordinal 15 has
        // 0x8000; Unknown has no bit, which lets every bit map back to exactly one kind.
        EXPECT_EQ(k->Int64Type(), r.Ordinal == 0 ? 0 : (uint64_t(1) << r.Ordinal));
        // Each key (ID, type, extension, bit) must lead back to the same row object, not just an
        // equal one.
        EXPECT_EQ(info.GetByID(r.ID), k);
        EXPECT_EQ(info.GetByType(r.Type), k);
        EXPECT_EQ(info.GetByFileExt(k->FileExt()), k);
        EXPECT_EQ(info.GetTypeByID(r.ID), r.Type);
        EXPECT_EQ(info.Int64TypeToType(k->Int64Type()), r.Type);
    }
    // Rows that share a wording own a text each.
    EXPECT_NE(info.Item(1)->NameText(), info.Item(6)->NameText());
    EXPECT_NE(info.Item(14)->NameText(), info.Item(52)->NameText());
}

TEST(FMInfoTest, MaskConstants)
{
    const TFMInfo& info = FMInfo();
    // Bits 1 to 55, one per kind, give 0x00FFFFFFFFFFFFFE for all kinds; the sale mask is bits
    // 15–18, the receipt and invoice kinds; the daily mask is bits 1, 6, 7 and 8 plus bit 0 and
    // bits 56–63, which no kind uses, and clearing it from the all mask gives 0x00FFFFFFFFFFFE3C.
    EXPECT_EQ(info.GetInt64MaskForAll(), 0x00FFFFFFFFFFFFFEull);
    EXPECT_EQ(info.GetInt64MaskForAllExceptDailyReports(), 0x00FFFFFFFFFFFE3Cull);
    EXPECT_EQ(info.GetInt64MaskForDailyReports(), 0xFF000000000001C3ull);
    EXPECT_EQ(info.GetInt64MaskForSaleRecords(), 0x0000000000078000ull);
    // The static constants must equal what the getters return.
    EXPECT_EQ(TFMInfo::MaskForAll, info.GetInt64MaskForAll());
    EXPECT_EQ(TFMInfo::MaskForDailyReports, info.GetInt64MaskForDailyReports());
    EXPECT_EQ(TFMInfo::MaskForSaleRecords, info.GetInt64MaskForSaleRecords());
}

TEST(FMInfoTest, LookupsThatFindNothing)
{
    const TFMInfo& info = FMInfo();
    // IDs in the gaps (5, 6, 13–15), past the last one (61), out of byte range or negative all
    // give Unknown.
    for (int id : {5, 6, 13, 14, 15, 61, 255, -1})
        EXPECT_EQ(info.GetTypeByID(id), TFMRecordType::Unknown) << id;
    EXPECT_EQ(info.GetTypeByID(7), TFMRecordType::Reset);
    // ID 0 finds the Unknown row itself, which has no bit and the extension ".000".
    EXPECT_EQ(info.GetByID(0), info.Item(0));
    EXPECT_EQ(info.GetByID(0)->Int64Type(), 0u);
    EXPECT_EQ(info.GetByID(0)->FileExt(), ".000");
    // Only a value with exactly one known bit maps to a kind: two bits, no bit, or bit 60 (beyond
    // ordinal 55) give Unknown.
    EXPECT_EQ(info.Int64TypeToType((1ull << 1) | (1ull << 2)), TFMRecordType::Unknown);
    EXPECT_EQ(info.Int64TypeToType(0), TFMRecordType::Unknown);
    EXPECT_EQ(info.Int64TypeToType(1ull << 60), TFMRecordType::Unknown);
    EXPECT_EQ(info.GetInt64TypeByID(99), 0u);
    // An extension must have the three-digit form, so ".1" does not find ID 1.
    EXPECT_EQ(info.GetInt64TypeByFileExt(".1"), 0u);
    EXPECT_EQ(info.GetByFileExt(".061"), nullptr);
    // GetRecordNameByExt falls back to the Unknown row's name when no row has the extension.
    EXPECT_EQ(GetRecordNameByExt(".061"), "Nieznany typ rekordu");
    EXPECT_EQ(GetRecordNameByExt(".020"), "Paragon");
}

TEST(FMInfoTest, Identifiers)
{
    const TFMInfo& info = FMInfo();
    // Bits with no row (0 and 56–63) add nothing, so the daily mask yields only the four
    // daily-report IDs.
    EXPECT_EQ(info.GetIdentifiers(info.GetInt64MaskForDailyReports()), (QVector<int32_t>{1, 8, 9, 10}));
    EXPECT_TRUE(info.GetIdentifiers(0).isEmpty());
    const QVector<int32_t> all = info.GetIdentifiers(info.GetInt64MaskForAll());
    // All kinds except Unknown, 55 IDs, in ordinal order: ID 7 follows 4 because it sits at
    // ordinal 5, and ID 60 at ordinal 55 comes last.
    ASSERT_EQ(all.size(), 55);
    EXPECT_EQ(all.mid(0, 12), (QVector<int32_t>{1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 16, 17}));
    EXPECT_EQ(all.last(), 60);
}

TEST(FMInfoTest, DailyReportTests)
{
    const TFMInfo& info = FMInfo();
    EXPECT_TRUE(info.IsDailyReportID(8));
    EXPECT_FALSE(info.IsDailyReportID(2));
    // The extension decides: ".009" is a daily-report ID and ".020" is a receipt.
    EXPECT_TRUE(info.IsDailyReport(QString::fromUtf8("00000012 × 2021-03-04 05·06·07,089.009")));
    EXPECT_FALSE(info.IsDailyReport(QString::fromUtf8("00000012 × 2021-03-04 05·06·07,089.020")));
    EXPECT_TRUE(TFMInfo::IsDailyReport(TFMRecordType::DailyReport10));
    EXPECT_FALSE(TFMInfo::IsDailyReport(TFMRecordType::Unknown));
    // The file-name form compares the extension unchanged.
    EXPECT_EQ(info.GetTypeByFileName("x.001"), TFMRecordType::DailyReport01);
    EXPECT_EQ(info.GetTypeByFileName("noext"), TFMRecordType::Unknown);
}

TEST(FMInfoTest, ParseRecordFileNames)
{
    const TFMInfo& info = FMInfo();
    // The outputs start at -1, -1 and 1, so each assertion shows that the parser overwrote the
    // field.
    int32_t no = -1;
    TDateTime dt = -1;
    uint64_t type = 1;
    // The middle dots are single UTF-16 units; positions count them as such.
    info.ParseFMRecFileName(QString::fromUtf8("00000123! 2021-03-04 05·06·07,089.001"), no, dt, type);
    EXPECT_EQ(no, 123);
    EXPECT_DOUBLE_EQ(dt, DT(2021, 3, 4, 5, 6, 7, 89));
    // The extension ".001" gives the bit of ordinal 1.
    EXPECT_EQ(type, 1ull << 1);

    // The time lacks its seconds, so only the date part is kept, while the number and type are
    // still read.
    info.ParseFMRecFileName(QString::fromUtf8("00000123! 2021-03-04 05·06.001"), no, dt, type);
    EXPECT_EQ(no, 123);
    TDateTime date = 0;
    ASSERT_TRUE(TryEncodeDate(2021, 3, 4, date));
    EXPECT_DOUBLE_EQ(dt, date); // time unreadable: 0
    EXPECT_EQ(type, 1ull << 1);

    // An unreadable number gives 0 and month 13 leaves the date part at 0, which DT places on
    // 1899-12-30, but the time is still read; ".077" has no row, so no bit is set.
    info.ParseFMRecFileName(QString::fromUtf8("0000012x  2021-13-04 05·06·07,089.077"), no, dt, type);
    EXPECT_EQ(no, 0);
    EXPECT_DOUBLE_EQ(dt, DT(1899, 12, 30, 5, 6, 7, 89));
    EXPECT_EQ(type, 0u);

    // An empty name sets all three outputs to zero.
    info.ParseFMRecFileName(QString(), no, dt, type);
    EXPECT_EQ(no, 0);
    EXPECT_EQ(dt, 0);
    EXPECT_EQ(type, 0u);
}

TEST(FMInfoTest, FiscalMemoryDirectory)
{
    TFMInfo info;
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QDir d(tmp.path());
    // Creates an empty file; the ASSERT inside the lambda returns only from the lambda, not from
    // the test.
    auto touch = [&](const QString& name) {
        QFile f(d.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };

    // In the single-file layout the folder counts only when both FM.IDX and FM.BIN exist; either
    // one alone fails.
    info.SetSaveDataInSeparateFiles(false);
    EXPECT_FALSE(info.IsFiscalMemoryDirectory(tmp.path()));
    touch("FM.IDX");
    EXPECT_FALSE(info.IsFiscalMemoryDirectory(tmp.path()));
    touch("FM.BIN");
    EXPECT_TRUE(info.IsFiscalMemoryDirectory(tmp.path()));

    QTemporaryDir sep;
    const QDir s(sep.path());
    // In the separate-files layout the folder needs at least one record file and nothing else, so
    // an empty folder fails.
    info.SetSaveDataInSeparateFiles(true);
    EXPECT_FALSE(info.IsFiscalMemoryDirectory(sep.path())); // empty
    {
        QFile f(s.filePath(QString::fromUtf8("00000001! 2021-03-04 05·06·07,089.001")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(s.mkdir("sub.xyz")); // folders are not listed
    EXPECT_TRUE(info.IsFiscalMemoryDirectory(sep.path()));
    {
        QFile f(s.filePath("notes.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // notes.txt is not a record name, so this one file makes the whole folder fail; a folder that
    // does not exist fails too.
    EXPECT_FALSE(info.IsFiscalMemoryDirectory(sep.path()));
    EXPECT_FALSE(info.IsFiscalMemoryDirectory(sep.path() + "/missing"));
}

TEST(FMInfoTest, SettingsAndRenaming)
{
    TFMInfo info;
    EXPECT_FALSE(info.SaveDataInSeparateFiles());
    // A new TFMInfo defaults to index and data files and has "/" as its sale-report folder.
    EXPECT_EQ(info.SaleReportsFolder(), "/");
    info.SetSaleReportsFolder("/tmp/reports");
    // The setter adds a trailing slash only when it is missing, so both forms store the same
    // value.
    EXPECT_EQ(info.SaleReportsFolder(), "/tmp/reports/");
    info.SetSaleReportsFolder("/tmp/reports/");
    EXPECT_EQ(info.SaleReportsFolder(), "/tmp/reports/");

    TFMRecordInfo* k3 = info.GetByID(3);
    // Setting a name equal to a known text links the row to that text object, as NameText shows,
    // and UpdateNames then gives back the same name.
    k3->SetName(rstrFMRecordPLUDBReset.Text());
    EXPECT_EQ(k3->NameText(), &rstrFMRecordPLUDBReset);
    EXPECT_EQ(k3->Name(), "Zerowanie bazy PLU");
    info.UpdateNames();
    EXPECT_EQ(k3->Name(), "Zerowanie bazy PLU");
    // Any other string becomes the name as given.
    k3->SetName("Inna nazwa");
    EXPECT_EQ(k3->Name(), "Inna nazwa");
    // Renaming one row leaves the row of the same wording alone.
    TFMRecordInfo* k17 = info.GetByID(17);
    // SetNameText swaps the text object, and Name follows the new text at once.
    k17->SetNameText(&rstrFMRecordTrainingFiscalModeBeg);
    EXPECT_EQ(k17->Name(), QString::fromUtf8("Szkoleniowe rozpoczęcie trybu fiskalnego"));
    EXPECT_EQ(info.GetByID(60)->Name(),
              QString::fromUtf8("Rozpoczęcie trybu fiskalnego / Szkoleniowe rozpoczęcie trybu fiskalnego"));
}

} // namespace
