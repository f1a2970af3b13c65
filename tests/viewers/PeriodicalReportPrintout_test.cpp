/*
 * Tests the periodic fiscal report printout built from a list of fiscal memory records. TRecords
 * builds records with FMRecordBuilder, owns them, and hands the printout raw pointers in the order
 * they were added. The fixture runs BuildPeriodicalReportPrintout with a fixed clock, a '.'
 * decimal separator and a line list that already holds one line. Tests then compare the produced
 * texts against lines made with the fixtures' R, C and Sep helpers. The last test calls the
 * summary helpers AddToSummaries and ApplyTaxRatesChangeToSummary directly.
 */
#include "support/DecimalSeparatorScope.h"
#include "support/FMRecordBuilderMore.h"
#include "support/FMStoreBuilder.h"
#include "support/ReportPrintoutFixtures.h"
#include "device_model/records/CurrencyChangeRecords.h"
#include "device_model/records/IdentityRecords.h"
#include "device_model/records/ServiceRecords.h"
#include "device_model/records/SettingsRecords.h"
#include "viewers/PeriodicalReportPrintout.h"

#include <gtest/gtest.h>

using namespace ReportPrintoutFixtures;
using namespace FMRecordBuilder;

namespace {

// The collected records of a range, owned here, handed over as pointers.
class TRecords {
public:
    // Takes ownership of a record and keeps a raw pointer to it in FList, in the same order. The
    // reference is taken before the move, because `r` is empty afterwards. The pointers stay valid
    // when FOwned grows, since moving a unique_ptr does not move its target.
    template <class T>
    T& Add(std::unique_ptr<T> r)
    {
        T& ref = *r;
        FList.push_back(r.get());
        FOwned.push_back(std::move(r));
        return ref;
    }
    // A daily report: two letters A 23 %, B 8 %; sale dates of its own day.
    TDailyReport& Daily(uint16_t no, int day, const QByteArray& currency = "PLN", int id = 1)
    {
        // Amounts are in hundredths: nets 1000 and 500 print as 10.00 and 5.00, and the sale of
        // 1770 prints as 17.70. ReceiptCount equals the report number, so a summary's receipt
        // count is the sum of the numbers: reports 5 and 6 give 11.
        TDailyReportFields f;
        f.No = no;
        f.Date = FMDate(2024, 5, day, 23, 59, 0);
        f.FirstSaleDateTime = FMDate2(2024, 5, day, 8, 0, 0, 0);
        f.LastSaleDateTime = FMDate2(2024, 5, day, 20, 0, 0, 0);
        f.TaxRates = {2300, 800, 9999, 9999, 9999, 9999, 9999};
        f.NetsArray = {1000, 500, 0, 0, 0, 0, 0};
        f.TaxArray = {230, 40, 0, 0, 0, 0, 0};
        f.Tax = 270;
        f.ReceiptSale = 1770;
        f.ReceiptCount = no;
        f.CurrencyName = currency;
        // Daily reports take index 1000 + number, apart from the FIndex counter used by the other
        // records.
        return Add(Report(id, f, 1000 + no));
    }
    TTaxRatesChange& Rates(int day, const std::array<uint16_t, 7>& rates = {2300, 800, 9999, 9999, 9999, 9999, 9999})
    {
        // Each rate change is dated 08:00 of its day and takes the next index from FIndex.
        return Add(TTaxRatesChange::Create(++FIndex, TaxRatesChange(FMDate(2024, 5, day, 8, 0, 0), rates, {})));
    }
    TCurrencyChange& Currency(int day, const QByteArray& name)
    {
        // The second timestamp, at 00:01, is the one the change section prints. The name is passed
        // through as given, with or without trailing padding bytes.
        return Add(TCurrencyChange::Create(
            ++FIndex, CurrencyChange(FMDate(2024, 5, day, 0, 0, 0), FMDate2(2024, 5, day, 0, 1, 2, 3), name, 100000000)));
    }
    // Takes the raw date bytes, so a test can pass a date that is not a valid one.
    void FiscalModeBeg(const QByteArray& date)
    {
        Add(TFiscalModeBeg::Create(17, ++FIndex,
                                   FMRecordBuilder::FiscalModeBeg(date, "1234563218", "REG", "PM", 0, 0, 0, 0)));
    }
    void Inspection(int month, int day)
    {
        Add(TServiceInspection::Create(++FIndex, ServiceInspection(FMDate(2024, month, day, 9, 0, 0), 1, "S1")));
    }
    // Adds a minimal record of any type. The tests use this for records that the printout passes
    // over or only separates.
    void Other(TFMRecordType type)
    {
        const int id = FMInfo().GetIDByType(type);
        Add(GetFMObject(type, ++FIndex, MinimalRecord(id), true, true, false));
    }
    // The printout walks the records in exactly this order.
    const std::vector<const TFiscalMemoryObject*>& List() const { return FList; }

private:
    std::vector<std::unique_ptr<TFiscalMemoryObject>> FOwned;
    std::vector<const TFiscalMemoryObject*> FList;
    // Shared by all non-daily records, so each one gets the next index.
    int FIndex = 0;
};

// Fixed print time, shown at the end of each printout as "01-06-2024 12:34" without seconds.
TDateTime ClockValue()
{
    return FMStoreBuilder::DateTime(2024, 6, 1, 12, 34, 56);
}

// Only the number bounds are set; every other field keeps its default.
TPeriodicalReportParameters Numbers(int64_t from, int64_t to)
{
    TPeriodicalReportParameters r;
    r.FromReportNumber = from;
    r.ToReportNumber = to;
    return r;
}

class PeriodicalReportPrintout : public ::testing::Test {
protected:
    // Keeps the decimal separator at '.' for the fixture's lifetime, so amounts print as "10.00"
    // whatever the locale.
    TDecimalSeparatorScope Separator{QLatin1Char('.')};

