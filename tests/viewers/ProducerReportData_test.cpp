// Readout protocol data and its files: defaults, the zero protocol, the
// "*.dane" file written and read back (amounts of 64 bits, blanks and quotes,
// old sections left behind, keys in any case, missing keys, a hand-written
// Windows-1250 file, two short date formats) and "Serwisant.ini".
#include "common/CodePages.h"
#include "common/Conversions.h"
#include "common/IniFile.h"
#include "common/Logger.h"
#include "common/ShortDateFormat.h"
#include "support/CpuClock.h"
#include "support/ProcessMemory.h"
#include "support/TestDates.h"
#include "support/TempFolderTest.h"
#include "viewers/ProducerReportData.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

namespace {

using TestDates::DT;

// Saves the current short date format when built, installs the given pattern, and restores the
// saved format when destroyed. A test that changes the format therefore hands the next test the
// format it found. Nested scopes restore in reverse order.
class ShortDateScope {
public:
    explicit ShortDateScope(const QString& pattern) : FSaved(GetShortDateFormat()) { SetShortDateFormat(pattern); }
    ~ShortDateScope() { SetShortDateFormat(FSaved); }

private:
    // The format in force before this scope; the destructor puts it back.
    QString FSaved;
};

// Each test gets its own temporary directory and its own configuration folder inside it, and runs
// under the DD.MM.YYYY short date format for its whole life.
class ProducerReportDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // qgetenv gives a null array when the variable is unset, so TearDown can tell "unset" from
        // "set to empty" and restore exactly what it found.
        FSavedConfig = qgetenv("XDG_CONFIG_HOME");
        // Per-user configuration resolves inside the temporary directory, so the serviceman test
        // can check that its file name starts with this folder and never touches the real one.
        qputenv("XDG_CONFIG_HOME", Dir.path().toUtf8() + "/config");
    }
    void TearDown() override
    {
        if (FSavedConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", FSavedConfig);
    }
    // Absolute path of a file inside this test's temporary directory.
    QString P(const QString& name) const { return Dir.filePath(name); }

    // Saves into a file (kept as it is), then reads it back into a fresh object.
    TProducerReportData RoundTrip(const TProducerReportData& d, const QString& name = QStringLiteral("a.dane"))
    {
        {
            // The inner block destroys the writer before the same file is opened again for
            // reading.
            TIniFile ini(P(name));
            d.Save(ini, TProducerReportDataRange::All);
            // Puts the saved keys on disk; the read below and the tests that later inspect the
            // file see only what this call wrote.
            ini.UpdateFile();
        }
        // A fresh object, so a value the load leaves alone shows its default rather than a
        // leftover of d.
        TProducerReportData back;
        back.Load(TIniFile(P(name)), TProducerReportDataRange::All);
        return back;
    }

    // Removed together with everything in it when the fixture is destroyed.
    QTemporaryDir Dir;
    // Under this pattern saved dates look like 04.03.2021, which the byte checks below expect.
    ShortDateScope Dates{QStringLiteral("DD.MM.YYYY")};

private:
    QByteArray FSavedConfig;
};

// Builds data that sits on the edges of the format. It has blanks and quotes inside strings, an
// empty Gmina, amounts at both int32 limits and beyond them, a negative count, an empty remark
// between two others, a leap day, and two periods.
TProducerReportData Filled()
{
    TProducerReportData d;
    d.NaczelnikUS = QStringLiteral("Naczelnik US Radom");
    d.NIP = QStringLiteral("796-000-11-22");
    d.Nazwa = QStringLiteral("  Sklep \"Pod Lipą\"  ");
    d.Gmina = QString();
    d.Ulica = QStringLiteral("\"Polna\"");
    d.SerwisantNazwa = QStringLiteral("Nowak Jan");
    d.SerwisantId = QStringLiteral("ID-77");
    d.SerwisantIdData = DT(2021, 3, 4);
    d.DataFiskalizacji = DT(2019, 11, 2, 14, 5, 9);
    // -2^31 and 2^31-1, the two int32 limits; they must come back unchanged.
    d.LacznaNaleznosc = -2147483648LL;
    d.LacznaNaleznoscPar = 2147483647LL;
    d.LacznaNaleznoscFak = 5000000000123LL; // above 2^31
    d.LacznaKwotaPTUWaluta = QStringLiteral("EUR");
    d.LiczbaZerowanRAM = -3;
    // 2^32, one past the largest unsigned 32-bit value, so it survives only if read as 64 bits.
    d.IloscParagonowFiskalnych = 4294967296LL;
    d.Uwagi << QStringLiteral(" pierwsza ") << QString() << QStringLiteral("trzecia");
    d.PrzegladyTechniczne << QStringLiteral("2020-01-02 03:04:05");
    // Add appends a fresh period and returns a reference to it, so p fills that period in place.
    TVATData& p = d.VATData.Add();
    p.OdRaportu = QStringLiteral("5");
    p.DoRaportu = QStringLiteral("6");
    p.OdDaty = DT(2020, 1, 5);
    p.DoDaty = DT(2020, 1, 6);
    p.VAT[0].Stawka = 2300;
    p.VAT[0].SprzedazPar = 9000000000LL;
    p.VAT[0].PodatekPar = -15;
    // Index 6 is the last letter, G, because letters are written from 'A' + 0 onwards.
    p.VAT[6].Stawka = 9899;
    p.VAT[6].Waluta = QStringLiteral("EUR");
    p.SprzedazParNO = 77;
    p.Uwagi << QStringLiteral("okres");
    // A second period that changes only letter B's rate; every other field keeps the defaults of a
    // fresh period.
    d.VATData.Add().VAT[1].Stawka = 800;
    // A leap day, which the file must show as 29.02.2024.
    d.DataProtokolu = DT(2024, 2, 29);
    d.MiejscowoscSporzadzeniaProtokolu = QStringLiteral("RADOM");
    return d;
}

