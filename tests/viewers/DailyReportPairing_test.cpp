// A daily report read from its JPK ("rapDob") and compared with the fiscal
// memory's: the reader on a hand-made document, local times as Python's
// zoneinfo gives them for Polish time, and the comparison's log lines.
#include "viewers/DailyReportComparison.h"
#include "viewers/PMDailyReportReader.h"

#include "common/Json.h"
#include "device_model/records/FMDateTime.h"
#include "support/PolishLocaleTest.h"
#include "support/Python.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Wraps the rapDob text in a JPK document with a header and a one-element content array, the shape
// the reader takes, and returns the record it filled.
TDailyReportDataRecord Read(const QByteArray& rapDob)
{
    const std::unique_ptr<TJSONValue> jpk =
        ParseJSON("{\"naglowek\":{\"nrUnik\":\"ABC12345678\"},\"content\":[{\"rapDob\":" + rapDob + "}]}");
    EXPECT_TRUE(jpk);
    TDailyReportDataRecord d;
    ReadDailyReportFromJPK(*jpk, d);
    return d;
}

const QByteArray HandMade = R"({"nrRap":17,"rozpSprzed":"2023-03-26T01:00:00Z","zakSprzed":"2023-10-29T01:00:00.250Z",
 "stPTU":[{"id":"A","wart":2300},{"id":"B","wart":"800"},{"id":"E","wart":"ZW"},{"id":"H","wart":5},{"id":"","wart":7}],
 "sprzedPar":{"sumaPod":253,"sumaBrutto":1600,"wartWgPTU":[{"idStPTU":"A","netto":1100,"vat":253},
   {"idStPTU":"E","netto":247,"vat":0},{"idStPTU":"H","netto":5,"vat":5}]},
 "sprzedFV":{"sumaPod":8,"sumaBrutto":108,"wartWgPTU":[{"idStPTU":"B","netto":100,"vat":8}]},
 "oplaty":{"sumaBrutto":123,"sumaNetto":[{"idStPTU":"A","netto":100,"vat":23}]},
 "sprzedNO":55,"waluta":"PLNX","sytAwaryjne":1,"zdarzProgramL":2,"zdarzProgramO":3,"zmBazyTow":4,
 "liczbaPar":5,"liczbaFa":6,"liczbaParAnul":7,"wartParAnul":800,"liczbaFaAnul":9,"wartFaAnul":1000,
 "dokNiefisk":11,"biletyNorm":12,"biletyDopl":13,"biletyBezDopl":14,"zakRap":"2023-10-29T00:59:59Z",
 "podpis":{"RSA":"00ff10"}})";

class PMDailyReportReaderTest : public TPolishLocaleTest {
protected:
    static void SetUpTestSuite()
    {
        TPolishLocaleTest::SetUpTestSuite();
        // The locale suite's own setup runs first, then TestApp is called, once for the whole
        // suite.
        TestApp();
    }
};

