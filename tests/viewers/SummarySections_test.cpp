/*
 * Builds summaries of daily reports with AddToSummaries and checks the lines that
 * AddSummarySection and AddPeriodEventsSection print at a width of 42. OneLetter fills one tax
 * letter of one report, SummaryOf folds reports into a summary, and the fixture's Section prints
 * one section and checks each line's attributes. The cases cover exempt letters, a letter whose
 * rate changed within the period, charges, invoice (AFV) lines, a line too long for the width, the
 * section modes, the device options, and period events summed over currencies. The decimal
 * separator is set to a dot for each test, so amounts compare as text such as "10.00".
 */
#include "support/DecimalSeparatorScope.h"
#include "support/ReportPrintoutFixtures.h"
#include "viewers/PeriodicalReportPrintout.h"
#include "viewers/SummarySections.h"

#include <gtest/gtest.h>

using namespace ReportPrintoutFixtures;
using FMRecordBuilder::TDailyReportFields;

namespace {

// Attribute value that Section expects on every printed line except the separators, which carry
// 0xC0000001u.
constexpr uint32_t Plain = 0xC0000000u;

// Report fields of one letter at one code: net sale, tax and charge.
TDailyReportFields OneLetter(uint16_t no, int letter, uint16_t code, uint32_t net, uint32_t tax, uint32_t charge = 0)
{
    // Amounts are in hundredths, so a net of 1000 prints as "10.00"; letter indexes 0 to 6 stand
    // for A to G, as the "E exempt" case at index 4 shows.
    TDailyReportFields f;
    f.No = no;
    // Every other letter gets 9999, so only the chosen letter carries the given code.
    f.TaxRates = {9999, 9999, 9999, 9999, 9999, 9999, 9999};
    f.TaxRates[size_t(letter)] = code;
    f.NetsArray[size_t(letter)] = net;
    f.TaxArray[size_t(letter)] = tax;
    // With the other letters left at zero, the report totals equal the one letter: OneLetter(1, 0,
    // 2300, 1000, 230) gives Tax 230 and ReceiptSale 1230.
    f.Tax = tax;
    f.ReceiptSale = net + tax;
    f.ChargeArray[size_t(letter)] = charge;
    f.Charge = charge;
    return f;
}

// A summary of the reports, in order.
std::unique_ptr<TDailyReport> SummaryOf(int id, const QList<TDailyReportFields>& reports)
{
    // Each report goes in with false as the last argument, and only the first summary is returned,
    // so callers pass reports that fold into one summary.
    TSummaries s;
    for (const TDailyReportFields& f : reports)
        AddToSummaries(s, *Report(id, f, f.No), false);
    return std::move(s.front());
}

class SummarySections : public ::testing::Test {
protected:
    // Kept for the fixture's lifetime, so every amount in every test prints with a dot whatever
    // the locale would give.
    TDecimalSeparatorScope Separator{QLatin1Char('.')};

