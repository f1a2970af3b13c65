/*
 * Tests BuildDailyReportPrintout, which turns a device description and a daily-report record into
 * printout lines, and TaxRatesChangeOccuredBefore, which decides whether a tax-rate change comes
 * just before a report. Each fixture test builds a record from OrdinaryFields with one or more
 * fields changed, then compares the printed texts, and sometimes line attributes, with literal
 * lines made by the fixture helpers R, C, Sep and Blanks. The later tests feed the same builder
 * from an index-and-data store, a separate-files store and a list of record file names. Each of
 * these inputs must lead to the same "ZMIANA STAWEK PTU" decision.
 */
#include "support/DecimalSeparatorScope.h"
#include "support/FMRecordBuilderMore.h"
#include "support/FMStoreBuilder.h"
#include "support/ReportPrintoutFixtures.h"
#include "support/TempFolderTest.h"
#include "device_model/FMRecordStore.h"
#include "viewers/DailyReportPrintout.h"

#include <gtest/gtest.h>

using namespace ReportPrintoutFixtures;
using FMRecordBuilder::TDailyReportFields;

namespace {

// Attribute word expected on every line that is not a separator, one of the two title lines or one
// of the last two lines.
constexpr uint32_t Plain = 0xC0000000u;

class DailyReportPrintout : public ::testing::Test {
protected:
    // Fixes the decimal separator to '.' for every fixture test, so that amounts such as 123.45
    // compare exactly. A test can override it with its own inner scope.
    TDecimalSeparatorScope Separator{QLatin1Char('.')};

    // changeBefore goes straight to the builder. When true, the tax-rate block is headed by
    // "ZMIANA STAWEK PTU", as TaxRatesChangeBeforeTheReport checks.
    TPrintoutLines Build(const TDeviceInfo& device, const TDailyReport& report, bool changeBefore = false)
    {
        TPrintoutLines lines;
        // Seeds a stale line. Every expected list starts with the NIP line, so the builder must
        // clear the list before appending; otherwise this line would appear first.
        lines.append(TPrintoutLine{1, "left over"});
        BuildDailyReportPrintout(device, report, lines, changeBefore);
        return lines;
    }
};

// Each report ID gives a record of a different length (584, 572, 616, 500 bytes). The printout
// tests rely on Report(id, ...) parsing these layouts.
TEST_F(DailyReportPrintout, FixturesHaveTheDeviceDataSizes)
{
    const TDailyReportFields f = OrdinaryFields();
    EXPECT_EQ(FMRecordBuilder::DailyReport(1, f).size(), 584);
    EXPECT_EQ(FMRecordBuilder::DailyReport(8, f).size(), 572);
    EXPECT_EQ(FMRecordBuilder::DailyReport(9, f).size(), 616);
    EXPECT_EQ(FMRecordBuilder::DailyReport(10, f).size(), 500);
}

TEST_F(DailyReportPrintout, OrdinaryFiscalDeviceInPrintOrder)
{
    const auto device = Device();
    const auto report = Report(1, OrdinaryFields());
    const TPrintoutLines lines = Build(*device, *report);

    // The signature is printed as uppercase hex text, with one blank on each side, just above the
    // final centred PLF line.
    const QString sign = "000102030405060708090A0B0C0D0E0F10111213";
    const QStringList expected = {
        R("NIP: 123-456-32-18", ""),
        Sep,
        C("RAPORT", 21),
        C("FISKALNY DOBOWY", 21),
        Sep,
        R("Nr raportu:", "0012"),
        Sep,
        R("Rozpoczęcie sprzedaży:", "17-05-2024 08:00"),
        R("Zakończenie sprzedaży:", "17-05-2024 22:10"),
        Sep,
        "PTU  A" + Blanks(30) + "23.00%",
        R("PTU  B", "8.00%"),
        R("PTU  C", "5.00%"),
        R("PTU  D", "0.00%"),
        R("E", "SP.ZW.PTU"),
        Sep,
        "Sprzedaż netto w stawce A" + Blanks(11) + "123.45",
        R("Sprzedaż netto w stawce B", "10.00"),
        R("Sprzedaż netto w stawce C", "2.00"),
        R("Sprzedaż netto w stawce D", "0.50"),
        R("Sprzedaż zwolniona E", "7.00"),
        R("Kwota PTU A", "28.39"),
        R("Kwota PTU B", "0.80"),
        R("Kwota PTU C", "0.10"),
        R("Kwota PTU D", "0.00"),
        R("SUMA PTU", "29.29"),
        Sep,
        R("Należność:", "PLN 152.24"),
        Sep,
        R("Waluta ewidencyjna:", "PLN"),
        Sep,
        C("ZDARZENIA"),
        R("SYTUACJE AWARYJNE", "1"),
        R("PROGRAMOWANIE", ""),
        R(" L - wykonane przez użytkownika lub", ""),
        R("     serwis", "2"),
        R(" O - online zgodnie z protokołem", ""),
        R("     komunikacyjnym", "3"),
        R("ZMIANY W BAZIE", "4"),
        R("PARAGONY", "56"),
        R("DOKUMENTY NIEFISKALNE", "7"),
        Sep,
        R("", "17-05-2024 23:59"),
        Sep,
        " " + sign + " ",
        C("PLF ABC12345678"),
    };
    // Compares the whole printout in order. The explicit Blanks padding shows a line width of 42:
    // "PTU  A" (6) + 30 + "23.00%" (6), and 25 + 11 + 6 for the net A line.
    EXPECT_EQ(Texts(lines), expected);

    // Attributes: separators underlined, titles wide, the last two marked.
    ASSERT_EQ(lines.size(), expected.size());
    // Indexes 2 and 3 are the two title lines "RAPORT" and "FISKALNY DOBOWY". The last two indexes
    // are the signature and PLF lines.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        uint32_t attrs = Plain;
        if (lines[i].Text == Sep)
            attrs = 0xC0000001u;
        else if (i == 2 || i == 3)
            attrs = 0xC0400000u;
        else if (i >= lines.size() - 2)
            attrs = 0xC0000004u;
        EXPECT_EQ(lines[i].Attrs, attrs) << i;
    }
}