// Compares every field Filled sets, plus SerwisNazwa; fields not listed here are not compared. The
// ASSERT on the count returns from this helper before periods are indexed, so lists of different
// lengths are never read out of range.
void ExpectSame(const TProducerReportData& a, const TProducerReportData& b)
{
    EXPECT_EQ(a.NaczelnikUS, b.NaczelnikUS);
    EXPECT_EQ(a.NIP, b.NIP);
    EXPECT_EQ(a.Nazwa, b.Nazwa);
    EXPECT_EQ(a.Gmina, b.Gmina);
    EXPECT_EQ(a.Ulica, b.Ulica);
    EXPECT_EQ(a.SerwisNazwa, b.SerwisNazwa);
    EXPECT_EQ(a.SerwisantNazwa, b.SerwisantNazwa);
    EXPECT_EQ(a.SerwisantId, b.SerwisantId);
    EXPECT_EQ(a.SerwisantIdData, b.SerwisantIdData);
    EXPECT_EQ(a.DataFiskalizacji, b.DataFiskalizacji);
    EXPECT_EQ(a.LacznaNaleznosc, b.LacznaNaleznosc);
    EXPECT_EQ(a.LacznaNaleznoscPar, b.LacznaNaleznoscPar);
    EXPECT_EQ(a.LacznaNaleznoscFak, b.LacznaNaleznoscFak);
    EXPECT_EQ(a.LacznaKwotaPTUWaluta, b.LacznaKwotaPTUWaluta);
    EXPECT_EQ(a.LiczbaZerowanRAM, b.LiczbaZerowanRAM);
    EXPECT_EQ(a.IloscParagonowFiskalnych, b.IloscParagonowFiskalnych);
    EXPECT_EQ(a.Uwagi, b.Uwagi);
    EXPECT_EQ(a.PrzegladyTechniczne, b.PrzegladyTechniczne);
    ASSERT_EQ(a.VATData.Count(), b.VATData.Count());
    for (int i = 0; i < a.VATData.Count(); ++i) {
        const TVATData &x = a.VATData[i], &y = b.VATData[i];
        EXPECT_EQ(x.OdRaportu, y.OdRaportu);
        EXPECT_EQ(x.DoRaportu, y.DoRaportu);
        EXPECT_EQ(x.OdDaty, y.OdDaty);
        EXPECT_EQ(x.DoDaty, y.DoDaty);
        for (int l = 0; l < VATLetterCount; ++l) {
            EXPECT_EQ(x.VAT[l].Stawka, y.VAT[l].Stawka);
            EXPECT_EQ(x.VAT[l].SprzedazPar, y.VAT[l].SprzedazPar);
            EXPECT_EQ(x.VAT[l].PodatekPar, y.VAT[l].PodatekPar);
            EXPECT_EQ(x.VAT[l].Waluta, y.VAT[l].Waluta);
        }
        EXPECT_EQ(x.SprzedazParNO, y.SprzedazParNO);
        EXPECT_EQ(x.Uwagi, y.Uwagi);
    }
    EXPECT_EQ(a.DataProtokolu, b.DataProtokolu);
    EXPECT_EQ(a.MiejscowoscSporzadzeniaProtokolu, b.MiejscowoscSporzadzeniaProtokolu);
}

} // namespace

// A new object already holds the defaults. DataProtokolu is today with the time of day cut off by
// floor. With no periods, LastVATData gives null. In a fresh period every letter's rate is 9999
// and its currencies are PLN.
TEST_F(ProducerReportDataTest, ResetGivesTheDefaults)
{
    TProducerReportData d;
    EXPECT_EQ(d.Kraj, QStringLiteral("Polska"));
    EXPECT_EQ(d.SerwisKraj, QStringLiteral("POLSKA"));
    EXPECT_EQ(d.SerwisNazwa, QString::fromUtf8(ProducerReportDefaults().SerwisNazwa));
    EXPECT_EQ(d.RodzajRaportu, QStringLiteral("Odczyt laboratoryjny"));
    EXPECT_EQ(d.LacznaKwotaPTUWalutaFak, QStringLiteral("PLN"));
    EXPECT_EQ(d.DataProtokolu, std::floor(NowDateTime()));
    EXPECT_EQ(d.MiejscowoscSporzadzeniaProtokolu, QString::fromUtf8(ProducerReportDefaults().ServiceSites[0]));
    EXPECT_EQ(d.LastVATData(), nullptr);
    const TVATData p;
    EXPECT_EQ(p.VAT[3].Stawka, 9999);
    EXPECT_EQ(p.VAT[3].WalutaPodatku, QStringLiteral("PLN"));
    EXPECT_EQ(p.WalutaNO, QStringLiteral("PLN"));
}