    // Builds with the fixtures' standard device unless a device is given. `standard` is kept alive
    // for the whole call. The line list starts with a stray line, while the expected texts start
    // with the header, so the builder must start from an empty list.
    TPrintoutLines Build(const TRecords& records, const TPeriodicalReportParameters& range, bool newLayout = false,
                         const TDeviceInfo* device = nullptr)
    {
        const auto standard = Device();
        TPrintoutLines lines;
        lines.append(TPrintoutLine{1, "left over"});
        BuildPeriodicalReportPrintout(device ? *device : *standard, records.List(), range, newLayout, lines,
                                      ClockValue);
        return lines;
    }
};

// Lines of one report made by TRecords::Daily. The number is padded to four digits (5 gives
// "0005"). The day is not padded, so this matches only two-digit days.
const QStringList DailyBody(uint16_t no, int day)
{
    const QString d = QString::number(day);
    return {
        R(d + "-05-2024 23:59", "Nr raportu:  " + QString::number(no).rightJustified(4, '0')),
        Sep,
        R("Rozpoczęcie sprzedaży:", d + "-05-2024 08:00"),
        R("Zakończenie sprzedaży:", d + "-05-2024 20:00"),
        Sep,
        R("Sprzedaż netto w stawce A", "10.00"),
        R("Sprzedaż netto w stawce B", "5.00"),
        R("Kwota PTU A", "2.30"),
        R("Kwota PTU B", "0.40"),
        R("SUMA PTU", "2.70"),
        Sep,
        R("Należność:", "PLN 17.70"),
        Sep,
        R("Waluta ewidencyjna:", "PLN"),
        Sep,
    };
}

// The sale and tax lines of a summary of one or two daily reports of TRecords.
QStringList SummarySale(int reports)
{
    // Two reports double each amount: 10.00 becomes 20.00, and tax 2.30 becomes 4.60.
    const bool two = reports == 2;
    return {R("Sprzedaż netto w stawce A", two ? "20.00" : "10.00"),
            R("Sprzedaż netto w stawce B", two ? "10.00" : "5.00"), R("Kwota PTU A", two ? "4.60" : "2.30"),
            R("Kwota PTU B", two ? "0.80" : "0.40")};
}

// Event counts are all zero except receipts.
QStringList Events(int receipts)
{
    return {C("ZDARZENIA"),
            R("SYTUACJE AWARYJNE", "0"),
            R("PROGRAMOWANIE", ""),
            R(" L - wykonane przez użytkownika lub", ""),
            R("     serwis", "0"),
            R(" O - online zgodnie z protokołem", ""),
            R("     komunikacyjnym", "0"),
            R("ZMIANY W BAZIE", "0"),
            R("PARAGONY", QString::number(receipts)),
            R("DOKUMENTY NIEFISKALNE", "0"),
            Sep};
}

// The full printout of two PLN reports. The fiscalisation and inspection dates get their own
// sections. The rate change of May 1, before report 5, prints as the starting rates. The summary
// sums both reports: tax 5.40, due 35.40 and receipts 5 + 6 = 11. A second block per currency
// repeats the sale lines and events.
TEST_F(PeriodicalReportPrintout, OneCurrencyInPrintOrder)
{
    TRecords records;
    records.FiscalModeBeg(FMDate(2024, 1, 2, 10, 11, 12));
    records.Inspection(3, 4);
    records.Rates(1);
    records.Daily(5, 16);
    records.Other(TFMRecordType::RAMReset);
    records.Daily(6, 17);
    records.Other(TFMRecordType::FiscalModeEnd);
    const TPrintoutLines lines = Build(records, Numbers(5, 6));

    QStringList expected = {
        R("NIP: 123-456-32-18", ""),
        Sep,
        C("RAPORT", 21),
        C("FISKALNY OKRESOWY", 21),
        Sep,
        C("FISKALIZACJA"),
        R("02-01-2024 10:11", ""),
        C("PRZEGLĄDY TECHNICZNE"),
        R("04-03-2024", ""),
        Sep,
        R("Podany zakres nr:", "         5          6"),
        R("Obejmuje daty/czas:", ""),
        R("", "16-05-2024 23:59 17-05-2024 23:59"),
        R("Obejmuje numery:", "         5          6"),
        Sep,
        R("01-05-2024 08:00", "STAWKI PTU"),
        Sep,
        R("PTU  A", "23.00%"),
        R("PTU  B", "8.00%"),
        Sep,
        Sep,
    };
    expected += DailyBody(5, 16);
    expected += Sep;
    expected += DailyBody(6, 17);
    expected += Sep; // after the RAM reset, the last but one record, the report adds its own
    expected += QStringList({
        C("PODSUMOWANIE", 21),
        Sep,
        R("Zakres dat:", "16-05-2024 17-05-2024"),
        R("Zakres nr:", "         5          6"),
        Sep,
        C("Waluta PLN"),
        R("Zakres raportów (nr/data):", ""),
        R("", "5/16-05-2024 - 6/17-05-2024"),
        R("Zakres czasu sprzedaży:", ""),
        R("", "16-05-2024 08:00 - 17-05-2024 20:00"),
        Sep,
    });
    expected += SummarySale(2) + QStringList({R("SUMA PTU", "5.40"), Sep, R("Należność:", "PLN 35.40"), Sep});
    expected += Events(11);
    expected += C("Waluta PLN");
    expected += SummarySale(2);
    expected += Sep;
    expected += Events(11);
    expected += QStringList({R("", "01-06-2024 12:34"), Sep, C("PLF ABC12345678")});
    EXPECT_EQ(Texts(lines), expected);

    // Each kind of line carries its own attribute value. Separators, 21-character centred titles
    // and the unique-number line each have one value, and every other line shares a fourth.
    for (const TPrintoutLine& l : lines) {
        const uint32_t wide = 0xC0400000u;
        if (l.Text == Sep)
            EXPECT_EQ(l.Attrs, 0xC0000001u);
        else if (l.Text.size() == 21)
            EXPECT_EQ(l.Attrs, wide) << l.Text.toStdString();
        else if (l.Text.contains("PLF"))
            EXPECT_EQ(l.Attrs, 0xC0000004u);
        else
            EXPECT_EQ(l.Attrs, 0xC0000000u) << l.Text.toStdString();
    }
}

// Line position of a text, -1 when absent; from a position on.
qsizetype Find(const QStringList& t, const QString& s, qsizetype from = 0)
{
    return t.indexOf(s, from);
}

// PLN report 1, a switch to EUR, EUR report 2, then back to PLN for report 3. The currency names
// carry a trailing zero byte but print as "EUR" and "PLN". The two PLN runs share one summary,
// with one range line per run.
TEST_F(PeriodicalReportPrintout, TwoRunsOfOneCurrencyAroundAnother)
{
    TRecords records;
    records.Daily(1, 10, "PLN");
    records.Currency(11, QByteArray("EUR\0", 4));
    records.Daily(2, 11, "EUR");
    records.Currency(12, QByteArray("PLN\0", 4));
    records.Daily(3, 12, "PLN");
    const QStringList t = Texts(Build(records, Numbers(1, 3)));

    // The currency change sections.
    const qsizetype eurChange = Find(t, C("ZMIANA WALUTY", 21));
    ASSERT_GE(eurChange, 0);
    // A currency change section is the dated line naming the new currency, then two separators.
    EXPECT_EQ(t.mid(eurChange + 1, 3), QStringList({R("11-05-2024 00:01", "Waluta: EUR"), Sep, Sep}));

    // Range lines of both PLN runs, then the merged PLN summary.
    const qsizetype summary = Find(t, C("PODSUMOWANIE", 21));
    ASSERT_GE(summary, 0);
    EXPECT_EQ(t.mid(summary + 2, 2), QStringList({R("Zakres dat:", "10-05-2024 12-05-2024"),
                                                  R("Zakres nr:", "         1          3")}));
    const qsizetype pln = Find(t, C("Waluta PLN"), summary);
    ASSERT_GE(pln, 0);
    EXPECT_EQ(t.mid(pln, 11), QStringList({
                                  C("Waluta PLN"),
                                  R("Zakres raportów (nr/data):", ""),
                                  R("", "1/10-05-2024 - 1/10-05-2024"),
                                  R("", "3/12-05-2024 - 3/12-05-2024"),
                                  R("Zakres czasu sprzedaży:", ""),
                                  R("", "10-05-2024 08:00 - 10-05-2024 20:00"),
                                  R("", "12-05-2024 08:00 - 12-05-2024 20:00"),
                                  Sep,
                                  R("Sprzedaż netto w stawce A", "20.00"),
                                  R("Sprzedaż netto w stawce B", "10.00"),
                                  R("Kwota PTU A", "4.60"),
                              }));
    // Within an events block, ZDARZENIA is 8 lines above PARAGONY. Receipts of PLN reports 1 and 3
    // give 4.
    EXPECT_EQ(t[Find(t, R("PARAGONY", "4"), pln) - 8], C("ZDARZENIA"));
    const qsizetype eur = Find(t, C("Waluta EUR"), pln);
    ASSERT_GE(eur, 0);
    EXPECT_EQ(t.mid(eur, 4), QStringList({C("Waluta EUR"), R("Zakres raportów (nr/data):", ""),
                                          R("", "2/11-05-2024 - 2/11-05-2024"), R("Zakres czasu sprzedaży:", "")}));
    EXPECT_TRUE(t.contains(R("Należność:", "EUR 17.70")));

    // Steps of the totals: PLN before EUR, then tax and amount due per currency.
    const qsizetype totals = Find(t, C("Waluta PLN"), eur);
    ASSERT_GE(totals, 0);
    const QStringList expected = QStringList({C("Waluta PLN")}) + SummarySale(2) + QStringList({C("Waluta EUR")}) +
                                 SummarySale(1) + QStringList({
        Sep,
        C("Waluta PLN"),
        R("SUMA PTU", "5.40"),
        R("Kwota PTU A", "4.60"),
        R("Kwota PTU B", "0.80"),
        C("Waluta EUR"),
        R("SUMA PTU", "2.70"),
        R("Kwota PTU A", "2.30"),
        R("Kwota PTU B", "0.40"),
        Sep,
        R("Należność:", "PLN 35.40"),
        R("Należność:", "EUR 17.70"),
        Sep,
        C("ZDARZENIA"),
    });
    EXPECT_EQ(t.mid(totals, expected.size()), expected);
    EXPECT_EQ(t.count(C("Waluta PLN")), 3);
    EXPECT_EQ(t.count(C("Waluta EUR")), 3);
    EXPECT_TRUE(t.contains(R("PARAGONY", "6")));
}

// Keeps only lines naming rates or reports. Changes before the range's first report: when that
// report is number 1, all are printed, the first as the starting rates and later ones as changes;
// otherwise only the last one before it. The centred change heading appears only where some change
// carries the change title. If no change precedes the first report, the first run of changes after
// it prints only its last change, titled as the starting rates.
TEST_F(PeriodicalReportPrintout, FirstChangeRule)
{
    // Lines naming changes and report numbers, in order.
    struct TCase {
        const char* Name;
        std::function<void(TRecords&)> Fill;
        QStringList Expected;
    };
    const QString atStart = "STAWKI PTU", change = "ZMIANA STAWEK PTU";
    const auto day2 = [](int day) { return QString::number(day).rightJustified(2, '0'); };
    const auto rates = [&](int day, const QString& title) { return R(day2(day) + "-05-2024 08:00", title); };
    const auto report = [&](uint16_t no, int day) {
        return R(day2(day) + "-05-2024 23:59", "Nr raportu:  " + QString::number(no).rightJustified(4, '0'));
    };
    const QString changeHead = C("ZMIANA STAWEK PTU");
    const TCase cases[] = {
        {"range from report 1: every change printed",
         [](TRecords& r) {
             r.Rates(1);
             r.Rates(2);
             r.Daily(1, 3);
         },
         {rates(1, atStart), rates(2, change), report(1, 3), changeHead}},
        {"range from report 2: only the last change before the first report",
         [](TRecords& r) {
             r.Rates(1);
             r.Rates(2);
             r.Rates(3);
             r.Daily(2, 4);
         },
         {rates(3, atStart), report(2, 4)}},
        {"a later change makes the next report print its rates",
         [](TRecords& r) {
             r.Rates(1);
             r.Daily(2, 4);
             r.Rates(5);
             r.Daily(3, 6);
             r.Daily(4, 7);
         },
         {rates(1, atStart), report(2, 4), rates(5, change), report(3, 6), changeHead, report(4, 7)}},
        {"a single change after the first report is the first printed",
         [](TRecords& r) {
             r.Daily(2, 4);
             r.Rates(5);
             r.Daily(3, 6);
         },
         {report(2, 4), rates(5, atStart), report(3, 6)}},
        {"changes after the first report: the flag still set, only the last of the run",
         [](TRecords& r) {
             r.Daily(2, 4);
             r.Rates(5);
             r.Rates(6);
             r.Daily(3, 7);
         },
         {report(2, 4), rates(6, atStart), report(3, 7)}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecords records;
        c.Fill(records);
        QStringList found;
        // Rate lines are matched by the right-hand title that ends the line.
        for (const QString& line : Texts(Build(records, Numbers(1, 9))))
            if (line.endsWith(atStart) || line.endsWith(change) || line == changeHead || line.contains("Nr raportu:"))
                found << line;
        EXPECT_EQ(found, c.Expected);
    }
}

// In a single-run block, the sale lines start 6 lines after the currency heading. The heading is
// followed by two range titles with one range line each, then a separator.
TEST_F(PeriodicalReportPrintout, ChangesWithinTheRangeMarkTheSummaryLetters)
{
    TRecords records;
    records.Daily(2, 4);
    records.Rates(5, {2300, 500, 9899, 9999, 9999, 9999, 9999});
    records.Daily(3, 6);
    TPrintoutLines lines = Build(records, Numbers(1, 9));
    const QStringList t = Texts(lines);
    // B changed from 8 % to 5 %: mixed, still printed; C came into use as
    // exempt with no sale: no exempt letters, no line.
    const qsizetype pln = Find(t, C("Waluta PLN"));
    ASSERT_GE(pln, 0);
    EXPECT_EQ(t.mid(pln + 6, 5), QStringList({R("Sprzedaż netto w stawce A", "20.00"),
                                              R("Sprzedaż netto w stawce B", "10.00"), R("Kwota PTU A", "4.60"),
                                              R("Kwota PTU B", "0.80"), R("SUMA PTU", "5.40")}));
}

// A trailing currency change is followed by one separator and then the summary. The report before
// it still ends with two separators.
TEST_F(PeriodicalReportPrintout, CurrencyChangeAsTheLastRecordHasNoSeparator)
{
    TRecords records;
    records.Daily(1, 10);
    records.Currency(11, "EUR");
    const QStringList t = Texts(Build(records, Numbers(1, 1)));
    const qsizetype change = Find(t, R("11-05-2024 00:01", "Waluta: EUR"));
    ASSERT_GE(change, 0);
    EXPECT_EQ(t.mid(change + 1, 2), QStringList({Sep, C("PODSUMOWANIE", 21)}));
    // The report before it adds its separator.
    EXPECT_EQ(t.mid(change - 4, 4), QStringList({R("Waluta ewidencyjna:", "PLN"), Sep, Sep, C("ZMIANA WALUTY", 21)}));
}

// With the new layout, the summary has no report or sale-time ranges and only one events block.
// The sale lines follow the currency heading directly, and two separators come before ZDARZENIA.
TEST_F(PeriodicalReportPrintout, NewLayoutDailyReports)
{
    TRecords records;
    records.Daily(1, 10, "PLN", 9);
    records.Daily(2, 11, "PLN", 9);
    const QStringList t = Texts(Build(records, Numbers(1, 2), true));
    EXPECT_FALSE(t.contains(R("Zakres raportów (nr/data):", "")));
    EXPECT_FALSE(t.contains(R("Zakres czasu sprzedaży:", "")));
    EXPECT_EQ(t.count(C("ZDARZENIA")), 1);
    const qsizetype pln = Find(t, C("Waluta PLN"));
    ASSERT_GE(pln, 0);
    EXPECT_EQ(t[pln - 1], Sep);
    EXPECT_EQ(t[pln - 2], R("Zakres nr:", "         1          2"));
    EXPECT_EQ(t.mid(pln, 11), QStringList({C("Waluta PLN")}) + SummarySale(2) +
                                  QStringList({R("SUMA PTU", "5.40"), Sep, R("Należność:", "PLN 35.40"), Sep, Sep,
                                               C("ZDARZENIA")}));
}

// Per operating mode: whether the fiscalisation section shows, and whether the unique number ends
// the printout. The non-fiscal mode adds the "## NIEFISKALNY ##" marker at the top, uses a shorter
// title and repeats the marker before the print time. The same records are reused for every
// device.
TEST_F(PeriodicalReportPrintout, OperatingModes)
{
    struct TCase {
        TTrybDzialania Mode;
        bool Fiscalisation;
        bool UniqueNumber;
    };
    const TCase cases[] = {
        {TTrybDzialania::TrybNieznany, false, true},
        {TTrybDzialania::TrybNiefiskalny, false, false},
        {TTrybDzialania::TrybFiskalny, true, true},
        {TTrybDzialania::TrybFiskalnyZamkniety, true, false},
    };
    TRecords records;
    records.FiscalModeBeg(FMDate(2024, 1, 2, 10, 11, 12));
    records.Daily(1, 10);
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Mode));
        const auto device = Device(c.Mode);
        const QStringList t = Texts(Build(records, Numbers(1, 1), false, device.get()));
        EXPECT_EQ(t.contains(C("FISKALIZACJA")), c.Fiscalisation);
        EXPECT_EQ(t.last() == C("PLF ABC12345678"), c.UniqueNumber);
        const QString nonFiscal = C("## NIEFISKALNY ##");
        if (c.Mode == TTrybDzialania::TrybNiefiskalny) {
            EXPECT_EQ(t.mid(1, 3), QStringList({nonFiscal, Sep, C("RAPORT OKRESOWY", 21)}));
            EXPECT_EQ(t.mid(t.size() - 2), QStringList({nonFiscal, R("", "01-06-2024 12:34")}));
        } else {
            EXPECT_EQ(t.mid(1, 3), QStringList({Sep, C("RAPORT", 21), C("FISKALNY OKRESOWY", 21)}));
            EXPECT_FALSE(t.contains(nonFiscal));
        }
        // No signature line in the periodical report.
        for (const QString& line : t)
            EXPECT_FALSE(line.contains("000000000000")) << line.toStdString();
    }
}