TEST_F(DailyReportPrintout, CommaSeparatorInAmountsAndRates)
{
    // The inner scope replaces the fixture's '.' for this test only. Both percentage rates and
    // money amounts must follow it.
    TDecimalSeparatorScope comma(QLatin1Char(','));
    const auto device = Device();
    const TPrintoutLines lines = Build(*device, *Report(1, OrdinaryFields()));
    const QStringList texts = Texts(lines);
    EXPECT_TRUE(texts.contains("PTU  A" + Blanks(30) + "23,00%"));
    EXPECT_TRUE(texts.contains("Sprzedaż netto w stawce A" + Blanks(11) + "123,45"));
    EXPECT_TRUE(texts.contains(R("Należność:", "PLN 152,24")));
}

// Unknown mode prints like fiscal mode. Non-fiscal mode adds the "## NIEFISKALNY ##" banner twice,
// once after NIP and once before the closing date, and joins the title into one line. Closed
// fiscal and non-fiscal modes drop the signature, so the printout ends on the date line.
TEST_F(DailyReportPrintout, OperatingModes)
{
    struct TCase {
        TTrybDzialania Mode;
        bool NonFiscal;
        bool Signature;
    };
    const TCase cases[] = {
        {TTrybDzialania::TrybNieznany, false, true},
        {TTrybDzialania::TrybNiefiskalny, true, false},
        {TTrybDzialania::TrybFiskalny, false, true},
        {TTrybDzialania::TrybFiskalnyZamkniety, false, false},
    };
    const auto report = Report(1, OrdinaryFields());
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Mode));
        const auto device = Device(c.Mode);
        const QStringList t = Texts(Build(*device, *report));
        const QString nonFiscal = C("## NIEFISKALNY ##");
        if (c.NonFiscal) {
            EXPECT_EQ(t.mid(0, 5), QStringList({R("NIP: 123-456-32-18", ""), nonFiscal, Sep, C("RAPORT DOBOWY", 21), Sep}));
            EXPECT_EQ(t.count(nonFiscal), 2);
            EXPECT_EQ(t.mid(t.size() - 2), QStringList({nonFiscal, R("", "17-05-2024 23:59")}));
        } else {
            EXPECT_EQ(t.mid(1, 4), QStringList({Sep, C("RAPORT", 21), C("FISKALNY DOBOWY", 21), Sep}));
            EXPECT_FALSE(t.contains(nonFiscal));
        }
        const bool hasPLF = t.last() == C("PLF ABC12345678");
        EXPECT_EQ(hasPLF, c.Signature);
        if (!c.Signature) {
            EXPECT_EQ(t.last(), R("", "17-05-2024 23:59"));
        }
    }
}

