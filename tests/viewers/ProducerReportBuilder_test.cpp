// The walk of fiscal-memory records into a readout protocol: periods between
// tax-rate changes, totals of all reports, remarks for reports before any
// change, RAM resets, producer and fiscal-mode data, inspections, the
// address and header in both orders, the progress window, a broken record.
#include "device_model/FMRecordStore.h"
#include "device_model/records/FiscalMemoryObject.h"
#include "support/FMRecordBuilder.h"
#include "support/FMRecordBuilderMore.h"
#include "support/FMStoreBuilder.h"
#include "support/RecordingServices.h"
#include "support/ReportPrintoutFixtures.h"
#include "viewers/ProducerReportBuilder.h"
#include "viewers/ProducerReportData.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace FMRecordBuilder;

namespace {

// A record id paired with its encoded bytes. Walk and the store tests turn each pair into a
// fiscal-memory object. Change files its record under id 4 and Report under id 1.
struct TRec {
    int Id;
    QByteArray Data;
};

// Seven rate codes, one for each letter A to G. The conversions test shows the code scale: 2300
// prints as "23", 9899 as "ZW" and 9999 as an empty text.
const std::array<uint16_t, 7> kRates{2300, 800, 500, 0, 9899, 9999, 9999};

// A tax-rate-change record dated 2024-01-01 08:00 carrying the given seven rates.
TRec Change(const std::array<uint16_t, 7>& rates = kRates)
{
    return {4, TaxRatesChange(FMDate(2024, 1, 1, 8), rates, {})};
}

// A daily report numbered no, dated day at 22:00, with saleA on rate A and 100 on rate B, so
// ReceiptSale is saleA+100 and Tax is saleA/10+8. Every other amount and counter is fixed, so n
// reports sum to n times it, e.g. three reports give 3*187 = 561 invoice tax.
TRec Report(uint16_t no, int day, uint32_t saleA, const QByteArray& currency = "PLN")
{
    TDailyReportFields f;
    f.No = no;
    f.Date = FMDate(2024, 1, day, 22, 0, 0);
    f.ReceiptSaleArray = {saleA, 100, 0, 0, 0, 0, 0};
    f.ReceiptSale = saleA + 100;
    f.TaxArray = {saleA / 10, 8, 0, 0, 0, 0, 0};
    f.Tax = saleA / 10 + 8;
    f.InvoiceSaleArray = {1000, 0, 0, 0, 0, 0, 0};
    f.InvoiceSale = 1000;
    f.IVTaxArray = {187, 0, 0, 0, 0, 0, 0};
    f.IVTax = 187;
    f.ReceiptCount = 3;
    f.AbortedReceiptCount = 1;
    f.CancelledReceiptSale = 50;
    f.IVCount = 2;
    f.CancelledIVCount = 1;
    f.CancelledInvoiceSale = 70;
    f.PLUDBChangesCount = 4;
    f.NonTaxableSaleValue = 9;
    f.CurrencyName = currency;
    return {1, DailyReport(1, f)};
}

// Record numbers run from 1 in list order, and every record is applied to the same data. The
// result therefore depends on the order of the list, which the address and header test relies on.
TProducerReportData Walk(const std::vector<TRec>& recs)
{
    TProducerReportData d;
    int no = 1;
    for (const TRec& r : recs) {
        const auto obj = TFiscalMemoryObject::Create(r.Id, no++, r.Data);
        ApplyRecordToProducerReport(d, *obj);
    }
    return d;
}

// The date-time value expected from the report for day, matching the 22:00 time that Report
// writes.
double Day(int day) { return FMStoreBuilder::DateTime(2024, 1, day, 22); }

// Pads s with zero bytes to a fixed field width; a longer s is cut to width.
QByteArray Bytes(const char* s, int width)
{
    QByteArray b(s);
    b.resize(width, '\0');
    return b;
}

} // namespace