// The zero protocol keeps the serviceman's three values and replaces the rest. The remarks become
// the damaged-memory remark alone and the reviews a single blank. One period is left, with blank
// report numbers and default rates, the totals are zeroed, and the protocol date is today.
TEST_F(ProducerReportDataTest, ZeroProtocolKeepsOnlyTheServiceman)
{
    TProducerReportData d = Filled();
    d.GenerujRaportDlaUszkodzonejPamieci();
    EXPECT_EQ(d.SerwisantNazwa, QStringLiteral("Nowak Jan"));
    EXPECT_EQ(d.SerwisantId, QStringLiteral("ID-77"));
    EXPECT_EQ(d.SerwisantIdData, DT(2021, 3, 4));
    EXPECT_EQ(d.Uwagi, QStringList{DamagedMemoryRemark.Text()});
    EXPECT_EQ(d.PrzegladyTechniczne, QStringList{QStringLiteral(" ")});
    ASSERT_EQ(d.VATData.Count(), 1);
    EXPECT_EQ(d.LastVATData(), &d.VATData[0]);
    EXPECT_EQ(d.VATData[0].OdRaportu, QStringLiteral(" "));
    EXPECT_EQ(d.VATData[0].DoRaportu, QStringLiteral(" "));
    EXPECT_EQ(d.VATData[0].VAT[0].Stawka, 9999);
    EXPECT_EQ(d.LacznaNaleznoscFak, 0);
    EXPECT_EQ(d.NaczelnikUS, QString());
    EXPECT_EQ(d.DataProtokolu, std::floor(NowDateTime()));
}

TEST_F(ProducerReportDataTest, EverythingSurvivesSaveAndLoad)
{
    const TProducerReportData d = Filled();
    ExpectSame(d, RoundTrip(d));
    // The values are stored as the file format says: strings quoted, dates in
    // the short format without quotes, 64-bit amounts as decimals.
    const QByteArray file = TempFolder::ReadFile(P("a.dane"));
    // Lines end in CRLF and [Main] is the first section; a string is wrapped in quotes even when
    // it holds quotes itself.
    EXPECT_TRUE(file.startsWith("[Main]\r\nNaczelnikUS=\"Naczelnik US Radom\"\r\n"));
    // The inner quotes and the outer blanks stay as they were, between the outer quotes, with no
    // escaping.
    EXPECT_TRUE(file.contains("\r\nNazwa=\"  Sklep \"Pod Lip\xB9\"  \"\r\n"));
    // An empty string is written as two quotes, not left out.
    EXPECT_TRUE(file.contains("\r\nGmina=\"\"\r\n"));
    EXPECT_TRUE(file.contains("\r\nSerwisantIdData=04.03.2021\r\n"));
    EXPECT_TRUE(file.contains("\r\nDataFiskalizacji=02.11.2019 14:05:09\r\n"));
    EXPECT_TRUE(file.contains("\r\nLacznaNaleznoscFak=5000000000123\r\n"));
    EXPECT_TRUE(file.contains("\r\nSprzedazParA=9000000000\r\n"));
    // The protocol's date and place are the last keys of Main; the periods' Count section follows
    // them directly.
    EXPECT_TRUE(file.contains("DataProtokolu=29.02.2024\r\nMiejscowoscSporzadzeniaProtokolu=\"RADOM\"\r\n[VATData]"));
    // A false net-sales mark writes no key at all.
    EXPECT_FALSE(file.contains("SprzedazNetto"));
}

// Save rewrites Count but removes no sections. Writing two periods over a file that held five
// leaves VATData2 to VATData4 behind with their old values, and Load skips them because Count says
// 2.
TEST_F(ProducerReportDataTest, FewerPeriodsOverAFileLeaveTheOldSections)
{
    TProducerReportData five;
    for (int i = 0; i < 5; ++i)
        five.VATData.Add().OdRaportu = QString::number(i);
    RoundTrip(five);
    TProducerReportData two;
    two.VATData.Add();
    two.VATData.Add();
    const TProducerReportData back = RoundTrip(two);
    EXPECT_EQ(back.VATData.Count(), 2);
    const TIniFile ini(P("a.dane"));
    // The stale sections are still there, with the value written by the first save.
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("VATData4")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("VATData3"), QStringLiteral("OdRaportu"), QString()), QStringLiteral("3"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("VATData"), QStringLiteral("Count"), -1), 2);
}