TEST_F(DailyReportPrintout, TaxRateCodes)
{
    TDailyReportFields f = OrdinaryFields();
    // As the expectations show, 9999 leaves a letter out of every section, 9899 prints it as
    // SP.ZW.PTU with a "Sprzedaż zwolniona" line and no "Kwota PTU" line, and any other value is a
    // percentage in hundredths. For example, 2300 prints as 23.00%.
    f.TaxRates = {9999, 9899, 2300, 9999, 9999, 9999, 9999};
    // Amounts are in hundredths: 222 at B prints 2.22, and 77 tax at C prints 0.77.
    f.NetsArray = {111, 222, 333, 0, 0, 0, 0};
    f.TaxArray = {11, 0, 77, 0, 0, 0, 0};
    const auto device = Device();
    const TPrintoutLines lines = Build(*device, *Report(1, f));
    const QStringList t = Texts(lines);
    // A is not in use: no line anywhere.
    for (const char* start : {"PTU  A", "A ", "Sprzedaż netto w stawce A", "Sprzedaż zwolniona A", "Kwota PTU A"})
        EXPECT_FALSE(HasLineStarting(lines, start)) << start;
    EXPECT_TRUE(t.contains(R("B", "SP.ZW.PTU")));
    EXPECT_TRUE(t.contains(R("Sprzedaż zwolniona B", "2.22")));
    EXPECT_FALSE(HasLineStarting(lines, "Kwota PTU B"));
    EXPECT_TRUE(t.contains(R("PTU  C", "23.00%")));
    EXPECT_TRUE(t.contains(R("Sprzedaż netto w stawce C", "3.33")));
    EXPECT_TRUE(t.contains(R("Kwota PTU C", "0.77")));
}

// IDs 1, 8 and 9 print invoice (FV) lines when there is invoice sale; ID 10 never does. Invoice
// nets placed only at a letter not in use give no FV line at all.
TEST_F(DailyReportPrintout, InvoiceLines)
{
    struct TCase {
        int Id;
        bool InvoiceSale;
        bool Expected;
    };
    const TCase cases[] = {
        {1, true, true}, {8, true, true}, {9, true, true}, {10, true, false}, {1, false, false}, {9, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Id);
        TDailyReportFields f = OrdinaryFields();
        if (c.InvoiceSale) {
            // 1000 at A and 500 at E print as 10.00 and 5.00. The 230 tax at A adds to 29.29 and
            // gives SUMA PTU 31.59. InvoiceSale 1730 adds to 152.24 and gives Należność 169.54.
            f.IVNetsArray = {1000, 0, 0, 0, 500, 0, 0};
            f.IVTaxArray = {230, 0, 0, 0, 0, 0, 0};
            f.IVTax = 230;
            f.InvoiceSale = 1730;
        } else {
            f.IVNetsArray = {0, 0, 0, 0, 0, 77, 0}; // only at a letter not in use
        }
        const auto device = Device();
        const TPrintoutLines lines = Build(*device, *Report(c.Id, f));
        int fv = 0;
        for (const TPrintoutLine& l : lines)
            fv += l.Text.contains("FV");
        if (!c.Expected) {
            EXPECT_EQ(fv, 0);
            continue;
        }
        const QStringList t = Texts(lines);
        const qsizetype a = t.indexOf(R("Sprzedaż zwolniona E", "7.00"));
        ASSERT_GE(a, 0);
        // The five FV net lines follow straight after the last ordinary exempt line.
        EXPECT_EQ(t.mid(a + 1, 5), QStringList({R("Sprzedaż netto w stawce AFV", "10.00"),
                                               R("Sprzedaż netto w stawce BFV", "0.00"),
                                               R("Sprzedaż netto w stawce CFV", "0.00"),
                                               R("Sprzedaż netto w stawce DFV", "0.00"),
                                               R("Sprzedaż zwolniona EFV", "5.00")}));
        const qsizetype d = t.indexOf(R("Kwota PTU D", "0.00"));
        ASSERT_GE(d, 0);
        // The FV tax lines for A..D follow straight after "Kwota PTU D", and SUMA PTU moves below
        // them.
        EXPECT_EQ(t.mid(d + 1, 5), QStringList({R("Kwota PTU AFV", "2.30"), R("Kwota PTU BFV", "0.00"),
                                               R("Kwota PTU CFV", "0.00"), R("Kwota PTU DFV", "0.00"),
                                               R("SUMA PTU", "31.59")}));
        EXPECT_TRUE(t.contains(R("Należność:", "PLN 169.54")));
    }
}