TEST(ProducerReportBuilder, PeriodsFollowTheTaxRateChanges)
{
    // The second change closes the first period, so reports 5 and 6 form period one and report 7
    // forms period two, under the rates of its own change.
    const TProducerReportData d =
        Walk({Change(), Report(5, 5, 10000), Report(6, 6, 20000), Change({800, 2300, 9999, 9999, 9999, 9999, 9999}),
              Report(7, 7, 40000)});
    ASSERT_EQ(d.VATData.Count(), 2);
    const TVATData& a = d.VATData[0];
    EXPECT_EQ(a.OdRaportu, QStringLiteral("5"));
    EXPECT_EQ(a.DoRaportu, QStringLiteral("6"));
    EXPECT_EQ(a.OdDaty, Day(5));
    EXPECT_EQ(a.DoDaty, Day(6));
    EXPECT_EQ(a.VAT[0].Stawka, 2300);
    // 30000 = 10000 + 20000 from reports 5 and 6; the tax is 1000 + 2000.
    EXPECT_EQ(a.VAT[0].SprzedazPar, 30000);
    EXPECT_EQ(a.VAT[0].PodatekPar, 3000);
    EXPECT_EQ(a.VAT[0].SprzedazFak, 2000);
    // 374 = 2 * 187 invoice tax; the invoice sale above is 2 * 1000.
    EXPECT_EQ(a.VAT[0].PodatekFak, 374);
    EXPECT_EQ(a.VAT[1].SprzedazPar, 200);
    // Two reports each with NonTaxableSaleValue 9.
    EXPECT_EQ(a.SprzedazParNO, 18);
    const TVATData& b = d.VATData[1];
    EXPECT_EQ(b.OdRaportu, QStringLiteral("7"));
    EXPECT_EQ(b.DoRaportu, QStringLiteral("7"));
    EXPECT_EQ(b.OdDaty, Day(7));
    EXPECT_EQ(b.VAT[0].Stawka, 800);
    EXPECT_EQ(b.VAT[0].SprzedazPar, 40000);
    // Totals of all three reports.
    EXPECT_EQ(d.LacznaNaleznoscPar, 70300);
    EXPECT_EQ(d.LacznaNaleznoscFak, 3000);
    // 70300 receipts plus 3000 invoices (3 * 1000).
    EXPECT_EQ(d.LacznaNaleznosc, 73300);
    // 1008 + 2008 + 4008 = 7024; the total of 7585 adds 561 of invoice tax.
    EXPECT_EQ(d.LacznaKwotaPTUPar, 7024);
    EXPECT_EQ(d.LacznaKwotaPTUFak, 561);
    EXPECT_EQ(d.LacznaKwotaPTU, 7585);
    // Each counter is three times the per-report value: 3*3, 3*1, 3*50, 3*2, 3*1, 3*70 and 3*4.
    EXPECT_EQ(d.IloscParagonowFiskalnych, 9);
    EXPECT_EQ(d.IloscParagonowAnulowanych, 3);
    EXPECT_EQ(d.WartoscParagonowAnulowanych, 150);
    EXPECT_EQ(d.IloscFakturFiskalnych, 6);
    EXPECT_EQ(d.IloscFakturAnulowanych, 3);
    EXPECT_EQ(d.WartoscFakturAnulowanych, 210);
    EXPECT_EQ(d.IloscZmianWBazieTowarow, 12);
    // No remarks, because every report follows a change.
    EXPECT_TRUE(d.Uwagi.isEmpty());
}

TEST(ProducerReportBuilder, ReportsBeforeAnyChangeGiveRemarksAndTotalsOnly)
{
    // Both reports come before any change, so each adds one remark but still counts toward the
    // totals.
    const TProducerReportData d = Walk({Report(1, 1, 1000, "EUR"), Report(2, 2, 1000, "EUR"), Change()});
    EXPECT_EQ(d.Uwagi, QStringList(2, rstrDailyReportBeforeTaxRates.Text()));
    // 2 * (1000 + 100) = 2200.
    EXPECT_EQ(d.LacznaNaleznoscPar, 2200);
    EXPECT_EQ(d.LacznaNaleznoscWalutaPar, QStringLiteral("EUR"));
    // The change as the last record: blank report numbers, no dates.
    ASSERT_EQ(d.VATData.Count(), 1);
    EXPECT_EQ(d.VATData[0].OdRaportu, QStringLiteral(" "));
    EXPECT_EQ(d.VATData[0].DoRaportu, QStringLiteral(" "));
    EXPECT_EQ(d.VATData[0].OdDaty, 0);
    EXPECT_EQ(d.VATData[0].VAT[0].SprzedazPar, 0);
    // The period is expected in PLN even though the reports before it were in EUR.
    EXPECT_EQ(d.VATData[0].VAT[0].Waluta, QStringLiteral("PLN"));
}

