/*
 * Checks TDailyReport over four binary layouts of a daily fiscal report, IDs 1, 8, 9 and 10, each
 * built by DailyReport from a TDailyReportFields set. The tests cover how the layout is told from
 * the data length and how each layout is widened into the common TDailyReportDataRecord. They also
 * cover the exempt and charge tax values derived from it, the Polish text ToString produces,
 * summing reports into a running summary with its overflow and date rules, and creation through
 * GetFMObject with later rewrites. Full() fills every field with a distinct value, so a field read
 * from the wrong place shows.
 */
#include "support/FMRecordBuilder.h"
#include "common/Format.h"
#include "device_model/records/DailyReportRecords.h"

#include <gtest/gtest.h>

using namespace FMRecordBuilder;

namespace {

// The largest 32-bit unsigned value; where it comes back as 4294967295 and not -1, amounts were
// widened without sign.
constexpr uint32_t Max32 = 0xFFFFFFFFu;

// Seven values, one per tax letter A to G, starting at first and growing by step; Seq(101, 1)
// gives 101 to 107.
std::array<uint32_t, 7> Seq(uint32_t first, uint32_t step)
{
    std::array<uint32_t, 7> a{};
    for (int i = 0; i < 7; ++i)
        a[static_cast<size_t>(i)] = first + step * static_cast<uint32_t>(i);
    return a;
}

// Every field of every layout set to a distinct value; amounts at the 32-bit
// limit in letter A, excise counters at the 64-bit limits.
TDailyReportFields Full()
{
    TDailyReportFields f;
    f.Date = FMDate(2024, 5, 17, 23, 59, 1);
    f.No = 65535;
    f.ReceiptSaleArray = Seq(101, 1);
    // Only letter A is pushed to the limit, so B to G still read 102 to 107.
    f.ReceiptSaleArray[0] = Max32;
    f.CancelledReceiptSale = 201;
    f.ReceiptSale = Max32;
    f.TaxArray = Seq(301, 1);
    f.Tax = 399;
    f.NetsArray = Seq(401, 1);
    f.Netto = 499;
    f.ReceiptCount = 65535;
    f.PrintoutCount = 2;
    f.AbortedReceiptCount = 3;
    f.Attr = 255;
    f.ItemsCount = 5;
    f.InvoiceSaleArray = Seq(501, 1);
    f.CancelledInvoiceSale = 601;
    f.InvoiceSale = Max32;
    f.IVTaxArray = Seq(701, 1);
    f.IVTax = 799;
    f.IVNetsArray = Seq(801, 1);
    f.IVNetto = 899;
    f.IVCount = 6;
    f.CancelledIVCount = 7;
    // Gross charges per letter are picked so that the tax at each letter's rate comes out whole:
    // 12300 at 23 % holds 2300, 10800 at 8 % holds 800 and 10500 at 5 % holds 500. The 999 sits in
    // the exempt letter E.
    f.ChargeArray = {12300, 10800, 10500, 100, 999, 5, 0};
    f.Charge = Max32;
    // Invoice charges: 24600 at 23 % holds 4600; 1000 sits in the exempt letter E.
    f.IVChargeArray = {24600, 0, 0, 0, 1000, 0, 0};
    f.IVCharge = Max32;
    f.PricingCount = 8;
    f.AbortedPricingCount = 9;
    f.LastReceiptNo = Max32;
    f.LastPrintoutNo = 11;
    f.LastInvoiceNo = 12;
    // Rates are in hundredths of a percent, so 2300 prints as 23.00%; 9899 prints as exempt
    // ("Zwolniona") and 9999 as unused ("Nieużywana").
    f.TaxRates = {2300, 800, 500, 0, 9899, 9999, 9999};
    f.PLUDBChangesCount = 13;
    f.CurrencyName = "PLN";
    f.CurrencyAttrs = 14;
    f.FirstSaleDateTime = FMDate2(2024, 5, 17, 8, 0, 1, 5);
    f.LastSaleDateTime = FMDate2(2024, 5, 17, 22, 10, 11, 999);
    // The signed extremes show that 64-bit excise counters keep their sign through reading and
    // printing.
    f.TotalExcise = {INT64_MAX, INT64_MIN, -1, 12345};
    f.LocalProgrammingCount = 15;
    f.OnlineProgrammingCount = 16;
    f.FaultsCount = 17;
    f.FullFareTicketCount = 18;
    f.SubsidyTicketsCount = 19;
    f.ReducedFareTicketsCount = 20;
    f.AbroadTicketsCount = 21;
    f.NonFiscalPrintoutsCount = 22;
    f.NonTaxableSaleValue = Max32;
    // Signature bytes 0 to 255 in order, which SignHex spells as hex.
    for (int i = 0; i < 256; ++i)
        f.Sign[i] = char(i);
    return f;
}

// The 512 upper-case hex digits "00" to "FF" that ToString prints for the signature Full() sets.
QString SignHex()
{
    QString s;
    for (int i = 0; i < 256; ++i)
        s += QString::asprintf("%02X", i);
    return s;
}

class DailyReportTest : public ::testing::Test {
protected:
    // Amounts print with the global decimal separator; resetting it before each test keeps the
    // comma set by one test from reaching the next.
    void SetUp() override { SetDecimalSeparator(QLatin1Char('.')); }
};

TEST_F(DailyReportTest, IdFollowsDataLength)
{
    // Data length per layout: ID 1 takes 584 bytes, 8 takes 572, 9 takes 616 and 10 takes 500.
    const std::pair<int, int> layouts[] = {{1, 584}, {8, 572}, {9, 616}, {10, 500}};
    for (const auto& [id, size] : layouts) {
        const QByteArray data = DailyReport(id, Full());
        ASSERT_EQ(data.size(), size);
        // Create gets the ID from the length alone; the index is passed through and the bytes are
        // kept as given.
        auto r = TDailyReport::Create(3, data);
        EXPECT_EQ(r->Id(), id);
        EXPECT_EQ(r->Index(), 3);
        EXPECT_EQ(r->BinaryData(), data);
    }
    try {
        // 583 bytes fit no layout, so the error lists all four sizes.
        TDailyReport::Create(1, QByteArray(583, '\0'));
        FAIL();
    } catch (const EInvalidBinaryDataSize& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Nieprawidłowy rozmiar danych dla obiektu TDailyReport. Wymagana "
                                                 "ilość bajtów to 584, 572, 616 albo 500, wstawiana ilość bajtów: 583."));
    }
}