TEST_F(DailyReportPrintout, ReportNumberAndSaleDates)
{
    struct TCase {
        uint16_t No;
        QString Text;
    };
    // Numbers below 10000 are zero-padded to four digits (12 → "0012"); larger ones print as they
    // are, up to the uint16 maximum.
    for (const TCase& c : {TCase{12, "0012"}, TCase{0, "0000"}, TCase{999, "0999"}, TCase{12345, "12345"},
                           TCase{65535, "65535"}}) {
        TDailyReportFields f = OrdinaryFields();
        f.No = c.No;
        // All-zero sale times print as "-" instead of a date.
        f.FirstSaleDateTime = QByteArray(8, '\0');
        f.LastSaleDateTime = QByteArray(8, '\0');
        const auto device = Device();
        const QStringList t = Texts(Build(*device, *Report(1, f)));
        EXPECT_EQ(t[5], R("Nr raportu:", c.Text));
        // Indexes 7 and 8 hold the start and end lines; index 5 holds the report number, as in the
        // full printout above.
        EXPECT_EQ(t[7], R("Rozpoczęcie sprzedaży:", "-"));
        EXPECT_EQ(t[8], R("Zakończenie sprzedaży:", "-"));
    }
}

TEST_F(DailyReportPrintout, EmptyReportDateAndCurrency)
{
    TDailyReportFields f = OrdinaryFields();
    // An all-zero report date prints as 01-01-2000 00:00. Closed fiscal mode has no signature, so
    // the date is the last line.
    f.Date = QByteArray(8, '\0');
    // A currency name whose first byte is NUL prints as empty. The amount line then keeps the
    // blank that normally follows the currency: " 152.24".
    f.CurrencyName = QByteArray("\0UR", 3);
    const auto device = Device(TTrybDzialania::TrybFiskalnyZamkniety);
    const TPrintoutLines lines = Build(*device, *Report(1, f));
    const QStringList t = Texts(lines);
    EXPECT_EQ(t.last(), R("", "01-01-2000 00:00"));
    EXPECT_TRUE(t.contains(R("Waluta ewidencyjna:", "")));
    EXPECT_TRUE(t.contains(R("Należność:", " 152.24")));
}

TEST_F(DailyReportPrintout, TaxRatesChangeBeforeTheReport)
{
    const auto device = Device();
    const QStringList t = Texts(Build(*device, *Report(1, OrdinaryFields()), true));
    // The header goes after the separator at index 9, before the first rate line.
    EXPECT_EQ(t.mid(9, 3), QStringList({Sep, C("ZMIANA STAWEK PTU"), "PTU  A" + Blanks(30) + "23.00%"}));
}

TEST_F(DailyReportPrintout, CancelledDocumentsAndInvoiceCount)
{
    TDailyReportFields f = OrdinaryFields();
    f.IVCount = 3;
    f.AbortedReceiptCount = 2;
    f.CancelledReceiptSale = 1234;
    f.CancelledIVCount = 1;
    // The uint32 maximum prints in full as 42949672.95 without wrapping. Each cancelled line shows
    // the count in parentheses, then the amount padded on the left.
    f.CancelledInvoiceSale = 4294967295u;
    const auto device = Device();
    const QStringList t = Texts(Build(*device, *Report(1, f)));
    const qsizetype receipts = t.indexOf(R("PARAGONY", "56"));
    ASSERT_GE(receipts, 0);
    EXPECT_EQ(t.mid(receipts + 1, 4), QStringList({R("FAKTURY", "3"), R("PARAGONY ANULOWANE", "(2)        12.34"),
                                                   R("FAKTURY ANULOWANE", "(1)  42949672.95"),
                                                   R("DOKUMENTY NIEFISKALNE", "7")}));
}