// Both fiscalisation records are given, the first with all date bytes zero.
TEST_F(PeriodicalReportPrintout, EmptyFiscalisationDateIsLeftOut)
{
    TRecords records;
    records.FiscalModeBeg(QByteArray(8, '\0'));
    records.FiscalModeBeg(FMDate(2024, 1, 2, 10, 11, 12)); // only the first counts
    records.Daily(1, 10);
    EXPECT_FALSE(Texts(Build(records, Numbers(1, 1))).contains(C("FISKALIZACJA")));
}

TEST_F(PeriodicalReportPrintout, RangesAskedFor)
{
    TRecords records;
    records.Daily(1, 10);
    // A monthly report and one by numbers print the stored number bounds.
    EXPECT_EQ(Texts(Build(records, TPeriodicalReportParameters{}))[5], R("Podany zakres nr:", "         1       9999"));
    EXPECT_EQ(Texts(Build(records, Numbers(1234567890, 2147483647)))[5],
              R("Podany zakres nr:", "1234567890 2147483647"));
    TPeriodicalReportParameters dates;
    dates.UseReportDateAndTime = true;
    dates.FromReportDateAndTime = FMStoreBuilder::DateTime(2024, 5, 1, 13, 14);
    dates.ToReportDateAndTime = FMStoreBuilder::DateTime(2024, 5, 31, 23, 59, 59, 999);
    EXPECT_EQ(Texts(Build(records, dates))[5], R("Podany zakres dat:", "01-05-2024 31-05-2024"));
}