// Section and key names match whatever their case. UWAGICOUNT=3 with only uwagi0 present gives
// "jeden" and two empty entries. stawkaa sets letter A's rate while letter B keeps 9999.
// LacznaKwotaPTU=abc sits in the period section rather than in Main, so the total stays 0. Keys
// that are absent, such as DataProtokolu, keep their defaults.
TEST_F(ProducerReportDataTest, MissingKeysKeepTheDefaultsAndKeysMatchInAnyCase)
{
    TempFolder::WriteFile(P("b.dane"), "[MAIN]\r\nnazwa=\"Firma\"\r\nUWAGICOUNT=3\r\nuwagi0=jeden\r\n"
                                       "[vatdata]\r\ncount=1\r\n[VatData0]\r\nstawkaa=2300\r\n"
                                       "sprzedazpara=12\r\nLacznaKwotaPTU=abc\r\n");
    TProducerReportData d;
    d.Load(TIniFile(P("b.dane")), TProducerReportDataRange::All);
    EXPECT_EQ(d.Nazwa, QStringLiteral("Firma"));
    EXPECT_EQ(d.Kraj, QStringLiteral("Polska"));
    EXPECT_EQ(d.SerwisNIP, QString::fromUtf8(ProducerReportDefaults().SerwisNIP));
    EXPECT_EQ(d.Uwagi, (QStringList{QStringLiteral("jeden"), QString(), QString()}));
    ASSERT_EQ(d.VATData.Count(), 1);
    EXPECT_EQ(d.VATData[0].VAT[0].Stawka, 2300);
    EXPECT_EQ(d.VATData[0].VAT[0].SprzedazPar, 12);
    EXPECT_EQ(d.VATData[0].VAT[1].Stawka, 9999);
    EXPECT_EQ(d.LacznaKwotaPTU, 0);
    EXPECT_EQ(d.DataProtokolu, std::floor(NowDateTime()));
}