// Event counters print "0" when zero. The invoice and cancelled-receipt lines are left out when
// their counts are zero.
TEST_F(DailyReportPrintout, ZeroCountersStillPrint)
{
    TDailyReportFields f = OrdinaryFields();
    f.FaultsCount = f.LocalProgrammingCount = f.OnlineProgrammingCount = f.PLUDBChangesCount = 0;
    f.ReceiptCount = f.NonFiscalPrintoutsCount = 0;
    const auto device = Device();
    const TPrintoutLines lines = Build(*device, *Report(1, f));
    const QStringList t = Texts(lines);
    for (const QString& s : {QString("SYTUACJE AWARYJNE"), QString("     serwis"), QString("     komunikacyjnym"),
                             QString("ZMIANY W BAZIE"), QString("PARAGONY"), QString("DOKUMENTY NIEFISKALNE")})
        EXPECT_TRUE(t.contains(R(s, "0"))) << s.toStdString();
    EXPECT_FALSE(HasLineStarting(lines, "FAKTURY"));
    EXPECT_FALSE(HasLineStarting(lines, "PARAGONY ANULOWANE"));
}

TEST_F(DailyReportPrintout, PharmacyDevice)
{
    TDailyReportFields f = OrdinaryFields();
    // Charges are gross amounts, and the net line takes off the tax at the letter's rate. For
    // example, 12300 at 23% gives a net of 100.00 and a tax of 23.00, and 1080 at 8% gives 10.00
    // and 0.80.
    f.ChargeArray = {12300, 1080, 0, 0, 500, 0, 0};
    f.Charge = 13880;
    f.IVNetsArray = {1000, 0, 0, 0, 0, 0, 0};
    // 246 at A splits into 2.00 net and 0.46 tax. SUMA PTU z opłat = 23.00 + 0.80 + 0.46 = 24.26,
    // and Opłaty razem = 138.80 + 3.46 = 142.26.
    f.IVChargeArray = {246, 0, 0, 0, 100, 0, 0};
    f.IVCharge = 346;
    f.InvoiceSale = 1230;
    f.IVTax = 230;
    f.IVTaxArray = {230, 0, 0, 0, 0, 0, 0};
    // A pharmacy device that is also a taxi device takes the pharmacy totals.
    for (TTypUrzadzenia type : {TTypUrzadzenia::TypDrukarka, TTypUrzadzenia::TypKasaTaxi}) {
        SCOPED_TRACE(int(type));
        const auto device = Device(TTrybDzialania::TrybFiskalny, TOpcjeProducenta::OpcjeApteczne, type);
        const QStringList t = Texts(Build(*device, *Report(9, f)));
        const qsizetype taxD = t.indexOf(R("Kwota PTU DFV", "0.00"));
        ASSERT_GE(taxD, 0);
        // Sprzedaż brutto 164.54 is the 152.24 sale plus the 12.30 InvoiceSale. The pharmacy block
        // replaces the non-taxable sale line.
        const QStringList expected = {
            Sep,
            R("SUMA PTU", "31.59"),
            R("Sprzedaż brutto", "164.54"),
            Sep,
            R("Opłata netto w stawce A", "100.00"),
            R("Opłata netto w stawce B", "10.00"),
            R("Opłata netto w stawce C", "0.00"),
            R("Opłata netto w stawce D", "0.00"),
            R("Opłata zwolniona E", "5.00"),
            R("Opłata netto w stawce AFV", "2.00"),
            R("Opłata netto w stawce BFV", "0.00"),
            R("Opłata netto w stawce CFV", "0.00"),
            R("Opłata netto w stawce DFV", "0.00"),
            R("Opłata zwolniona EFV", "1.00"),
            R("Kwota PTU z opłaty w stawce A", "23.00"),
            R("Kwota PTU z opłaty w stawce B", "0.80"),
            R("Kwota PTU z opłaty w stawce C", "0.00"),
            R("Kwota PTU z opłaty w stawce D", "0.00"),
            R("Kwota PTU z opłaty w stawce AFV", "0.46"),
            R("Kwota PTU z opłaty w stawce BFV", "0.00"),
            R("Kwota PTU z opłaty w stawce CFV", "0.00"),
            R("Kwota PTU z opłaty w stawce DFV", "0.00"),
            Sep,
            R("SUMA PTU z opłat", "24.26"),
            R("Opłaty razem", "142.26"),
            Sep,
            R("Waluta ewidencyjna:", "PLN"),
        };
        EXPECT_EQ(t.mid(taxD + 1, expected.size()), expected);
        EXPECT_FALSE(t.contains(R("Sprzedaż niepodlegająca PTU", "0.00")));
    }
}