// With no daily reports, the covered range shows 01-01-2000 00:00 and numbers 0 0. The summary has
// empty ranges, no currency blocks and zero receipts.
TEST_F(PeriodicalReportPrintout, RecordsWithoutDailyReports)
{
    TRecords records;
    records.Rates(1);
    records.Other(TFMRecordType::RAMReset);
    const QStringList t = Texts(Build(records, Numbers(1, 9)));
    EXPECT_EQ(t.mid(5, 4), QStringList({R("Podany zakres nr:", "         1          9"), R("Obejmuje daty/czas:", ""),
                                        R("", "01-01-2000 00:00 01-01-2000 00:00"),
                                        R("Obejmuje numery:", "         0          0")}));
    const qsizetype summary = Find(t, C("PODSUMOWANIE", 21));
    ASSERT_GE(summary, 0);
    QStringList expected = {C("PODSUMOWANIE", 21), Sep, R("Zakres dat:", ""), R("Zakres nr:", ""), Sep, Sep};
    expected += Events(0);
    expected += QStringList({R("", "01-06-2024 12:34"), Sep, C("PLF ABC12345678")});
    EXPECT_EQ(t.mid(summary), expected);
}

// Building works on copies. The first report keeps its own rates and nets after a later rate
// change, and its summary number stays 0.
TEST_F(PeriodicalReportPrintout, RecordsAreNotChanged)
{
    TRecords records;
    TDailyReport& first = records.Daily(1, 10);
    records.Rates(11, {800, 800, 9999, 9999, 9999, 9999, 9999});
    records.Daily(2, 12);
    const TDailyReportDataRecord before = first.Data();
    Build(records, Numbers(1, 2));
    EXPECT_EQ(first.Data().TaxRates, before.TaxRates);
    EXPECT_EQ(first.Data().NetsArray, before.NetsArray);
    EXPECT_EQ(first.SummaryFirstNo(), 0);
}