TEST(ProducerReportBuilder, OnlyRecordTwoCountsAsARamReset)
{
    const QByteArray reset = MinimalRecord(2);
    // Records 3 and 7 go through the walk without adding to the count; only the two id-2 records
    // do.
    const TProducerReportData d = Walk({{2, reset}, {3, MinimalRecord(3)}, {7, MinimalRecord(7)}, {2, reset}});
    EXPECT_EQ(d.LiczbaZerowanRAM, 2);
}

TEST(ProducerReportBuilder, IdentityRecordsAndInspections)
{
    const TProducerReportData d =
        Walk({{16, ProducerData(FMDate(2019, 1, 1), 0, Bytes("ABC1234567890", 13), Bytes("FAB123", 15),
                                QByteArray(6, '\1'))},
              {17, FiscalModeBeg(FMDate(2019, 11, 2, 14, 5, 9), Bytes("7960001122", 13), Bytes("REG\xB3", 15),
                                 QByteArray(20, '\0'), 1, 0, 0, 0)},
              {40, ServiceInspection(FMDate(2021, 6, 7, 8, 9, 10), 1, QByteArray(18, '\0'))},
              {40, ServiceInspection(FMDate(2022, 6, 7, 8, 9, 10), 2, QByteArray(18, '\0'))}});
    EXPECT_EQ(d.NrUnikatowy, QStringLiteral("ABC1234567890"));
    EXPECT_EQ(d.NrFabryczny, QStringLiteral("FAB123"));
    EXPECT_EQ(d.NIP, QStringLiteral("7960001122"));
    // Byte 0xB3 must come out as ł, the letter it stands for in Windows-1250, the code page named
    // for the header street below.
    EXPECT_EQ(d.NrEwidencyjny, QStringLiteral("REGł"));
    EXPECT_EQ(d.DataFiskalizacji, FMStoreBuilder::DateTime(2019, 11, 2, 14, 5, 9));
    // One text per inspection record, in record order, formatted as year-month-day and
    // hours:minutes:seconds.
    EXPECT_EQ(d.PrzegladyTechniczne,
              (QStringList{QStringLiteral("2021-06-07 08:09:10"), QStringLiteral("2022-06-07 08:09:10")}));
}

TEST(ProducerReportBuilder, AddressAndHeaderInBothOrders)
{
    const TRec address{46, PointOfSaleAddress(FMDate(2020, 1, 1), "26-600", "Radom", "7", "2", "", "Polna")};
    TPrintoutHeaderFields h;
    h.Name = "Sklep Ola";
    h.City = "Kielce";
    h.Street = "Le\x9Cna"; // "Leśna" in Windows-1250
    h.PostOffice = "Kielce 1";
    const TRec header{48, PrintoutHeader(48, h)};

    // With the header applied last, Miejsce is built from the header's city and street, and NrDomu
    // ends up empty even though the address gave "7".
    const TProducerReportData headerLast = Walk({address, header});
    EXPECT_EQ(headerLast.Nazwa, QStringLiteral("Sklep Ola"));
    EXPECT_EQ(headerLast.Miejsce, QStringLiteral("Kielce, Leśna"));
    EXPECT_EQ(headerLast.Poczta, QStringLiteral("Kielce 1"));
    EXPECT_EQ(headerLast.NrDomu, QString());

    // With the address applied last, the house and flat are joined by "/" after the street. The
    // name still comes from the header, because the address record carries none.
    const TProducerReportData addressLast = Walk({header, address});
    EXPECT_EQ(addressLast.Nazwa, QStringLiteral("Sklep Ola"));
    EXPECT_EQ(addressLast.Miejsce, QStringLiteral("Radom, Polna 7/2"));
    EXPECT_EQ(addressLast.Miejscowosc, QStringLiteral("Radom"));
    EXPECT_EQ(addressLast.KodPocztowy, QStringLiteral("26-600"));
    EXPECT_EQ(addressLast.Poczta, QStringLiteral("Radom")); // no post office: the city

    const TProducerReportData cityOnly =
        Walk({{46, PointOfSaleAddress(FMDate(2020, 1, 1), "", "Radom", "", "", "", "")}});
    EXPECT_EQ(cityOnly.Miejsce, QStringLiteral("Radom"));
}