TEST_F(PMDailyReportReaderTest, HandMadeReportFillsEveryField)
{
    const TDailyReportDataRecord d = Read(HandMade);
    EXPECT_EQ(d.No, 17);
    // Seven rate slots for A to G. B's rate is accepted as text and E's "ZW" is stored as 9899.
    // The unused slots keep 9999, and the H and empty ids find no slot.
    const FMArray<uint16_t> rates{2300, 800, 9999, 9999, 9899, 9999, 9999};
    EXPECT_EQ(d.TaxRates, rates);
    EXPECT_EQ(d.Tax, 253);
    EXPECT_EQ(d.ReceiptSale, 1600);
    // Netto is the gross sum less the tax: 1600 - 253 = 1347.
    EXPECT_EQ(d.Netto, 1600 - 253);
    // Slot A holds netto plus vat: 1100 + 253 = 1353.
    EXPECT_EQ(d.ReceiptSaleArray[0], 1353);
    EXPECT_EQ(d.TaxArray[0], 253);
    EXPECT_EQ(d.NetsArray[4], 247);
    EXPECT_EQ(d.NetsFreeArray[4], 247); // E is exempt
    EXPECT_EQ(d.NetsFreeArray[0], 0);
    EXPECT_EQ(d.InvoiceSale, 108);
    // The invoice netto is 108 - 8 = 100, and B's invoice slot is 100 + 8 = 108.
    EXPECT_EQ(d.IVNetto, 100);
    EXPECT_EQ(d.InvoiceSaleArray[1], 108);
    EXPECT_EQ(d.Charge, 123);
    // The charge entry for A gives 100 + 23 = 123 among the receipt charges, and nothing goes to
    // the invoice charge.
    EXPECT_EQ(d.ChargeArray[0], 123);
    EXPECT_EQ(d.IVCharge, 0);
    EXPECT_EQ(d.NonTaxableSaleValue, 55);
    // Only the first three letters of "PLNX" are kept.
    EXPECT_EQ(QByteArray(d.CurrencyName, 3), QByteArray("PLN"));
    // As the expected values pair them, sytAwaryjne fills FaultsCount, zmBazyTow fills
    // PLUDBChangesCount, wartFaAnul fills CancelledInvoiceSale and biletyBezDopl fills
    // SubsidyTicketsCount.
    EXPECT_EQ(d.FaultsCount, 1);
    EXPECT_EQ(d.PLUDBChangesCount, 4);
    EXPECT_EQ(d.CancelledInvoiceSale, 1000);
    EXPECT_EQ(d.NonFiscalPrintoutsCount, 11);
    EXPECT_EQ(d.SubsidyTicketsCount, 14);
    // The signature's hex text becomes the bytes 0x00, 0xFF and 0x10, and the bytes after them
    // stay zero.
    EXPECT_EQ(d.Sign[0], 0x00);
    EXPECT_EQ(d.Sign[1], 0xFF);
    EXPECT_EQ(d.Sign[2], 0x10);
    EXPECT_EQ(d.Sign[3], 0x00);

    // Local times as Python's zoneinfo gives them for Poland.
    const QStringList expected =
        TestPython::Run(QStringLiteral("import datetime, zoneinfo\n"
                                       "w = zoneinfo.ZoneInfo('Europe/Warsaw')\n"
                                       "for t in ['2023-03-26T01:00:00.000+00:00', '2023-10-29T01:00:00.250+00:00',"
                                       " '2023-10-29T00:59:59.000+00:00']:\n"
                                       "  d = datetime.datetime.fromisoformat(t).astimezone(w)\n"
                                       "  print(d.strftime('%Y-%m-%d %H:%M:%S,') + '%03d' % (d.microsecond // 1000))\n"))
            .split(u'\n', Qt::SkipEmptyParts);
    // One line per instant. The instants sit on days of a summer-time change, so converting with
    // any fixed offset would get at least one of them wrong.
    ASSERT_EQ(expected.size(), 3);
    const QString pattern2 = QString::fromLatin1(FMDateTime2Pattern);
    EXPECT_EQ(FormatFMDateTime2(d.FirstSaleDateTime, {}, pattern2), expected[0]);
    EXPECT_EQ(FormatFMDateTime2(d.LastSaleDateTime, {}, pattern2), expected[1]);
    // The report date keeps whole seconds only, so the ",mmm" part of the Python line is cut off.
    EXPECT_EQ(FormatFMDateTime(d.Date, {}, QString::fromLatin1(FMDateTimePattern)), expected[2].left(19));
}

TEST_F(PMDailyReportReaderTest, ShortCurrencyMissingMembersAndBadValues)
{
    // A two-letter currency is padded with a zero byte, and absent members leave the rates at
    // 9999, the sums at 0 and the date empty.
    TDailyReportDataRecord d = Read(R"({"nrRap":3,"waluta":"PL"})");
    EXPECT_EQ(QByteArray(d.CurrencyName, 3), QByteArray("PL\0", 3));
    EXPECT_EQ(d.TaxRates[0], 9999);
    EXPECT_EQ(d.ReceiptSale, 0);
    EXPECT_TRUE(IsEmptyFMDateTime(d.Date));

    // A missing amount counts as 0, like a plain member.
    d = Read(R"({"sprzedPar":{"sumaBrutto":100,"wartWgPTU":[{"idStPTU":"A","netto":80}]}})");
    // With no vat given the tax is 0, so Netto is the whole 100 and slot A gets the netto 80.
    EXPECT_EQ(d.Tax, 0);
    EXPECT_EQ(d.Netto, 100);
    EXPECT_EQ(d.ReceiptSaleArray[0], 80);

    // A non-ISO date, a rate with a percent sign, and a tax sum given as text or as a fraction
    // each throw. Text is accepted for a rate but not for an amount.
    for (const QByteArray& bad : {QByteArray(R"({"zakRap":"29.10.2023 01:00"})"),
                                  QByteArray(R"({"stPTU":[{"id":"A","wart":"23%"}]})"),
                                  QByteArray(R"({"sprzedPar":{"sumaPod":"12"}})"),
                                  QByteArray(R"({"sprzedPar":{"sumaPod":1.5}})")})
        EXPECT_THROW(Read(bad), EDailyReportContentError) << bad.toStdString();
}