// A count says how many entries from index 0 a list has, bounded by what the
// file holds. A count within the names that could hold its entries (the keys
// of its section; for the periods, the sections of the file) governs: entries
// beyond it are not read and a missing entry within it has its default. A
// larger count is logged with the number read: the entries present up to the
// highest index found, missing ones with their defaults, unless that would
// make more entries than the file has names; then only the entries present
// are read, in the order of their indexes. A file that claims two billion
// entries reads at once and in little memory.
TEST_F(ProducerReportDataTest, CountsReadTheEntriesTheFileHolds)
{
    // One file and what loading it must give; each string list is compared whole, so an empty list
    // means no entries at all.
    struct TCase {
        const char* Name;
        QByteArray File;
        QStringList Periods;                       // each period's OdRaportu, in order
        QStringList Uwagi, Przeglady, PeriodUwagi; // PeriodUwagi: of the first period
        const char* Logged;                        // the count key named in the log, or null
        int Read;                                  // the number the log says was read
    };
    // The null string, which an entry missing within the count comes back as.
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c"), none;
    // Two worked cases. In count_within_room_keeps_defaults_of_gaps, Main holds three keys and
    // UwagiCount is 3, so the count governs: Uwagi1 is missing and comes back empty, giving a,
    // none, c. In entries_present_below_the_count, Count=5 exceeds the three sections. The highest
    // index, 9, would make ten entries, more than the three names, so only present sections below
    // the count are read: VATData1 alone, logged as 1.
    const TCase cases[] = {
        // Counts within the file.
        {"count_within_room_keeps_defaults_of_gaps",
         "[Main]\r\nUwagiCount=3\r\nUwagi2=c\r\nUwagi0=a\r\n",
         {},
         {a, none, c},
         {},
         {},
         nullptr,
         0},
        {"periods_within_room_keep_defaults",
         "[VATData]\r\nCount=3\r\n[VATData0]\r\n[VATData2]\r\nOdRaportu=\"c\"\r\n",
         {none, none, c},
         {},
         {},
         {},
         nullptr,
         0},
        {"count_below_the_highest_index",
         "[VATData]\r\nCount=2\r\n[VATData0]\r\nOdRaportu=\"a\"\r\n[VATData1]\r\nOdRaportu=\"b\"\r\n"
         "[VATData2]\r\nOdRaportu=\"c\"\r\n",
         {a, b},
         {},
         {},
         {},
         nullptr,
         0},
        {"no_count_negative_or_unreadable",
         "[Main]\r\nUwagiCount=abc\r\nUwagi0=a\r\nPrzegladyTechniczne0=b\r\n"
         "[VATData]\r\nCount=-1\r\n[VATData0]\r\n",
         {},
         {},
         {},
         {},
         nullptr,
         0},
        {"zero_count_of_period_remarks",
         "[VATData]\r\nCount=1\r\n[VATData0]\r\nUwagiCount=0\r\nUwagi0=c\r\n",
         {none},
         {},
         {},
         {},
         nullptr,
         0},
        {"first_key_and_first_section_of_a_name_count",
         "[Main]\r\nUwagiCount=1\r\nUwagi0=a\r\nUWAGI0=b\r\n[main]\r\nUwagi0=c\r\n"
         "[VATData]\r\nCount=1\r\n[VATData0]\r\nOdRaportu=\"a\"\r\n[vatdata0]\r\nOdRaportu=\"b\"\r\n",
         {a},
         {a},
         {},
         {},
         nullptr,
         0},
        // Counts beyond the file: the entries present up to the highest index.
        {"periods_at_the_int32_limit", "[VATData]\r\nCount=2147483647\r\n", {}, {}, {}, {}, "VATData.Count", 0},
        {"periods_beyond_with_a_gap",
         "[VATData]\r\nCount=1000000\r\n[VATData0]\r\n[VATData2]\r\nUwagiCount=1\r\n",
         {none, none, none},
         {},
         {},
         {},
         "VATData.Count",
         3},
        {"remarks_at_the_int32_limit",
         "[Main]\r\nUwagiCount=2147483647\r\nUwagi0=a\r\nUwagi1=b\r\n",
         {},
         {a, b},
         {},
         {},
         "UwagiCount",
         2},
        {"reviews_beyond",
         "[Main]\r\nPrzegladyTechniczneCount=1000000\r\nprzegladytechniczne1=b\r\n",
         {},
         {},
         {none, b},
         {},
         "PrzegladyTechniczneCount",
         2},
        {"period_remarks_beyond",
         "[VATData]\r\nCount=1\r\n[VATData0]\r\nUwagiCount=2147483647\r\nUwagi0=a\r\n",
         {none},
         {},
         {},
         {a},
         "UwagiCount",
         1},
        {"index_written_otherwise_is_no_entry",
         "[Main]\r\nUwagiCount=99\r\nUwagi01=a\r\nUwagi+1=b\r\nUwagi-1=c\r\nUwagi2147483648=d\r\n",
         {},
         {},
         {},
         {},
         "UwagiCount",
         0},
        // A high index alone: only the entries present, in index order.
        {"period_alone_at_the_int32_limit",
         "[VATData]\r\nCount=2147483647\r\n[VATData2147483646]\r\nOdRaportu=\"a\"\r\nStawkaA=2300\r\n",
         {a},
         {},
         {},
         {},
         "VATData.Count",
         1},
        {"period_alone_at_a_million",
         "[VATData]\r\nCount=1000000\r\n[VATData999999]\r\nOdRaportu=\"b\"\r\n",
         {b},
         {},
         {},
         {},
         "VATData.Count",
         1},
        {"remark_alone_at_the_int32_limit",
         "[Main]\r\nUwagiCount=2147483647\r\nUwagi2147483646=a\r\n",
         {},
         {a},
         {},
         {},
         "UwagiCount",
         1},
        {"review_alone_at_a_million",
         "[Main]\r\nPrzegladyTechniczneCount=1000000\r\nPrzegladyTechniczne999999=b\r\n",
         {},
         {},
         {b},
         {},
         "PrzegladyTechniczneCount",
         1},
        {"period_remark_alone_at_the_int32_limit",
         "[VATData]\r\nCount=1\r\n[VATData0]\r\nUwagiCount=2147483647\r\nUwagi2147483646=c\r\n",
         {none},
         {},
         {},
         {c},
         "UwagiCount",
         1},
        {"entries_present_in_index_order",
         "[Main]\r\nUwagiCount=1000\r\nUwagi500=b\r\nUwagi0=a\r\nUwagi70=c\r\nUwagi1000=d\r\n",
         {},
         {a, c, b},
         {},
         {},
         "UwagiCount",
         3},
        {"entries_present_below_the_count",
         "[VATData]\r\nCount=5\r\n[VATData1]\r\nOdRaportu=\"a\"\r\n[VATData9]\r\nOdRaportu=\"b\"\r\n",
         {a},
         {},
         {},
         {},
         "VATData.Count",
         1},
    };
    // In entries_present_in_index_order, UwagiCount=1000 exceeds Main's five keys. The present
    // indexes below the count are 0, 500 and 70, so the result is a, c, b. Uwagi1000 is not below
    // the count and is left out.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh log per case, so the checks below see only this case's messages.
        QTemporaryDir logs;
        auto logger = std::make_shared<TLogger>(logs.path() + "/test.log");
        // The logger is detached at the end of each case, before its temporary folder is removed.
        AppServices::SetLogger(logger);
        // Each case overwrites the same file name, so nothing from an earlier case remains.
        TempFolder::WriteFile(P("c.dane"), c.File);
        // The memory bound is checked only where the peak can be reset; VmRSS and VmHWM are the
        // current and peak resident sizes from the process status, in kilobytes.
        const bool peakKnown = ProcessMemory::ResetPeak();
        const int64_t before = ProcessMemory::StatusKilobytes("VmRSS:");
        TCpuClock clock;
        clock.start();
        TProducerReportData d;
        // In periods_beyond_with_a_gap, Count=1000000 exceeds the three sections. Indexes 0 and 2
        // make three entries, which still fit in three names, so VATData1 gets defaults and the
        // log says 3.
        d.Load(TIniFile(P("c.dane")), TProducerReportDataRange::All);
        // A load that walked every index up to a count of two billion would not finish within this
        // bound.
        EXPECT_LT(clock.elapsed(), 2000);
        if (peakKnown) {
            // The peak may grow by less than 64 * 1024 kilobytes over the resident size before the
            // load; a list sized by the count it claims would exceed that.
            EXPECT_LT(ProcessMemory::StatusKilobytes("VmHWM:") - before, 64 * 1024);
        }
        AppServices::SetLogger(nullptr);
        QStringList periods;
        for (const TVATData& p : d.VATData)
            periods << p.OdRaportu;
        EXPECT_EQ(periods, c.Periods);
        EXPECT_EQ(d.Uwagi, c.Uwagi);
        EXPECT_EQ(d.PrzegladyTechniczne, c.Przeglady);
        // Period remarks are checked only where a period was read; cases without periods expect an
        // empty PeriodUwagi.
        if (d.VATData.Count() > 0) {
            EXPECT_EQ(d.VATData[0].Uwagi, c.PeriodUwagi);
        }
        // The log is decoded from Windows-1250 before it is searched.
        const QString log = CodePages::Win1250ToText(TempFolder::ReadFile(logger->FileName()));
        // A count beyond the file must be reported with its key and the number of entries actually
        // read. Without that, nothing may be reported.
        if (c.Logged)
            EXPECT_TRUE(log.contains(QStringLiteral("liczba %1=").arg(QLatin1String(c.Logged))) &&
                        log.contains(QStringLiteral("odczytano %1.").arg(c.Read)))
                << log.toStdString();
        else
            EXPECT_FALSE(log.contains(QStringLiteral("przekracza"))) << log.toStdString();
    }
}