namespace {

// Each test gets its own temporary folder for store files. Services collects the progress-window
// calls that the tests check.
class ProducerReportStoreWalk : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    TRecordingServicesScope Services;
};

} // namespace

TEST_F(ProducerReportStoreWalk, WalksTheFilteredListWithProgress)
{
    TFM fm(TFMStorageType::IndexAndData, Dir.filePath(QStringLiteral("FMData")));
    // A change, a report and a RAM reset, numbered 1 to 3 and all dated on day 5.
    const std::vector<TRec> recs{Change(), Report(5, 5, 10000), {2, MinimalRecord(2)}};
    int no = 1;
    for (const TRec& r : recs)
        fm.Append(no++, Day(5), r.Id, true, true, false, r.Data, false);
    fm.LoadIndex();
    // The walk runs over the store's filtered list, so the list is loaded and filtered before
    // collecting.
    fm.Filter(nullptr);
    const auto device = ReportPrintoutFixtures::Device();

    TProducerReportData none;
    // Without a device, the walk returns 0 and never shows the progress window.
    EXPECT_EQ(CollectProducerReportData(nullptr, &fm, none), 0);
    EXPECT_EQ(Services.Progress->ShowCount, 0);

    TProducerReportData d;
    // The return value is the number of records walked, here 3. The one change yields one period
    // and the one id-2 record yields one reset.
    EXPECT_EQ(CollectProducerReportData(device.get(), &fm, d), 3);
    EXPECT_EQ(d.VATData.Count(), 1);
    EXPECT_EQ(d.LiczbaZerowanRAM, 1);
    EXPECT_EQ(Services.Progress->MainTexts, QStringList{QStringLiteral("Analizowanie odczytanych danych fiskalnych")});
    // The progress window is torn down once the walk ends.
    EXPECT_TRUE(Services.Progress->Destroyed);

    TFM empty(TFMStorageType::IndexAndData, Dir.filePath(QStringLiteral("Empty")));
    empty.LoadIndex();
    empty.Filter(nullptr);
    // An empty store returns 0 and adds no progress text, so no window was shown for it.
    EXPECT_EQ(CollectProducerReportData(device.get(), &empty, d), 0);
    EXPECT_EQ(Services.Progress->MainTexts.size(), 1);
}

TEST_F(ProducerReportStoreWalk, AnUndecodableRecordEndsTheWalkAndHidesTheProgress)
{
    TFM fm(TFMStorageType::IndexAndData, Dir.filePath(QStringLiteral("FMData")));
    fm.Append(1, Day(5), 4, true, true, false, Change().Data, false);
    // Ten zero bytes filed as a daily report are too few to decode.
    fm.Append(2, Day(5), 1, true, true, false, QByteArray(10, '\0'), false);
    fm.LoadIndex();
    fm.Filter(nullptr);
    const auto device = ReportPrintoutFixtures::Device();
    TProducerReportData d;
    // The decode error reaches the caller, yet the progress window is still destroyed and no
    // progress form remains.
    EXPECT_THROW(CollectProducerReportData(device.get(), &fm, d), EInvalidBinaryDataSize);
    EXPECT_TRUE(Services.Progress->Destroyed);
    EXPECT_EQ(ProgressInfoForm(), nullptr);
}