// ---- Comparison ----

TDailyReportDataRecord Sample()
{
    // Each comparison case starts both sides from this record, so only the fields the case changes
    // differ.
    TDailyReportDataRecord d;
    d.No = 42;
    d.TaxRates = {2300, 800, 500, 0, 9899, 9999, 9999};
    // Fractions of a day give the times: 0.25 is 06:00, 0.75 is 18:00, and 0.99 is 85536 s, which
    // is 23:45:36, the time in the Date line below.
    d.FirstSaleDateTime = DateTimeToFMDateTime2(45000.25);
    d.LastSaleDateTime = DateTimeToFMDateTime2(45000.75);
    d.Date = DateTimeToFMDateTime(45000.99);
    std::memcpy(d.CurrencyName, "PLN", 3);
    d.Sign[0] = 7;
    return d;
}

struct TDiff {
    // The one difference line expected in the log, followed by the change to the PM side, the FM
    // side or both that should cause it.
    const char* Line;
    std::function<void(TDailyReportDataRecord& pm, TDailyReportDataRecord& fm)> Change;
};

TEST(DailyReportComparison, EachFieldGivesItsLineAndTheReportNumber)
{
    // Some lines show sums: Netto compares 10 with 7 + 5 = 12, and the charges compare 5 + 0 with
    // 1 + 2 = 3. Values above 32 bits, like 5000000000, appear whole. A date 3 seconds apart is
    // reported, while the next test shows that 2 seconds agree.
    const std::vector<TDiff> diffs = {
        {"PMDailyReport.No = 43 <> FMDailyReport.No = 42", [](auto& p, auto&) { p.No = 43; }},
        {"PMDailyReport.TaxRates[C] = 700 <> FMDailyReport.TaxRates[C] = 500", [](auto& p, auto&) { p.TaxRates[2] = 700; }},
        {"PMDailyReport.Tax = 1 <> FMDailyReport.Tax = 0", [](auto& p, auto&) { p.Tax = 1; }},
        {"PMDailyReport.ReceiptSale = 0 <> FMDailyReport.ReceiptSale = 5000000000", [](auto&, auto& f) { f.ReceiptSale = 5000000000; }},
        {"PMDailyReport.Netto = 10 <> FMDailyReport.Netto + FMDailyReport.NonTaxableSaleValue = 12",
         [](auto& p, auto& f) { p.Netto = 10; f.Netto = 7; f.NonTaxableSaleValue = 5; p.NonTaxableSaleValue = 5; }},
        {"PMDailyReport.NetsArray[B] = 3 <> FMDailyReport.NetsArray[B] = 0", [](auto& p, auto&) { p.NetsArray[1] = 3; }},
        {"PMDailyReport.NetsFreeArray[E] = 3 <> FMDailyReport.NetsFreeArray[E] = 0", [](auto& p, auto&) { p.NetsFreeArray[4] = 3; }},
        {"PMDailyReport.IVNetsFreeArray[E] = 0 <> FMDailyReport.IVNetsFreeArray[E] = 9", [](auto&, auto& f) { f.IVNetsFreeArray[4] = 9; }},
        {"PMDailyReport.IVNetto = 2 <> FMDailyReport.IVNetto = 0", [](auto& p, auto&) { p.IVNetto = 2; }},
        {"PMDailyReport.Charge + PMDailyReport.IVCharge = 5 <> FMDailyReport.Charge + FMDailyReport.IVCharge = 3",
         [](auto& p, auto& f) { p.Charge = 5; f.Charge = 1; f.IVCharge = 2; }},
        {"PMDailyReport.ChargeArray[G] + PMDailyReport.IVChargeArray[G] = 0 <> FMDailyReport.ChargeArray[G] + "
         "FMDailyReport.IVChargeArray[G] = 4",
         [](auto&, auto& f) { f.IVChargeArray[6] = 4; }},
        {"PMDailyReport.CurrencyName = EUR <> FMDailyReport.CurrencyName = PLN",
         [](auto& p, auto&) { std::memcpy(p.CurrencyName, "EUR", 3); }},
        {"PMDailyReport.AbortedReceiptCount = 1 <> FMDailyReport.AbortedReceiptCount = 0",
         [](auto& p, auto&) { p.AbortedReceiptCount = 1; }},
        {"PMDailyReport.CancelledInvoiceSale = 0 <> FMDailyReport.CancelledInvoiceSale = 6000000000",
         [](auto&, auto& f) { f.CancelledInvoiceSale = 6000000000; }},
        {"PMDailyReport.SubsidyTicketsCount = 1 <> FMDailyReport.SubsidyTicketsCount = 0",
         [](auto& p, auto&) { p.SubsidyTicketsCount = 1; }},
        {"PMDailyReport.LastSaleDateTime = 2023-03-15 18:00:00,001 <> FMDailyReport.LastSaleDateTime = 2023-03-15 18:00:00,000",
         [](auto& p, auto&) { p.LastSaleDateTime.MSecond = 1; }},
        {"PMDailyReport.Date = 2023-03-15 23:45:39 <> FMDailyReport.Date = 2023-03-15 23:45:36",
         [](auto& p, auto&) { p.Date = DateTimeToFMDateTime(FMDateTimeToDateTime(p.Date) + 3.0 / 86400); }},
        {"PMDailyReport.Sign <> FMDailyReport.Sign", [](auto& p, auto&) { p.Sign[255] = 1; }},
    };
    for (const TDiff& d : diffs) {
        TDailyReportDataRecord pm = Sample();
        TDailyReportDataRecord fm = Sample();
        d.Change(pm, fm);
        QStringList log;
        EXPECT_FALSE(DailyReportsAreTheSame(pm, fm, false, [&](const QString& l) { log << l; })) << d.Line;
        // The log holds exactly two lines: the field's difference, then the report number taken
        // from the PM side, which is 43 in the No case.
        EXPECT_EQ(log, (QStringList{QString::fromUtf8(d.Line), QStringLiteral("Found in daily report number %1").arg(pm.No)}));
    }
}