// A period section holds its keys in the order of the file format, each
// letter's seven keys from A to G, its remarks last.
TEST_F(ProducerReportDataTest, APeriodIsWrittenKeyByKeyInTheFormatsOrder)
{
    TProducerReportData d;
    TVATData& p = d.VATData.Add();
    p.OdRaportu = QStringLiteral("12");
    p.DoRaportu = QStringLiteral("345");
    p.OdDaty = DT(2020, 1, 5);
    p.DoDaty = DT(2021, 12, 31);
    for (int l = 0; l < VATLetterCount; ++l) {
        // The rate is 16 bits wide, so each letter's rate of 100 + l fits; each letter gets
        // distinct values so a key in the wrong place shows.
        p.VAT[l].Stawka = uint16_t(100 + l);
        p.VAT[l].SprzedazPar = 1000 + l;
        p.VAT[l].SprzedazFak = -2000 - l;
        p.VAT[l].Waluta = QStringLiteral("W%1").arg(l);
        // Above 2^31, so the tax must be written as a 64-bit decimal.
        p.VAT[l].PodatekPar = 3000000000LL + l;
        p.VAT[l].PodatekFak = 4000 + l;
        p.VAT[l].WalutaPodatku = QStringLiteral("P%1").arg(l);
    }
    p.SprzedazParNO = 55;
    p.WalutaNO = QStringLiteral("EUR");
    p.Uwagi << QStringLiteral("pierwsza") << QStringLiteral("druga");
    // An in-memory file with no path; ToBytes serializes it without touching the disk.
    TIniFile ini = TIniFile::FromBytes(QByteArray());
    d.Save(ini, TProducerReportDataRange::All);
    const QByteArray file = ini.ToBytes();

    QByteArray expected = "[VATData0]\r\nOdRaportu=\"12\"\r\nDoRaportu=\"345\"\r\nOdDaty=05.01.2020\r\n"
                          "DoDaty=31.12.2021\r\n";
    for (int l = 0; l < VATLetterCount; ++l) {
        const char L = char('A' + l);
        const QByteArray n = QByteArray::number(l);
        auto line = [&](const char* key, const QByteArray& value) {
            expected += QByteArray(key) + L + "=" + value + "\r\n";
        };
        line("Stawka", QByteArray::number(100 + l));
        line("SprzedazPar", QByteArray::number(1000 + l));
        line("SprzedazFak", QByteArray::number(-2000 - l));
        line("Waluta", "\"W" + n + "\"");
        line("PodatekPar", QByteArray::number(3000000000LL + l));
        line("PodatekFak", QByteArray::number(4000 + l));
        line("WalutaPodatku", "\"P" + n + "\"");
    }
    expected += "SprzedazParNO=55\r\nWalutaNO=\"EUR\"\r\nUwagiCount=2\r\nUwagi0=\"pierwsza\"\r\n"
                "Uwagi1=\"druga\"\r\n";
    // Everything from [VATData0] to the end is compared, so that section must be the last one in
    // the file.
    const qsizetype at = file.indexOf("[VATData0]");
    ASSERT_GE(at, 0);
    EXPECT_EQ(file.mid(at), expected);
    // The Count section is written directly before the first period.
    EXPECT_TRUE(file.contains("[VATData]\r\nCount=1\r\n[VATData0]"));
    ExpectSame(d, RoundTrip(d));
}