// Ticket options and taxi type both add the gross sale and the non-taxable sale (9900 → 99.00).
// Neither prints charge lines, even though ChargeArray is set.
TEST_F(DailyReportPrintout, TicketAndTaxiDevices)
{
    TDailyReportFields f = OrdinaryFields();
    f.NonTaxableSaleValue = 9900;
    f.FullFareTicketCount = 10;
    f.SubsidyTicketsCount = 20;
    f.ReducedFareTicketsCount = 300;
    f.AbroadTicketsCount = 4000;
    f.ChargeArray = {100, 0, 0, 0, 0, 0, 0};
    struct TCase {
        TOpcjeProducenta Options;
        TTypUrzadzenia Type;
        bool TicketLines;
    };
    for (const TCase& c : {TCase{TOpcjeProducenta::OpcjeBiletowe, TTypUrzadzenia::TypKasaSprzetowa, true},
                           TCase{TOpcjeProducenta::OpcjeStandard, TTypUrzadzenia::TypKasaTaxi, false}}) {
        SCOPED_TRACE(int(c.Options));
        const auto device = Device(TTrybDzialania::TrybFiskalny, c.Options, c.Type);
        const TPrintoutLines lines = Build(*device, *Report(1, f));
        const QStringList t = Texts(lines);
        const qsizetype taxD = t.indexOf(R("Kwota PTU D", "0.00"));
        ASSERT_GE(taxD, 0);
        EXPECT_EQ(t.mid(taxD + 1, 6), QStringList({Sep, R("SUMA PTU", "29.29"), R("Sprzedaż brutto", "152.24"),
                                                  R("Sprzedaż niepodlegająca PTU", "99.00"), Sep,
                                                  R("Waluta ewidencyjna:", "PLN")}));
        EXPECT_FALSE(HasLineStarting(lines, "Opłata"));
        const qsizetype nonFiscal = t.indexOf(R("DOKUMENTY NIEFISKALNE", "7"));
        ASSERT_GE(nonFiscal, 0);
        // BILETY totals 10 + 300 + 20 = 330. The abroad count of 4000 is neither added nor
        // printed.
        if (c.TicketLines)
            EXPECT_EQ(t.mid(nonFiscal + 1, 5),
                      QStringList({R("BILETY", "330"), R("  NORMALNE", "10"), R("  ULGOWE Z DOPŁATAMI", "300"),
                                   R("  ULGOWE BEZ DOPŁAT", "20"), Sep}));
        else
            EXPECT_EQ(t[nonFiscal + 1], Sep);
        EXPECT_FALSE(HasLineStarting(lines, "    W TYM ZAGRANICZNE"));
    }
}

// ---- Whether a tax-rate change precedes the report ----------------------------------

QString FileName(int32_t number, int32_t id)
{
    // Only the record number and ID vary; the date and time parts are fixed.
    return FMStoreBuilder::RecordFileName(number, 2024, 5, 17, 10, 0, 0, 0, id);
}

TEST(TaxRatesChangeOccuredBefore, Cases)
{
    // IDs: 1, 8, 9, 10 daily reports; 4 tax-rate change; 17, 60 fiscal-mode
    // start; 2 RAM reset, 5 other kinds.
    const QStringList names = {
        FileName(1, 17), FileName(2, 4), FileName(3, 2), FileName(4, 1),  // 0..3
        FileName(5, 4), FileName(6, 2), FileName(7, 8),                   // 4..6
        FileName(8, 9),                                                   // 7
        FileName(9, 60), FileName(10, 4), FileName(11, 10),               // 8..10
        FileName(12, 4), FileName(13, 30), FileName(14, 1),               // 11..13
        "not a record file name", FileName(16, 1),                        // 14, 15
    };
    struct TCase {
        int Index;
        bool Expected;
    };
    const TCase cases[] = {
        {3, true},   // change, then a reset passed over
        {6, true},   // change after report 4
        {7, false},  // report just before
        {10, true},  // change after a fiscal-mode start
        {9, false},  // fiscal-mode start (ID 60) just before
        {1, false},  // fiscal-mode start (ID 17) just before
        {13, true},  // a service record passed over
        {15, false}, // an unreadable name is passed over, then report 14
        {0, false},  // start of the list
        {-1, false}, // not in the list
        {99, false}, // past the end: from the last name, report 16
    };
    // The search walks back from the name before the index, skipping names it cannot parse and
    // record kinds other than reports, changes and fiscal starts. It stops at the first of those,
    // giving true only for a change. An index past the end starts from the last name.
    for (const TCase& c : cases)
        EXPECT_EQ(TaxRatesChangeOccuredBefore(names, c.Index), c.Expected) << c.Index;
    EXPECT_FALSE(TaxRatesChangeOccuredBefore({}, 0));
}