// The normalised record of each layout: 32-bit amounts widen without sign,
// 64-bit excise counters keep their sign, absent groups stay cleared.
TEST_F(DailyReportTest, FourLayoutsNormalise)
{
    for (int id : {1, 8, 9, 10}) {
        SCOPED_TRACE(id);
        auto r = TDailyReport::Create(1, DailyReport(id, Full()));
        const TDailyReportDataRecord d = r->Data();
        // Groups each layout carries: invoice totals in all but 10, receipt charges in all but 8,
        // excise counters only in 8 and 10, and ticket counts only in 1 and 9. Fields of an absent
        // group read as 0.
        const bool invoices = id != 10, charge = id != 8, excise = id == 8 || id == 10, tickets = id == 1 || id == 9;
        EXPECT_EQ(d.No, 65535);
        EXPECT_EQ(d.ReceiptSaleArray[0], 4294967295LL);
        EXPECT_EQ(d.ReceiptSaleArray[6], 107);
        EXPECT_EQ(d.ReceiptSale, 4294967295LL);
        EXPECT_EQ(d.Netto, 499);
        EXPECT_EQ(d.ReceiptCount, 65535);
        EXPECT_EQ(d.Attr, 255);
        EXPECT_EQ(d.InvoiceSale, invoices ? 4294967295LL : 0);
        EXPECT_EQ(d.IVNetsArray[3], invoices ? 804 : 0);
        EXPECT_EQ(d.CancelledIVCount, invoices ? 7 : 0);
        EXPECT_EQ(d.Charge, charge ? 4294967295LL : 0);
        EXPECT_EQ(d.ChargeArray[0], charge ? 12300 : 0);
        // Invoice charges exist only in layout 9.
        EXPECT_EQ(d.IVCharge, id == 9 ? 4294967295LL : 0);
        EXPECT_EQ(d.IVChargeArray[0], id == 9 ? 24600 : 0);
        EXPECT_EQ(d.PricingCount, charge ? 8 : 0);
        EXPECT_EQ(d.AbortedPricingCount, charge ? 9 : 0);
        EXPECT_EQ(d.LastReceiptNo, 4294967295LL);
        EXPECT_EQ(d.LastPrintoutNo, 11);
        EXPECT_EQ(d.LastInvoiceNo, invoices ? 12 : 0);
        EXPECT_EQ(d.TaxRates, (FMArray<uint16_t>{2300, 800, 500, 0, 9899, 9999, 9999}));
        EXPECT_EQ(d.PLUDBChangesCount, 13);
        EXPECT_EQ(QByteArray(d.CurrencyName, 3), "PLN");
        EXPECT_EQ(d.CurrencyAttrs, 14);
        EXPECT_EQ(d.FirstSaleDateTime.MSecond, 5);
        EXPECT_EQ(d.LastSaleDateTime.MSecond, 999);
        EXPECT_EQ(d.TotalExcise[0], excise ? INT64_MAX : 0);
        EXPECT_EQ(d.TotalExcise[1], excise ? INT64_MIN : 0);
        EXPECT_EQ(d.TotalExcise[2], excise ? -1 : 0);
        EXPECT_EQ(d.FaultsCount, 17);
        EXPECT_EQ(d.FullFareTicketCount, tickets ? 18 : 0);
        EXPECT_EQ(d.SubsidyTicketsCount, tickets ? 19 : 0);
        EXPECT_EQ(d.ReducedFareTicketsCount, tickets ? 20 : 0);
        EXPECT_EQ(d.AbroadTicketsCount, tickets ? 21 : 0);
        EXPECT_EQ(d.NonFiscalPrintoutsCount, 22);
        EXPECT_EQ(d.NonTaxableSaleValue, 4294967295LL);
        EXPECT_EQ(d.Sign[0], 0);
        EXPECT_EQ(d.Sign[255], 255);
        EXPECT_EQ(r->Sign()[17], 17);
        EXPECT_EQ(r->ContainsInvoiceTotals(), invoices);
        EXPECT_EQ(r->InvoiceSaleOccured(), invoices);
        // The total sale adds receipt and invoice sale in 64 bits: twice 4294967295 where invoices
        // exist, beyond any 32-bit value.
        EXPECT_EQ(r->TotalSale(), invoices ? 2 * 4294967295LL : 4294967295LL);
    }
}