// Periods share the letters of a fresh period until they change them: a
// change, a copy or a reset touches one period only.
TEST_F(ProducerReportDataTest, APeriodsLettersAreItsOwn)
{
    // These checks assume that a fresh period's letters start from shared defaults. Each period
    // gets its own copy when first changed, so no other period sees the change.
    TVATData fresh, changed;
    changed.VAT[2].Stawka = 800;
    changed.VAT[2].Waluta = QStringLiteral("EUR");
    // The copy starts with changed's letters and then diverges in two of them.
    TVATData copy = changed;
    copy.VAT[2].Stawka = 500;
    copy.VAT[6].PodatekPar = 7;
    EXPECT_EQ(fresh.VAT[2].Stawka, 9999);
    EXPECT_EQ(changed.VAT[2].Stawka, 800);
    // Letters not touched in changed keep their defaults.
    EXPECT_EQ(changed.VAT[6].PodatekPar, 0);
    EXPECT_EQ(copy.VAT[2].Stawka, 500);
    EXPECT_EQ(copy.VAT[2].Waluta, QStringLiteral("EUR"));
    // Reset returns only changed to the defaults; the copy keeps 500.
    changed.Reset();
    EXPECT_EQ(changed.VAT[2].Stawka, 9999);
    EXPECT_EQ(changed.VAT[2].Waluta, QStringLiteral("PLN"));
    EXPECT_EQ(copy.VAT[2].Stawka, 500);
    // A period made after all the changes still sees 9999 and 0, so no change reached the shared
    // defaults.
    const TVATData fresh2;
    EXPECT_EQ(fresh2.VAT[2].Stawka, 9999);
    EXPECT_EQ(fresh2.VAT[6].PodatekPar, 0);
}

// Loading is linear in the file: many remark lines and many periods of a
// large file are read within a bound that a walk through the file per key
// would pass by far.
TEST_F(ProducerReportDataTest, ALargeFileLoadsInLinearTime)
{
    // 100000 remark keys in one section and 2000 period sections; a lookup that scanned the file
    // per key would make about 10^10 comparisons for the remarks alone.
    const int lines = 100000, periods = 2000;
    QByteArray file = "[Main]\r\nUwagiCount=" + QByteArray::number(lines) + "\r\n";
    for (int i = 0; i < lines; ++i)
        file += "Uwagi" + QByteArray::number(i) + "=\"uwaga " + QByteArray::number(i) + "\"\r\n";
    file += "[VATData]\r\nCount=" + QByteArray::number(periods) + "\r\n";
    for (int i = 0; i < periods; ++i)
        file += "[VATData" + QByteArray::number(i) + "]\r\nOdRaportu=\"" + QByteArray::number(i) + "\"\r\n";
    TempFolder::WriteFile(P("big.dane"), file);
    TCpuClock clock;
    clock.start();
    TProducerReportData back;
    back.Load(TIniFile(P("big.dane")), TProducerReportDataRange::All);
    // The bound allows a linear read but not one scan per key.
    EXPECT_LT(clock.elapsed(), 30000);
    ASSERT_EQ(back.Uwagi.size(), lines);
    EXPECT_EQ(back.Uwagi.last(), QStringLiteral("uwaga %1").arg(lines - 1));
    ASSERT_EQ(back.VATData.Count(), periods);
    EXPECT_EQ(back.VATData[periods - 1].OdRaportu, QString::number(periods - 1));
}

TEST_F(ProducerReportDataTest, AHandWrittenWindows1250FileReads)
{
    const QString utf8 = P("u.txt");
    // Ulica has no quotes and is read with its outer blanks trimmed. The ISO dates are accepted
    // even though the short format is DD.MM.YYYY.
    TempFolder::WriteFile(utf8, QStringLiteral("[Main]\r\nNazwa=\"Zakład Ślusarski Łódź\"\r\n"
                                               "Ulica=  Żółta  \r\nDataProtokolu=2023-07-08\r\n"
                                               "DataFiskalizacji=2019-11-02 14:05:09\r\n")
                                    .toUtf8());
    QProcess iconv;
    // iconv's output goes straight into the file that is loaded below.
    iconv.setStandardOutputFile(P("w.dane"));
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                          QStringLiteral("WINDOWS-1250"), utf8});
    // Waits up to eight minutes, since waitForFinished takes milliseconds; a missing iconv fails
    // the test here.
    ASSERT_TRUE(iconv.waitForFinished(8 * 60 * 1000));
    ASSERT_EQ(iconv.exitCode(), 0);
    TProducerReportData d;
    d.Load(TIniFile(P("w.dane")), TProducerReportDataRange::All);
    EXPECT_EQ(d.Nazwa, QStringLiteral("Zakład Ślusarski Łódź"));
    EXPECT_EQ(d.Ulica, QStringLiteral("Żółta"));
    EXPECT_EQ(d.DataProtokolu, DT(2023, 7, 8));
    EXPECT_EQ(d.DataFiskalizacji, DT(2019, 11, 2, 14, 5, 9));
}