// Uses a temporary folder, because the store tests write real store files.
class DailyReportPrintoutStores : public TTempFolderTest {
protected:
    TDecimalSeparatorScope Separator{QLatin1Char('.')};
};

TEST_F(DailyReportPrintoutStores, BothStoreKindsAskWhetherAChangePrecedes)
{
    const QByteArray report5 = FMRecordBuilder::DailyReport(1, OrdinaryFields());
    const QByteArray change = FMRecordBuilder::TaxRatesChange(FMRecordBuilder::FMDate(2024, 5, 17, 9, 0, 0),
                                                              {2300, 800, 500, 0, 9899, 9999, 9999}, {});
    const auto device = Device();
    const auto report = TDailyReport::Create(3, report5);

    // Index and data files: records 1 (report), 2 (change), 3 (report).
    TFM fm(TFMStorageType::IndexAndData, P("fm"));
    const double date = FMStoreBuilder::DateTime(2024, 5, 17, 10);
    fm.Append(1, date, 1, true, true, false, report5, false);
    fm.Append(2, date, 4, true, true, false, change, false);
    fm.Append(3, date, 1, true, true, false, report5, false);
    // The index must be loaded before GetLoadedIndexItem can hand out items. Item 2 is preceded by
    // the change, and item 0 by nothing.
    fm.LoadIndex();
    TPrintoutLines lines;
    // The same lines list is reused across calls. The results are independent only because the
    // builder clears the list each time.
    BuildDailyReportPrintout(*device, *report, lines, fm, fm.GetLoadedIndexItem(2));
    EXPECT_TRUE(Texts(lines).contains(C("ZMIANA STAWEK PTU")));
    BuildDailyReportPrintout(*device, *report, lines, fm, fm.GetLoadedIndexItem(0));
    EXPECT_FALSE(Texts(lines).contains(C("ZMIANA STAWEK PTU")));

    // By position of the filtered list, both store kinds.
    fm.Filter(nullptr);
    BuildDailyReportPrintout(*device, *report, lines, fm, int64_t(2));
    EXPECT_TRUE(Texts(lines).contains(C("ZMIANA STAWEK PTU")));
    BuildDailyReportPrintout(*device, *report, lines, fm, int64_t(0));
    EXPECT_FALSE(Texts(lines).contains(C("ZMIANA STAWEK PTU")));
    TFM files(TFMStorageType::SeparateFiles, P("files"));
    files.Append(1, date, 1, true, true, false, report5, false);
    files.Append(2, date, 4, true, true, false, change, false);
    files.Append(3, date, 1, true, true, false, report5, false);
    files.Filter(nullptr);
    // The separate-files store must list all three appended records before positions can be used.
    ASSERT_EQ(files.GetFilteredIndexCount(), 3);
    BuildDailyReportPrintout(*device, *report, lines, files, int64_t(2));
    EXPECT_TRUE(Texts(lines).contains(C("ZMIANA STAWEK PTU")));
    BuildDailyReportPrintout(*device, *report, lines, files, int64_t(0));
    EXPECT_FALSE(Texts(lines).contains(C("ZMIANA STAWEK PTU")));

    // Record files: the list of names.
    const QStringList names = {FileName(1, 1), FileName(2, 4), FileName(3, 1)};
    BuildDailyReportPrintout(*device, *report, lines, names, 2);
    EXPECT_TRUE(Texts(lines).contains(C("ZMIANA STAWEK PTU")));
    // An index of -1 finds nothing before it, so no change header is printed.
    BuildDailyReportPrintout(*device, *report, lines, names, -1);
    EXPECT_FALSE(Texts(lines).contains(C("ZMIANA STAWEK PTU")));
}

} // namespace