TEST(DailyReportComparison, AgreementsDatesAndTheFullFareRule)
{
    QStringList log;
    const auto logTo = [&](const QString& l) { log << l; };
    TDailyReportDataRecord pm = Sample();
    TDailyReportDataRecord fm = Sample();
    // Two identical samples agree.
    EXPECT_TRUE(DailyReportsAreTheSame(pm, fm, false, logTo));

    // Report dates 2 seconds apart agree; exempt nets of a letter not exempt
    // in the document are not compared.
    pm.Date = DateTimeToFMDateTime(FMDateTimeToDateTime(fm.Date) + 2.0 / 86400);
    fm.NetsFreeArray[0] = 5;
    EXPECT_TRUE(DailyReportsAreTheSame(pm, fm, false, logTo));
    // Agreeing comparisons write nothing to the log.
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();

    // Abroad tickets count among the full-fare ones, unless the device keeps
    // them apart.
    pm = Sample();
    fm = Sample();
    pm.FullFareTicketCount = 5;
    fm.FullFareTicketCount = 3;
    fm.AbroadTicketsCount = 2;
    // When the device does not keep them apart, FM's full fare is 3 + 2 = 5 and matches PM's 5;
    // when it does, 5 is compared with 3.
    EXPECT_TRUE(DailyReportsAreTheSame(pm, fm, false, logTo));
    EXPECT_FALSE(DailyReportsAreTheSame(pm, fm, true, logTo));
    EXPECT_EQ(log.value(0), "PMDailyReport.FullFareTicketCount = 5 <> FMDailyReport.FullFareTicketCount = 3");
    log.clear();
    pm.FullFareTicketCount = 3;
    // Now PM's 3 meets FM's 3 + 2 = 5, and the line names the sum.
    EXPECT_FALSE(DailyReportsAreTheSame(pm, fm, false, logTo));
    EXPECT_EQ(log.value(0), "PMDailyReport.FullFareTicketCount = 3 <> FMDailyReport.FullFareTicketCount + "
                            "FMDailyReport.AbroadTicketsCount = 5");
}

} // namespace