// Dates saved as DD.MM.YYYY are not read under MM/DD/YYYY. Each such date keeps its default: 0 for
// most, today for the protocol date.
TEST_F(ProducerReportDataTest, DatesOfAnotherShortFormatKeepTheDefaults)
{
    TProducerReportData d = Filled();
    {
        TIniFile ini(P("a.dane"));
        d.Save(ini, TProducerReportDataRange::All);
        ini.UpdateFile();
    }
    {
        // Restores DD.MM.YYYY when the block ends, so the rest of the fixture is unaffected.
        const ShortDateScope us(QStringLiteral("MM/DD/YYYY"));
        TProducerReportData back;
        back.Load(TIniFile(P("a.dane")), TProducerReportDataRange::All);
        EXPECT_EQ(back.SerwisantIdData, 0);
        EXPECT_EQ(back.DataFiskalizacji, 0);
        // Count and the period section still read, so one period exists; only its date failed.
        EXPECT_EQ(back.VATData[0].OdDaty, 0);
        EXPECT_EQ(back.DataProtokolu, std::floor(NowDateTime()));
        // Written in this format, read in it.
        const TProducerReportData again = RoundTrip(d, QStringLiteral("us.dane"));
        EXPECT_EQ(again.DataFiskalizacji, DT(2019, 11, 2, 14, 5, 9));
        EXPECT_TRUE(TempFolder::ReadFile(P("us.dane")).contains("DataProtokolu=02/29/2024\r\n"));
    }
}

// True is written as SprzedazNetto=1; a later save of false over the same file leaves no such key,
// so the mark cannot reappear on load.
TEST_F(ProducerReportDataTest, NetSalesAreMarkedAndTheMarkDoesNotOutliveAGrossSave)
{
    TProducerReportData d;
    d.SprzedazNetto = true;
    EXPECT_TRUE(RoundTrip(d).SprzedazNetto);
    EXPECT_TRUE(TempFolder::ReadFile(P("a.dane")).contains("\r\nSprzedazNetto=1\r\n"));
    d.SprzedazNetto = false;
    EXPECT_FALSE(RoundTrip(d).SprzedazNetto);
    EXPECT_FALSE(TempFolder::ReadFile(P("a.dane")).contains("SprzedazNetto"));
}

// SaveServiceman writes to a fixed file under the configuration folder set up in SetUp, not to the
// data file.
TEST_F(ProducerReportDataTest, ServicemanFileCarriesTheThreeValues)
{
    TProducerReportData d = Filled();
    d.SaveServiceman();
    const QString name = TProducerReportData::ServicemanFileName();
    EXPECT_TRUE(name.startsWith(P(QStringLiteral("config/Velanto/"))));
    EXPECT_TRUE(name.endsWith(QStringLiteral("/Serwisant.ini")));
    const TIniFile ini(name);
    // Main holds exactly the serviceman's three keys, in this order.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Main")),
              (QStringList{QStringLiteral("SerwisantNazwa"), QStringLiteral("SerwisantId"),
                           QStringLiteral("SerwisantIdData")}));
    // Nazwa is set before the load to show that LoadServiceman clears fields beyond the
    // serviceman's three.
    TProducerReportData e;
    e.Nazwa = QStringLiteral("x");
    e.LoadServiceman();
    EXPECT_EQ(e.Nazwa, QString());
    EXPECT_EQ(e.SerwisantNazwa, QStringLiteral("Nowak Jan"));
    EXPECT_EQ(e.SerwisantIdData, DT(2021, 3, 4));
}

// Under DD.MM.YYYY, single-digit days and months are read, and a two-digit year with an hour and
// minute reads as 2021. ISO dates with a time are read too.
TEST(ShortDateFormat, ReadsItsPatternAndIsoDates)
{
    const ShortDateScope scope(QStringLiteral("DD.MM.YYYY"));
    TDateTime v = 0;
    EXPECT_TRUE(TryShortDateTextToDateTime(QStringLiteral("4.3.2021"), v));
    EXPECT_EQ(v, DT(2021, 3, 4));
    EXPECT_TRUE(TryShortDateTextToDateTime(QStringLiteral("04.03.21 7:08"), v));
    EXPECT_EQ(v, DT(2021, 3, 4, 7, 8));
    EXPECT_TRUE(TryShortDateTextToDateTime(QStringLiteral("2021-03-04 10:20:30"), v));
    EXPECT_EQ(v, DT(2021, 3, 4, 10, 20, 30));
    // Each of these is refused: empty text, another separator, 31 February, hour 25, a letter for
    // the day, and a missing year.
    for (const char* bad : {"", "04/03/2021", "31.02.2021", "04.03.2021 25:00", "x.03.2021", "04.03"})
        EXPECT_FALSE(TryShortDateTextToDateTime(QString::fromLatin1(bad), v)) << bad;
    // Day 0 of this date type is 30.12.1899.
    EXPECT_EQ(DateToShortDateText(0), QStringLiteral("30.12.1899"));
    // Qt formats map to the short pattern with day and month widened to two digits and the year to
    // four; a format with no month or year falls back to YYYY-MM-DD.
    EXPECT_EQ(ShortDatePatternOfQtFormat(QStringLiteral("dd.MM.yyyy")), QStringLiteral("DD.MM.YYYY"));
    EXPECT_EQ(ShortDatePatternOfQtFormat(QStringLiteral("M/d/yy")), QStringLiteral("MM/DD/YYYY"));
    EXPECT_EQ(ShortDatePatternOfQtFormat(QStringLiteral("yyyy-MM-dd")), QStringLiteral("YYYY-MM-DD"));
    EXPECT_EQ(ShortDatePatternOfQtFormat(QStringLiteral("dddd")), QStringLiteral("YYYY-MM-DD"));
}