// A rate change with no summaries adds none. Passing false merges the next report into the last
// summary: numbers 1–2, with nets 1000 + 1000 = 2000. Passing true starts a new summary.
TEST(PeriodicalReportSummaries, AddAndApplyChanges)
{
    TRecords records;
    TDailyReport& a = records.Daily(1, 10);
    TDailyReport& b = records.Daily(2, 11);
    TSummaries s;
    ApplyTaxRatesChangeToSummary(s, records.Rates(1));
    EXPECT_TRUE(s.empty());
    AddToSummaries(s, a, false);
    AddToSummaries(s, b, false);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]->SummaryFirstNo(), 1);
    EXPECT_EQ(s[0]->SummaryLastNo(), 2);
    EXPECT_EQ(s[0]->Data().NetsArray[0], 2000);
    AddToSummaries(s, b, true);
    ASSERT_EQ(s.size(), 2u);
    // A: same code; B: taxed to taxed (mixed); C: not in use before (takes
    // the new code); D: the new code is not in use (unchanged).
    ApplyTaxRatesChangeToSummary(s, records.Rates(12, {2300, 500, 9899, 9999, 9999, 9999, 9999}));
    EXPECT_EQ(s[1]->Data().TaxRates, (FMArray<uint16_t>{2300, 0xFFFF, 9899, 9999, 9999, 9999, 9999}));
    // Only the newest summary takes the change; the first keeps the rates it had.
    EXPECT_EQ(s[0]->Data().TaxRates, (FMArray<uint16_t>{2300, 800, 9999, 9999, 9999, 9999, 9999}));
}

} // namespace