TEST_F(DailyReportTest, ExemptLettersAndChargeTaxes)
{
    // Layout 9 carries both charge groups; with the rates Full() sets, E (9899) is the only exempt
    // letter.
    auto r = TDailyReport::Create(1, DailyReport(9, Full()));
    const TDailyReportDataRecord d = r->Data();
    // E (index 4) is exempt: its nets go to the free arrays, once in the list.
    EXPECT_EQ(d.NetsFreeArray, (FMArray<int64_t>{0, 0, 0, 0, 405, 0, 0}));
    EXPECT_EQ(d.IVNetsFreeArray, (FMArray<int64_t>{0, 0, 0, 0, 805, 0, 0}));
    EXPECT_EQ(d.FreeTaxRates, TFreeTaxRates{'E'});
    // 12300 at 23 % holds 2300; 10800 at 8 % 800; 10500 at 5 % 500; rate 0: 0.
    EXPECT_EQ(d.ChargeTaxArray, (FMArray<int64_t>{2300, 800, 500, 0, 0, 0, 0}));
    // The exempt letter's gross charge, 999, goes to the free nets and adds no tax.
    EXPECT_EQ(d.ChargeNetsFreeArray, (FMArray<int64_t>{0, 0, 0, 0, 999, 0, 0}));
    // 24600 at 23 %: 24600 * 2300 / 12300 = 4600.
    EXPECT_EQ(d.IVChargeTaxArray, (FMArray<int64_t>{4600, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(d.IVChargeNetsFreeArray, (FMArray<int64_t>{0, 0, 0, 0, 1000, 0, 0}));
    // The net charge is gross minus tax: 12300 - 2300 = 10000, and for invoices 24600 - 4600 =
    // 20000.
    EXPECT_EQ(r->ChargeNet('A'), 10000);
    EXPECT_EQ(r->ChargeTax('A'), 2300);
    EXPECT_EQ(r->IVChargeNet('A'), 20000);
    // A letter outside A to G yields 0.
    EXPECT_EQ(r->IVChargeTax('Z'), 0);
    // Receipt charge taxes 2300 + 800 + 500 plus the invoice charge tax 4600.
    EXPECT_EQ(r->TotalChargeTax(), 2300 + 800 + 500 + 4600);
    EXPECT_EQ(r->TotalCharge(), 2 * 4294967295LL); // no 32-bit wrap
    r->SetTaxRate('A', 800);
    EXPECT_EQ(r->TaxRate('A'), 800);
    EXPECT_EQ(r->ChargeTax('A'), 911); // computed afresh: 12300 * 800 / 10800

    // ID 8 computes no charge taxes and has no charges.
    auto r8 = TDailyReport::Create(1, DailyReport(8, Full()));
    // Layout 8 has no receipt charges, so both derived charge arrays stay cleared.
    EXPECT_EQ(r8->Data().ChargeTaxArray, FMArray<int64_t>{});
    EXPECT_EQ(r8->Data().ChargeNetsFreeArray, FMArray<int64_t>{});
    EXPECT_EQ(r8->TotalCharge(), 0);
    // Exempt nets are still split out in layout 8.
    EXPECT_EQ(r8->Data().NetsFreeArray[4], 405);

    // ID 10: no invoices, so no invoice sale.
    auto r10 = TDailyReport::Create(1, DailyReport(10, Full()));
    EXPECT_FALSE(r10->InvoiceSaleOccured());
    // Layout 10 has receipt charges, so their tax is derived; it has no invoices, so the invoice
    // charge tax stays cleared.
    EXPECT_EQ(r10->Data().ChargeTaxArray[0], 2300);
    EXPECT_EQ(r10->Data().IVChargeTaxArray, FMArray<int64_t>{});
}

TEST_F(DailyReportTest, FullTextOfLayout9)
{
    auto r = TDailyReport::Create(1, DailyReport(9, Full()));
    // Each line is indented by two spaces and ends in CRLF. Amounts in hundredths print with two
    // decimals, right-aligned to ten characters unless wider, as 42949672.95 is, and rates print
    // to five characters before the percent sign. Sale times add milliseconds after a comma. The
    // line for ReducedFareTicketsCount (20) comes before the one for SubsidyTicketsCount (19).
    const QString expected = QString::fromUtf8(
        "  Data i czas zakończenia raportu fiskalnego dobowego: 2024-05-17 23:59:01\r\n"
        "  Numer: 65535\r\n"
        "  Sprzedaży brutto w stawce A: 42949672.95\r\n"
        "  Sprzedaży brutto w stawce B:       1.02\r\n"
        "  Sprzedaży brutto w stawce C:       1.03\r\n"
        "  Sprzedaży brutto w stawce D:       1.04\r\n"
        "  Sprzedaży brutto w stawce E:       1.05\r\n"
        "  Sprzedaży brutto w stawce F:       1.06\r\n"
        "  Sprzedaży brutto w stawce G:       1.07\r\n"
        "  Wartość paragonów anulowanych:       2.01\r\n"
        "  Sumaryczna sprzedaż brutto: 42949672.95\r\n"
        "  Wartość podatku w stawce A:       3.01\r\n"
        "  Wartość podatku w stawce B:       3.02\r\n"
        "  Wartość podatku w stawce C:       3.03\r\n"
        "  Wartość podatku w stawce D:       3.04\r\n"
        "  Wartość podatku w stawce E:       3.05\r\n"
        "  Wartość podatku w stawce F:       3.06\r\n"
        "  Wartość podatku w stawce G:       3.07\r\n"
        "  Sumaryczna wartość podatku:       3.99\r\n"
        "  Sprzedaż netto w stawce A:       4.01\r\n"
        "  Sprzedaż netto w stawce B:       4.02\r\n"
        "  Sprzedaż netto w stawce C:       4.03\r\n"
        "  Sprzedaż netto w stawce D:       4.04\r\n"
        "  Sprzedaż netto w stawce E:       4.05\r\n"
        "  Sprzedaż netto w stawce F:       4.06\r\n"
        "  Sprzedaż netto w stawce G:       4.07\r\n"
        "  Sumaryczna wartość netto:       4.99\r\n"
        "  Ilość paragonów (od ostatniego raportu): 65535\r\n"
        "  Ilość wydruków (od ostatniego raportu): 2\r\n"
        "  Ilość paragonów anulowanych: 3\r\n"
        "  Atrybuty (do użytku wewnętrznego): 255\r\n"
        "  Ilość pozycji (linii na raporcie): 5\r\n"
        "  Sprzedaży brutto dla faktur w stawce A:       5.01\r\n"
        "  Sprzedaży brutto dla faktur w stawce B:       5.02\r\n"
        "  Sprzedaży brutto dla faktur w stawce C:       5.03\r\n"
        "  Sprzedaży brutto dla faktur w stawce D:       5.04\r\n"
        "  Sprzedaży brutto dla faktur w stawce E:       5.05\r\n"
        "  Sprzedaży brutto dla faktur w stawce F:       5.06\r\n"
        "  Sprzedaży brutto dla faktur w stawce G:       5.07\r\n"
        "  Wartość faktur anulowanych:       6.01\r\n"
        "  Sumaryczna sprzedaż brutto dla faktur: 42949672.95\r\n"
        "  Wartość podatku dla faktur w stawce A:       7.01\r\n"
        "  Wartość podatku dla faktur w stawce B:       7.02\r\n"
        "  Wartość podatku dla faktur w stawce C:       7.03\r\n"
        "  Wartość podatku dla faktur w stawce D:       7.04\r\n"
        "  Wartość podatku dla faktur w stawce E:       7.05\r\n"
        "  Wartość podatku dla faktur w stawce F:       7.06\r\n"
        "  Wartość podatku dla faktur w stawce G:       7.07\r\n"
        "  Sumaryczna wartość podatku dla faktur:       7.99\r\n"
        "  Sprzedaż netto dla faktur w stawce A:       8.01\r\n"
        "  Sprzedaż netto dla faktur w stawce B:       8.02\r\n"
        "  Sprzedaż netto dla faktur w stawce C:       8.03\r\n"
        "  Sprzedaż netto dla faktur w stawce D:       8.04\r\n"
        "  Sprzedaż netto dla faktur w stawce E:       8.05\r\n"
        "  Sprzedaż netto dla faktur w stawce F:       8.06\r\n"
        "  Sprzedaż netto dla faktur w stawce G:       8.07\r\n"
        "  Sumaryczna wartość netto dla faktur:       8.99\r\n"
        "  Ilość faktur (od ostatniego raportu): 6\r\n"
        "  Ilość faktur anulowanych (od ostatniego raportu): 7\r\n"
        "  Opłata brutto w stawce A (paragony):     123.00\r\n"
        "  Opłata brutto w stawce B (paragony):     108.00\r\n"
        "  Opłata brutto w stawce C (paragony):     105.00\r\n"
        "  Opłata brutto w stawce D (paragony):       1.00\r\n"
        "  Opłata brutto w stawce E (paragony):       9.99\r\n"
        "  Opłata brutto w stawce F (paragony):       0.05\r\n"
        "  Opłata brutto w stawce G (paragony):       0.00\r\n"
        "  Sumaryczna opłata (paragony): 42949672.95\r\n"
        "  Opłata brutto w stawce A (faktury):     246.00\r\n"
        "  Opłata brutto w stawce B (faktury):       0.00\r\n"
        "  Opłata brutto w stawce C (faktury):       0.00\r\n"
        "  Opłata brutto w stawce D (faktury):       0.00\r\n"
        "  Opłata brutto w stawce E (faktury):      10.00\r\n"
        "  Opłata brutto w stawce F (faktury):       0.00\r\n"
        "  Opłata brutto w stawce G (faktury):       0.00\r\n"
        "  Sumaryczna opłata (faktury): 42949672.95\r\n"
        "  Liczba wycen: 8\r\n"
        "  Liczba anulowanych wycen: 9\r\n"
        "  Numer ostatniego paragonu: 4294967295\r\n"
        "  Numer ostatniego wydruku: 11\r\n"
        "  Numer ostatniej faktury: 12\r\n"
        "  Wartość stawki podatkowej A: 23.00%\r\n"
        "  Wartość stawki podatkowej B:  8.00%\r\n"
        "  Wartość stawki podatkowej C:  5.00%\r\n"
        "  Wartość stawki podatkowej D:  0.00%\r\n"
        "  Wartość stawki podatkowej E: Zwolniona\r\n"
        "  Wartość stawki podatkowej F: Nieużywana\r\n"
        "  Wartość stawki podatkowej G: Nieużywana\r\n"
        "  Ilość zmian w bazie towarów: 13\r\n"
        "  Nazwa waluty: PLN\r\n"
        "  Opcje waluty: 14\r\n"
        "  Data i czas pierwszej sprzedaży: 2024-05-17 08:00:01,005\r\n"
        "  Data i czas ostatniej sprzedaży: 2024-05-17 22:10:11,999\r\n"
        "  Ilość programowań lokalnych: 15\r\n"
        "  Ilość programowań ONLINE: 16\r\n"
        "  Ilość sytuacji awaryjnych: 17\r\n"
        "  Ilość biletów normalnych: 18\r\n"
        "  Ilość biletów ulgowych z dopłatami: 20\r\n"
        "  Ilość biletów ulgowych bez dopłat: 19\r\n"
        "  Ilość biletów zagranicznych: 21\r\n"
        "  Ilość wydruków niefiskalnych: 22\r\n"
        "  Sprzedaż niepodlegająca PTU: 42949672.95\r\n"
        "  Podpis cyfrowy: ");
    // The text ends with the signature as hex and a final CRLF.
    EXPECT_EQ(r->ToString(), expected + SignHex() + "\r\n");
}

// Which groups of lines each layout prints.
TEST_F(DailyReportTest, LinesPerLayout)
{
    struct TCase {
        int id;
        // Each flag says whether a group of lines appears: receiptCharge is the split into receipt
        // and invoice charges, and charge is the single unsplit charge group.
        bool invoices, charge, receiptCharge, pricing, lastInvoice, excise, tickets;
    };
    // Layout 9 prints its charges split with "(paragony)" and "(faktury)", so its unsplit charge
    // lines are absent; layout 8 prints no charges at all.
    const TCase cases[] = {{1, true, true, false, true, true, false, true},
                           {8, true, false, false, false, true, true, false},
                           {9, true, false, true, true, true, false, true},
                           {10, false, true, false, true, false, true, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.id);
        const QString s = TDailyReport::Create(1, DailyReport(c.id, Full()))->ToString();
        EXPECT_EQ(s.contains(QString::fromUtf8("  Sprzedaży brutto dla faktur w stawce G:")), c.invoices);
        EXPECT_EQ(s.contains(QString::fromUtf8("  Sumaryczna opłata: 42949672.95\r\n")), c.charge);
        EXPECT_EQ(s.contains(QString::fromUtf8("  Opłata brutto w stawce A:     123.00\r\n")), c.charge);
        EXPECT_EQ(s.contains(QString::fromUtf8("(paragony)")), c.receiptCharge);
        EXPECT_EQ(s.contains(QString::fromUtf8("  Liczba wycen: 8\r\n")), c.pricing);
        EXPECT_EQ(s.contains(QString::fromUtf8("  Numer ostatniej faktury: 12\r\n")), c.lastInvoice);
        EXPECT_EQ(s.contains(QString::fromUtf8("  Ilość biletów normalnych: 18\r\n")), c.tickets);
        if (c.excise)
            EXPECT_TRUE(s.contains(QString::fromUtf8("  Sprzedaż akcyzowa (licznik 1): 92233720368547758.07\r\n"
                                                     "  Sprzedaż akcyzowa (licznik 2): -92233720368547758.08\r\n"
                                                     "  Sprzedaż akcyzowa (licznik 3):      -0.01\r\n"
                                                     "  Sprzedaż akcyzowa (licznik 4):     123.45\r\n"
                                                     "  Ilość programowań lokalnych: 15\r\n")));
        else
            EXPECT_FALSE(s.contains(QString::fromUtf8("akcyzowa")));
        EXPECT_TRUE(s.endsWith(SignHex() + "\r\n"));
    }
}

TEST_F(DailyReportTest, EmptyDatesAndDecimalSeparator)
{
    TDailyReportFields f;
    // All-zero date bytes: the report date prints as 2000-01-01 00:00:00, while empty sale times
    // print as "-".
    f.Date = QByteArray(8, '\0');
    f.FirstSaleDateTime = QByteArray(8, '\0');
    f.LastSaleDateTime = QByteArray(8, '\0');
    f.ReceiptSale = 12345;
    // With a comma separator, 12345 hundredths print as "123,45" and rates as "8,00%"; B's 8 %
    // comes from the fields' default rates.
    SetDecimalSeparator(QLatin1Char(','));
    const QString s = TDailyReport::Create(1, DailyReport(10, f))->ToString();
    EXPECT_TRUE(s.startsWith(QString::fromUtf8("  Data i czas zakończenia raportu fiskalnego dobowego: 2000-01-01 00:00:00\r\n")));
    EXPECT_TRUE(s.contains(QString::fromUtf8("  Data i czas pierwszej sprzedaży: -\r\n  Data i czas ostatniej sprzedaży: -\r\n")));
    EXPECT_TRUE(s.contains(QString::fromUtf8("  Sumaryczna sprzedaż brutto:     123,45\r\n")));
    EXPECT_TRUE(s.contains(QString::fromUtf8("  Wartość stawki podatkowej B:  8,00%\r\n")));
}

TEST_F(DailyReportTest, SumOfReports)
{
    TDailyReportFields a;
    a.No = 57;
    a.ReceiptSale = Max32;
    a.ReceiptSaleArray[0] = 100;
    a.ReceiptCount = 65535;
    // Rates differ per letter between the two reports to drive the merge rule checked below.
    a.TaxRates = {800, 9999, 2300, 9999, 9899, 500, 9999};
    a.IVCharge = Max32;
    a.CurrencyName = "PL";
    TDailyReportFields b = a;
    b.No = 58;
    b.Date = FMDate(2024, 5, 18, 23, 0, 0);
    b.ReceiptSaleArray[0] = 50;
    b.TaxRates = {2300, 800, 9999, 9999, 9899, 500, 9899};
    b.CurrencyName = "EUR";

    auto sum = TDailyReport::Create(1, DailyReport(9, a));
    auto other = TDailyReport::Create(2, DailyReport(9, b));
    // Sum(nullptr) starts the summary from the report's own data: first and last number are both
    // its own, 57.
    sum->Sum(nullptr);
    EXPECT_EQ(sum->SummaryFirstNo(), 57);
    EXPECT_EQ(sum->SummaryLastNo(), 57);
    EXPECT_EQ(sum->CurrencyName(), "PL");
    // Adding report 58 moves the last number and last date forward; CurrencyName now gives the
    // latest source's name while the record's own currency bytes stay.
    sum->Sum(other.get());
    EXPECT_EQ(sum->SummaryFirstNo(), 57);
    EXPECT_EQ(sum->SummaryLastNo(), 58);
    EXPECT_EQ(sum->SummaryFirstDate().Day, 17);
    EXPECT_EQ(sum->SummaryLastDate().Day, 18);
    EXPECT_EQ(sum->CurrencyName(), "EUR");
    EXPECT_EQ(QByteArray(sum->Data().CurrencyName, 2), "PL"); // own bytes stay
    const TDailyReportDataRecord d = sum->Data();
    // Amounts add in 64 bits, so twice 4294967295 does not wrap.
    EXPECT_EQ(d.ReceiptSale, 2 * 4294967295LL);
    EXPECT_EQ(d.ReceiptSaleArray[0], 150);
    EXPECT_EQ(d.ReceiptCount, 2 * 65535);
    EXPECT_EQ(d.IVCharge, 2 * 4294967295LL);
    EXPECT_EQ(d.No, 57); // not summed
    // A: 800 vs 2300 -> changed; B: unused takes 800; C: source unused keeps
    // 2300; E, F: equal; G: unused takes exempt.
    EXPECT_EQ(d.TaxRates, (FMArray<uint16_t>{0xFFFF, 800, 2300, 9999, 9899, 500, 9899}));
    // Both E and G end at 9899, so both count as exempt.
    EXPECT_EQ(d.FreeTaxRates, (TFreeTaxRates{'E', 'G'}));

}

// Excise counters are 64-bit on the device: a sum that leaves the range is
// refused and leaves the summary as it was.
TEST_F(DailyReportTest, SumOverflowIsRefused)
{
    // Only layouts 8 and 10 carry excise counters.
    for (int id : {8, 10}) {
        SCOPED_TRACE(id);
        TDailyReportFields a;
        a.No = 1;
        a.ReceiptSale = 5;
        // The first sum lands exactly on INT64_MAX and INT64_MIN, which is allowed; a second
        // addition would pass them.
        a.TotalExcise = {INT64_MAX - 1, INT64_MIN + 1, 0, 0};
        TDailyReportFields b = a;
        b.No = 2;
        b.TotalExcise = {1, -1, 0, 0};
        auto sum = TDailyReport::Create(1, DailyReport(id, a));
        auto other = TDailyReport::Create(2, DailyReport(id, b));
        sum->Sum(nullptr);
        sum->Sum(other.get());
        EXPECT_EQ(sum->Data().TotalExcise[0], INT64_MAX);
        EXPECT_EQ(sum->Data().TotalExcise[1], INT64_MIN);
        EXPECT_EQ(sum->Data().ReceiptSale, 10);
        try {
            // The second addition of the same report leaves the range and throws
            // EDailyReportSumOverflow naming the source's number.
            sum->Sum(other.get());
            FAIL();
        } catch (const EDailyReportSumOverflow& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8("Suma raportów dobowych przekracza zakres liczb (raport numer 2)."));
        }
        // Nothing of the refused sum is applied: the receipt sale stays 10 and the counters stay
        // at their limits.
        EXPECT_EQ(sum->Data().ReceiptSale, 10);
        EXPECT_EQ(sum->Data().TotalExcise[0], INT64_MAX);
        EXPECT_EQ(sum->SummaryLastNo(), 2);
        EXPECT_TRUE(sum->ToString().contains(
            QString::fromUtf8("  Sprzedaż akcyzowa (licznik 2): -92233720368547758.08\r\n")));
    }
}

TEST_F(DailyReportTest, SumKeepsValidDatesAgainstInvalidOnes)
{
    TDailyReportFields a;
    a.No = 1;
    a.Date = FMDate(2024, 1, 2, 3, 4, 5);
    TDailyReportFields bad;
    bad.No = 2;
    bad.Date = QByteArray(8, '\0');
    bad.FirstSaleDateTime = QByteArray(8, '\0');
    // Month 13 makes this sale time invalid, like the all-zero dates above it.
    bad.LastSaleDateTime = FMDate2(2024, 13, 1, 0, 0, 0, 0);
    auto sum = TDailyReport::Create(1, DailyReport(1, a));
    sum->Sum(nullptr);
    sum->Sum(TDailyReport::Create(2, DailyReport(1, bad)).get());
    EXPECT_EQ(sum->SummaryLastNo(), 2);
    // Report 2's number is taken but its invalid dates are not: first and last report date stay
    // those of report 1.
    EXPECT_EQ(sum->SummaryFirstDate().Day, 2);
    EXPECT_EQ(sum->SummaryLastDate().Day, 2);
    // The sale times of report 1, from the fields' defaults, survive too.
    EXPECT_EQ(sum->SummaryLastSaleDateTime().MSecond, 999);
    EXPECT_EQ(sum->SummaryFirstSaleDateTime().MSecond, 5);

    // A summary started empty takes the first valid source dates.
    auto empty = TDailyReport::Create(1, DailyReport(1, bad));
    // A summary made from the invalid-dated report and fed one like it keeps first number 2 and an
    // empty first date.
    sum = TDailyReport::Create(1, DailyReport(1, bad));
    sum->Sum(empty.get());
    EXPECT_EQ(sum->SummaryFirstNo(), 2);
    EXPECT_TRUE(IsEmptyFMDateTime(sum->SummaryFirstDate()));
    // The first valid source then supplies the first date and the first sale time.
    sum->Sum(TDailyReport::Create(1, DailyReport(1, a)).get());
    EXPECT_EQ(sum->SummaryFirstDate().Day, 2);
    EXPECT_EQ(sum->SummaryFirstSaleDateTime().Hour, 8);
}

TEST_F(DailyReportTest, FactoryAndRewrites)
{
    // Created through the factory by record type, the record keeps index 12 and, with these flags,
    // reports a failed CRC and is hidden.
    auto r = GetFMObject(TFMRecordType::DailyReport08, 12, DailyReport(8, Full()), false, false, true);
    EXPECT_EQ(r->Id(), 8);
    EXPECT_EQ(r->Index(), 12);
    EXPECT_FALSE(r->CRCOK());
    EXPECT_TRUE(r->Hidden());
    // A daily-report kind given data of another layout is refused.
    try {
        // The record type fixes the layout, so data of another size is refused and the message
        // names the ID and its one size.
        GetFMObject(TFMRecordType::DailyReport01, 1, DailyReport(8, Full()), true, true, false);
        FAIL();
    } catch (const EInvalidBinaryDataSize& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Nieprawidłowy rozmiar danych dla obiektu TDailyReport (ID = 1). "
                                                 "Wymagana ilość bajtów: 584, wstawiana ilość bajtów: 572."));
    }
    // A wrong-size rewrite keeps the earlier normalised record.
    auto d = TDailyReport::Create(1, DailyReport(10, Full()));
    // Starts a summary so the test can check that it survives the refused rewrite.
    d->Sum(nullptr);
    // A rewrite of the wrong size throws and keeps both the normalised record and the summary.
    EXPECT_THROW(d->SetBinaryDataValue(QByteArray(10, '\0')), EInvalidBinaryDataSize);
    EXPECT_EQ(d->Data().No, 65535);
    EXPECT_EQ(d->SummaryFirstNo(), 65535);
    // A good rewrite clears the summary.
    TDailyReportFields f;
    f.No = 4;
    // A rewrite of the right size replaces the record and clears the summary, down to an empty
    // currency name.
    d->SetBinaryDataValue(DailyReport(10, f));
    EXPECT_EQ(d->Data().No, 4);
    EXPECT_EQ(d->SummaryFirstNo(), 0);
    EXPECT_EQ(d->CurrencyName(), "");
}

} // namespace