    // The width is always 42, the width the long-line cases below are measured against.
    QStringList Section(const TDailyReport& summary, const TDeviceInfo& device, TSummarySectionMode mode,
                        bool withTotals = false)
    {
        TPrintoutLines lines;
        AddSummarySection(lines, 42, summary, device, withTotals, mode);
        for (const TPrintoutLine& l : lines)
            EXPECT_EQ(l.Attrs, l.Text == Sep ? 0xC0000001u : Plain) << l.Text.toStdString();
        return Texts(lines);
    }
};

// ExemptLettersText lists letters in the order the reports made them exempt, so E from report 1
// comes before A from report 2; a summary with no exempt letter gives an empty text.
TEST_F(SummarySections, ExemptLettersAndSums)
{
    TDailyReportFields a = OneLetter(1, 4, 9899, 100, 0); // E exempt
    TDailyReportFields b = OneLetter(2, 0, 9899, 200, 0); // then A exempt
    const auto summary = SummaryOf(1, {a, b});
    EXPECT_EQ(ExemptLettersText(*summary), "E,A");
    EXPECT_EQ(ExemptLettersText(*Report(1, OneLetter(1, 0, 2300, 1, 0))), "");
    // SumOverLetters adds all seven values: 1 through 7 make 28, and -1 and 1 cancel to 0.
    EXPECT_EQ(SumOverLetters({1, 2, 3, 4, 5, 6, 7}), 28);
    EXPECT_EQ(SumOverLetters({-1, 0, 0, 0, 0, 0, 1}), 0);
}

// All seven letters use the exempt code, so the exempt line names A to G, and the net of 123456789
// on A prints as "1234567.89".
TEST_F(SummarySections, SevenExemptLettersSplitALongLine)
{
    TDailyReportFields f;
    f.No = 1;
    f.TaxRates = {9899, 9899, 9899, 9899, 9899, 9899, 9899};
    f.NetsArray = {123456789, 0, 0, 0, 0, 0, 0};
    const auto device = Device();
    const QStringList big = Section(*SummaryOf(1, {f}), *device, TSummarySectionMode::Sale);
    // "Sprzedaż zwolniona A,B,C,D,E,F,G 1234567.89" would be 43 characters.
    EXPECT_EQ(QString("Sprzedaż zwolniona A,B,C,D,E,F,G 1234567.89").size(), 43);
    // The joined line would not fit in 42 characters, so the label and the amount are printed on
    // two lines.
    EXPECT_EQ(big, QStringList({R("Sprzedaż zwolniona A,B,C,D,E,F,G", ""), R("", "1234567.89")}));

    f.NetsArray = {12345, 0, 0, 0, 0, 0, 0};
    const QStringList small = Section(*SummaryOf(1, {f}), *device, TSummarySectionMode::Sale);
    // With 123.45 the joined line is shorter than the width and stays on one line.
    EXPECT_EQ(small, QStringList({R("Sprzedaż zwolniona A,B,C,D,E,F,G", "123.45")}));

    // Exactly 42 characters still fits.
    f.NetsArray = {12345678, 0, 0, 0, 0, 0, 0};
    // At exactly the width, the expected text is one plain string with the label and amount
    // separated by one blank.
    EXPECT_EQ(Section(*SummaryOf(1, {f}), *device, TSummarySectionMode::Sale),
              QStringList({"Sprzedaż zwolniona A,B,C,D,E,F,G 123456.78"}));
}

// A taxed letter yields only its net and tax lines in Sale mode without totals: 1000 prints as
// 10.00 and 230 as 2.30.
TEST_F(SummarySections, NoExemptLetterNoExemptLine)
{
    const auto device = Device();
    const QStringList t =
        Section(*SummaryOf(1, {OneLetter(1, 0, 2300, 1000, 230)}), *device, TSummarySectionMode::Sale);
    EXPECT_EQ(t, QStringList({R("Sprzedaż netto w stawce A", "10.00"), R("Kwota PTU A", "2.30")}));
}

TEST_F(SummarySections, TaxedToTaxedChangeKeepsTheLetterLines)
{
    // B is taxed at 2300 in report 1 and at 800 in report 2, so the summary marks its code as
    // mixed but still sums it: nets 1000+500 = 15.00, tax 230+40 = 2.70.
    const auto summary = SummaryOf(1, {OneLetter(1, 1, 2300, 1000, 230), OneLetter(2, 1, 800, 500, 40)});
    EXPECT_EQ(summary->Data().TaxRates[1], MixedTaxRateCode);
    const auto device = Device();
    // Full mode on an ordinary device adds the tax total and the amount due: 15.00 + 2.70 = PLN
    // 17.70.
    EXPECT_EQ(Section(*summary, *device, TSummarySectionMode::Full),
              QStringList({R("Sprzedaż netto w stawce B", "15.00"), R("Kwota PTU B", "2.70"), R("SUMA PTU", "2.70"),
                           Sep, R("Należność:", "PLN 17.70"), Sep}));
}

TEST_F(SummarySections, LetterExemptForPartOfThePeriodWithCharges)
{
    // A at 23 % with a charge of 123.00 (tax 23.00), then exempt with sale
    // 7.00 and a charge of 5.00.
    const auto summary =
        SummaryOf(1, {OneLetter(1, 0, 2300, 1000, 230, 12300), OneLetter(2, 0, 9899, 700, 0, 500)});
    // The charges add to 12300+500 = 12800; the summary keeps the 23.00 tax from the taxed report
    // and the 5.00 exempt charge apart from the rest.
    const TDailyReportDataRecord& d = summary->Data();
    ASSERT_EQ(d.TaxRates[0], MixedTaxRateCode);
    ASSERT_EQ(d.ChargeArray[0], 12800);
    ASSERT_EQ(d.ChargeTaxArray[0], 2300);
    ASSERT_EQ(d.ChargeNetsFreeArray[0], 500);
    const auto device = Device(TTrybDzialania::TrybFiskalny, TOpcjeProducenta::OpcjeApteczne);
    // Gross sale is 10.00 + 7.00 + 2.30 = 19.30, and the taxed charge net is 128.00 - 23.00 - 5.00
    // = 100.00.
    EXPECT_EQ(Section(*summary, *device, TSummarySectionMode::Full),
              QStringList({
                  R("Sprzedaż netto w stawce A", "10.00"),
                  R("Sprzedaż zwolniona A", "7.00"),
                  R("Kwota PTU A", "2.30"),
                  Sep,
                  R("SUMA PTU", "2.30"),
                  R("Sprzedaż brutto", "19.30"),
                  Sep,
                  R("Opłata netto w stawce A", "100.00"),
                  R("Opłata zwolniona A", "5.00"),
                  R("Kwota PTU z opłaty w stawce A", "23.00"),
                  Sep,
                  R("SUMA PTU z opłat", "23.00"),
                  R("Opłaty razem", "PLN 128.00"),
                  Sep,
              }));
}

TEST_F(SummarySections, InvoiceChargesOfAMixedLetter)
{
    // Report a adds a taxed invoice of 20.00 net with 4.60 tax and an invoice charge of 2.46;
    // report b makes A exempt with an exempt invoice of 3.00 and an invoice charge of 1.00.
    TDailyReportFields a = OneLetter(1, 0, 2300, 1000, 230);
    a.IVNetsArray = {2000, 0, 0, 0, 0, 0, 0};
    a.IVTaxArray = {460, 0, 0, 0, 0, 0, 0};
    a.IVTax = 460;
    a.InvoiceSale = 2460;
    a.IVChargeArray = {246, 0, 0, 0, 0, 0, 0};
    a.IVCharge = 246;
    TDailyReportFields b = OneLetter(2, 0, 9899, 700, 0);
    b.IVNetsArray = {300, 0, 0, 0, 0, 0, 0};
    b.InvoiceSale = 300;
    b.IVChargeArray = {100, 0, 0, 0, 0, 0, 0};
    b.IVCharge = 100;
    const auto summary = SummaryOf(9, {a, b});
    const auto device = Device(TTrybDzialania::TrybFiskalny, TOpcjeProducenta::OpcjeApteczne);
    const QStringList t = Section(*summary, *device, TSummarySectionMode::Sale);
    // The invoice charge is split into 2.00 net and 0.46 tax; charges total 2.00 + 1.00 + 0.46 =
    // 3.46. Receipt charges were zero but still print as 0.00 lines.
    EXPECT_EQ(t, QStringList({
                     R("Sprzedaż netto w stawce A", "10.00"),
                     R("Sprzedaż zwolniona A", "7.00"),
                     R("Sprzedaż netto w stawce AFV", "20.00"),
                     R("Sprzedaż zwolniona AFV", "3.00"),
                     R("Kwota PTU A", "2.30"),
                     R("Kwota PTU AFV", "4.60"),
                     R("Opłata netto w stawce A", "0.00"),
                     R("Opłata zwolniona A", "0.00"),
                     R("Opłata netto w stawce AFV", "2.00"),
                     R("Opłata zwolniona AFV", "1.00"),
                     R("Kwota PTU z opłaty w stawce A", "0.00"),
                     R("Kwota PTU z opłaty w stawce AFV", "0.46"),
                     Sep,
                     R("SUMA PTU z opłat", "0.46"),
                     R("Opłaty razem", "PLN 3.46"),
                     Sep,
                 }));
}

TEST_F(SummarySections, ModesAndDevices)
{
    // One report with receipts of 10.00 + 2.30 and invoices of 20.00 + 4.60, plus a 50.00
    // non-taxable sale, in EUR.
    TDailyReportFields f = OneLetter(1, 0, 2300, 1000, 230);
    f.IVNetsArray = {2000, 0, 0, 0, 0, 0, 0};
    f.IVTaxArray = {460, 0, 0, 0, 0, 0, 0};
    f.IVTax = 460;
    f.InvoiceSale = 2460;
    f.NonTaxableSaleValue = 5000;
    f.CurrencyName = "EUR";
    const auto summary = SummaryOf(1, {f});
    const auto ordinary = Device();
    const auto pharmacy = Device(TTrybDzialania::TrybFiskalny, TOpcjeProducenta::OpcjeApteczne);
    const auto ticket = Device(TTrybDzialania::TrybFiskalny, TOpcjeProducenta::OpcjeBiletowe);
    // A ticket device that is also a pharmacy one: ticket totals in the
    // summary.
    const auto taxiPharmacy =
        Device(TTrybDzialania::TrybFiskalny, TOpcjeProducenta::OpcjeApteczne, TTypUrzadzenia::TypKasaTaxi);

    const QStringList sale = {R("Sprzedaż netto w stawce A", "10.00"), R("Sprzedaż netto w stawce AFV", "20.00"),
                              R("Kwota PTU A", "2.30"), R("Kwota PTU AFV", "4.60")};
    EXPECT_EQ(Section(*summary, *ordinary, TSummarySectionMode::Sale), sale);
    // Totals add the two tax amounts, 2.30 + 4.60 = 6.90, and the amount due is 10.00 + 2.30 +
    // 20.00 + 4.60 = EUR 36.90.
    EXPECT_EQ(Section(*summary, *ordinary, TSummarySectionMode::Sale, true),
              sale + QStringList({R("SUMA PTU", "6.90"), Sep, R("Należność:", "EUR 36.90"), Sep}));
    // On an ordinary device, Full mode gives the same lines as Sale mode with totals.
    EXPECT_EQ(Section(*summary, *ordinary, TSummarySectionMode::Full),
              Section(*summary, *ordinary, TSummarySectionMode::Sale, true));
    // A ticket device puts a separator before the totals and adds the gross sale and the
    // non-taxable sale.
    EXPECT_EQ(Section(*summary, *ticket, TSummarySectionMode::Full),
              sale + QStringList({Sep, R("SUMA PTU", "6.90"), R("Sprzedaż brutto", "36.90"),
                                  R("Sprzedaż niepodlegająca PTU", "50.00"), Sep}));
    EXPECT_EQ(Section(*summary, *taxiPharmacy, TSummarySectionMode::Sale, true).mid(4, 5),
              QStringList({Sep, R("SUMA PTU", "6.90"), R("Sprzedaż brutto", "36.90"),
                           R("Sprzedaż niepodlegająca PTU", "50.00"), Sep}));
    // A pharmacy device shows the gross sale but no non-taxable line.
    EXPECT_EQ(Section(*summary, *pharmacy, TSummarySectionMode::Full).mid(4, 4),
              QStringList({Sep, R("SUMA PTU", "6.90"), R("Sprzedaż brutto", "36.90"), Sep}));

    // Tax mode names both letters, receipt and invoice, in one line when invoices exist; with
    // receipts only it names A alone.
    EXPECT_EQ(Section(*summary, *ordinary, TSummarySectionMode::Tax),
              QStringList({R("SUMA PTU", "6.90"), R("Kwota PTU A + PTU AFV", "6.90")}));
    const auto receiptsOnly = SummaryOf(1, {OneLetter(1, 0, 2300, 1000, 230)});
    EXPECT_EQ(Section(*receiptsOnly, *ordinary, TSummarySectionMode::Tax),
              QStringList({R("SUMA PTU", "2.30"), R("Kwota PTU A", "2.30")}));

    // AmountDue mode labels the total "Należność:" on an ordinary device and "Sprzedaż brutto" on
    // pharmacy and ticket devices, with the currency in each case.
    EXPECT_EQ(Section(*summary, *ordinary, TSummarySectionMode::AmountDue), QStringList({R("Należność:", "EUR 36.90")}));
    EXPECT_EQ(Section(*summary, *pharmacy, TSummarySectionMode::AmountDue),
              QStringList({R("Sprzedaż brutto", "EUR 36.90")}));
    EXPECT_EQ(Section(*summary, *ticket, TSummarySectionMode::AmountDue),
              QStringList({R("Sprzedaż brutto", "EUR 36.90")}));
}

TEST_F(SummarySections, PeriodEventsSumOverCurrencies)
{
    // The EUR report copies these counts, so each event line shows twice the PLN value: faults 2,
    // programming 4 and 6, changes 8, receipts 10, non-fiscal 12.
    TDailyReportFields pln = OneLetter(1, 0, 2300, 1000, 230);
    pln.FaultsCount = 1;
    pln.LocalProgrammingCount = 2;
    pln.OnlineProgrammingCount = 3;
    pln.PLUDBChangesCount = 4;
    pln.ReceiptCount = 5;
    pln.IVCount = 0;
    pln.AbortedReceiptCount = 2;
    pln.CancelledReceiptSale = 1234;
    pln.NonFiscalPrintoutsCount = 6;
    pln.FullFareTicketCount = 1;
    pln.SubsidyTicketsCount = 2;
    pln.ReducedFareTicketsCount = 40;
    TDailyReportFields eur = pln;
    eur.No = 2;
    eur.CurrencyName = "EUR";
    eur.AbortedReceiptCount = 1;
    eur.CancelledReceiptSale = 123456789;
    eur.IVCount = 3;
    eur.CancelledIVCount = 1;
    eur.CancelledInvoiceSale = 99;
    TSummaries summaries;
    AddToSummaries(summaries, *Report(1, pln, 1), false);
    // The EUR report makes a second summary, as the size check asserts, so cancelled documents are
    // listed per currency.
    AddToSummaries(summaries, *Report(1, eur, 2), true);
    ASSERT_EQ(summaries.size(), 2u);

    const auto ticket = Device(TTrybDzialania::TrybFiskalny, TOpcjeProducenta::OpcjeBiletowe);
    TPrintoutLines lines;
    AddPeriodEventsSection(lines, 42, summaries, *ticket);
    // Cancelled receipts stay per currency: (2) PLN 12.34 and (1) EUR 1234567.89. Cancelled
    // invoices appear only for EUR. Tickets sum to 2 + 80 + 4 = 86.
    EXPECT_EQ(Texts(lines), QStringList({
                                C("ZDARZENIA"),
                                R("SYTUACJE AWARYJNE", "2"),
                                R("PROGRAMOWANIE", ""),
                                R(" L - wykonane przez użytkownika lub", ""),
                                R("     serwis", "4"),
                                R(" O - online zgodnie z protokołem", ""),
                                R("     komunikacyjnym", "6"),
                                R("ZMIANY W BAZIE", "8"),
                                R("PARAGONY", "10"),
                                R("FAKTURY", "3"),
                                R("PARAGONY ANULOWANE", "(2)        PLN 12.34"),
                                R("PARAGONY ANULOWANE", "(1)   EUR 1234567.89"),
                                R("FAKTURY ANULOWANE", "(1)         EUR 0.99"),
                                R("DOKUMENTY NIEFISKALNE", "12"),
                                R("BILETY", "86"),
                                R("  NORMALNE", "2"),
                                R("  ULGOWE Z DOPŁATAMI", "80"),
                                R("  ULGOWE BEZ DOPŁAT", "4"),
                                Sep,
                            }));

    // Without tickets, invoices or cancelled documents.
    const auto ordinary = Device();
    // A single report on an ordinary device gives 11 lines, with the non-fiscal count at index 9.
    TSummaries one;
    AddToSummaries(one, *Report(1, OneLetter(1, 0, 2300, 1, 0), 1), false);
    lines.clear();
    AddPeriodEventsSection(lines, 42, one, *ordinary);
    EXPECT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[9].Text, R("DOKUMENTY NIEFISKALNE", "0"));
}

TEST_F(SummarySections, LongCancelledAmountStaysWhole)
{
    // Two identical reports, each at the largest 16-bit count and the largest 32-bit sale, add to
    // a count of 131070 and 8589934590 hundredths, which the sum must hold without wrapping.
    TDailyReportFields f = OneLetter(1, 0, 2300, 1, 0);
    f.AbortedReceiptCount = 65535;
    f.CancelledReceiptSale = 4294967295u;
    f.CurrencyName = "XYZ";
    TSummaries s;
    AddToSummaries(s, *Report(1, f, 1), false);
    AddToSummaries(s, *Report(1, f, 2), false);
    TPrintoutLines lines;
    AddPeriodEventsSection(lines, 42, s, *Device());
    // "XYZ 85899345.90" is 15 characters: one blank in front; the line is
    // then longer than the width and kept whole.
    EXPECT_TRUE(Texts(lines).contains("PARAGONY ANULOWANE (131070)  XYZ 85899345.90")) << Texts(lines).join('\n').toStdString();
}

} // namespace
