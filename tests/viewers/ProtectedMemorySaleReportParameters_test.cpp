// The sale report options: the values of a new object, the first run with
// nothing stored, the stored values and their round trip, the copy into the
// viewer's document filter and the installed editor.
#include "common/Conversions.h"
#include "common/SettingsStore.h"
#include "protected_memory/PMViewerParameters.h"
#include "viewers/ProtectedMemorySaleReportParameters.h"

#include <gtest/gtest.h>

#include <cmath>

using P = TProtectedMemorySaleReportParameters;

namespace {

// Encodes a calendar date and fails the test when the date is rejected, in which case the result
// is 0.
TDateTime Date(int y, int m, int d)
{
    TDateTime v = 0;
    EXPECT_TRUE(TryEncodeDate(y, m, d, v));
    return v;
}

// Every field differs from the reset values: a negative lower amount, an upper amount past 32
// bits, switched-off enabled flags, a name with a tab and an empty last name. A field that store,
// restore or transfer misses therefore shows up as a mismatch.
P Sample(bool aggregated)
{
    // The constructor argument sets the report variant, read back through Aggregated.
    P p(aggregated);
    p.Documents = 2 | 16;
    p.FromPrintoutId = 12;
    p.ToPrintoutId = int64_t(1) << 40;
    p.UseFromDateAndTime = true;
    p.FromDateAndTime = Date(2023, 3, 4) + 0.5;
    p.UseToDateAndTime = true;
    p.ToDateAndTime = Date(2024, 5, 6) + 0.25;
    p.FromTotalAmount = -500;
    p.ToTotalAmount = int64_t(900000000000); // far above 2^31 hundredths
    p.TotalAmountsEnabled = false;
    p.Names = {QStringLiteral("Chleb"), QStringLiteral("Żurek <tab>\tx"), QString()};
    p.NamesEnabled = false;
    p.TaxRates = QStringLiteral("BN");
    p.TaxRatesEnabled = false;
    p.ReceiptsWithTransactionId = true;
    p.ReceiptsWithCustomerTaxPayerId = true;
    p.CustomerTaxPayerIdInCashierCode = true;
    p.AddPackages = true;
    p.AggregateLinesByNameAndTaxRate = true;
    p.GetSystemNumberFromPrintout = true;
    p.AddPaymentForms = true;
    return p;
}

} // namespace

TEST(SaleReportParameters, NewObjectHoldsTheResetValues)
{
    // Documents 30 is all four kind bits; the To date is the start of tomorrow, the floor of now
    // plus one day.
    const P p(true);
    EXPECT_TRUE(p.Aggregated());
    EXPECT_EQ(p.Documents, 30);
    EXPECT_EQ(p.FromPrintoutId, 0);
    EXPECT_EQ(p.ToPrintoutId, 0);
    EXPECT_FALSE(p.UseFromDateAndTime);
    EXPECT_EQ(p.FromDateAndTime, Date(2016, 1, 1));
    EXPECT_FALSE(p.UseToDateAndTime);
    EXPECT_EQ(p.ToDateAndTime, std::floor(NowDateTime()) + 1);
    EXPECT_TRUE(p.TotalAmountsEnabled);
    EXPECT_TRUE(p.NamesEnabled);
    EXPECT_TRUE(p.TaxRatesEnabled);
    EXPECT_TRUE(p.Names.isEmpty());
    EXPECT_TRUE(p.TaxRates.isEmpty());
    EXPECT_FALSE(p.ReceiptsWithTransactionId || p.ReceiptsWithCustomerTaxPayerId ||
                 p.CustomerTaxPayerIdInCashierCode || p.AddPackages || p.AggregateLinesByNameAndTaxRate ||
                 p.GetSystemNumberFromPrintout || p.AddPaymentForms);
    // With reset values, each Default check reports its filter as unused.
    EXPECT_TRUE(p.DefaultNames() && p.DefaultTaxRates() && p.DefaultPrintoutId() && p.DefaultTotalAmount());
}

TEST(SaleReportParameters, RestoreFromNothingGivesTheFirstRunValues)
{
    // An empty store stands for the first run.
    TMemorySettingsStore empty;
    P p = Sample(false);
    // Restore with no stored keys does not reproduce the constructor values. The dates become 0
    // and the enabled flags false; only Documents falls back to 30, and the variant stays as
    // constructed.
    p.Restore(empty);
    EXPECT_FALSE(p.Aggregated());
    EXPECT_EQ(p.Documents, 30);
    EXPECT_EQ(p.FromPrintoutId, 0);
    EXPECT_EQ(p.ToPrintoutId, 0);
    EXPECT_FALSE(p.UseFromDateAndTime);
    EXPECT_EQ(p.FromDateAndTime, 0);
    EXPECT_FALSE(p.UseToDateAndTime);
    EXPECT_EQ(p.ToDateAndTime, 0);
    EXPECT_EQ(p.FromTotalAmount, 0);
    EXPECT_EQ(p.ToTotalAmount, 0);
    EXPECT_FALSE(p.TotalAmountsEnabled);
    EXPECT_TRUE(p.Names.isEmpty());
    EXPECT_FALSE(p.NamesEnabled);
    EXPECT_TRUE(p.TaxRates.isEmpty());
    EXPECT_FALSE(p.TaxRatesEnabled);
    EXPECT_FALSE(p.ReceiptsWithTransactionId || p.ReceiptsWithCustomerTaxPayerId ||
                 p.CustomerTaxPayerIdInCashierCode || p.AddPackages || p.AggregateLinesByNameAndTaxRate ||
                 p.GetSystemNumberFromPrintout || p.AddPaymentForms);
}

TEST(SaleReportParameters, StoreWritesTheNamedValuesAndRestoreReadsThemBack)
{
    TMemorySettingsStore store;
    const P original = Sample(true);
    // Each option goes to its own key with the PMSaleReport prefix, 21 keys in all.
    original.Store(store);
    for (const char* key :
         {"PMSaleReportDocuments", "PMSaleReportFromPrintoutId", "PMSaleReportToPrintoutId",
          "PMSaleReportUseFromDateAndTime", "PMSaleReportFromDateAndTime", "PMSaleReportUseToDateAndTime",
          "PMSaleReportToDateAndTime", "PMSaleReportFromTotalAmount", "PMSaleReportToTotalAmount",
          "PMSaleReportTotalAmountsEnabled", "PMSaleReportNames", "PMSaleReportNamesEnabled", "PMSaleReportTaxRates",
          "PMSaleReportTaxRatesEnabled", "PMSaleReportReceiptsWithTransactionId",
          "PMSaleReportReceiptsWithCustomerTaxPayerId", "PMSaleReportCustomerTaxPayerIdInCashierCode",
          "PMSaleReportAddPackages", "PMSaleReportAggregateLinesByNameAndTaxRate",
          "PMSaleReportGetSystemNumberFromPrintout", "PMSaleReportAddPaymentForms"})
        EXPECT_TRUE(store.Contains(QString::fromLatin1(key))) << key;
    // The names as the text of the list, every line ended by CR LF, in
    // printable notation.
    EXPECT_EQ(store.ReadValue(QStringLiteral("PMSaleReportNames"), QString()).toString(),
              QStringLiteral("Chleb<CR><LF><#$17B>urek <tab><WCK>x<CR><LF><CR><LF>"));

    // back shares the variant with original, so operator== compares every restored field.
    P back(true);
    back.Restore(store);
    EXPECT_EQ(back, original);
    // The variant is never stored: a sale-variant object keeps its own.
    P sale(false);
    sale.Restore(store);
    EXPECT_FALSE(sale.Aggregated());
    // The 64-bit upper amount survives storage unchanged.
    EXPECT_EQ(sale.ToTotalAmount, int64_t(900000000000));
}

TEST(SaleReportParameters, RangeTests)
{
    P p;
    // Mask 2 | 8 admits receipts and invoices but not cancelled receipts; an unknown document type
    // is accepted with this mask.
    p.Documents = 2 | 8;
    EXPECT_TRUE(p.DocumentIsInRange(TPMDocumentType::Receipt));
    EXPECT_TRUE(p.DocumentIsInRange(TPMDocumentType::Invoice));
    EXPECT_FALSE(p.DocumentIsInRange(TPMDocumentType::CancelledReceipt));
    EXPECT_TRUE(p.DocumentIsInRange(TPMDocumentType::Unknown));
    // Both printout bounds at 0 mean no range, so even -7 passes.
    EXPECT_TRUE(p.PrintoutIdIsInRange(-7));
    p.FromPrintoutId = 5;
    p.ToPrintoutId = 9;
    // The bounds are inclusive: 5 and 9 pass, 10 does not.
    EXPECT_TRUE(p.PrintoutIdIsInRange(5) && p.PrintoutIdIsInRange(9));
    EXPECT_FALSE(p.PrintoutIdIsInRange(10));
    p.TotalAmountsEnabled = false; // not consulted
    p.FromTotalAmount = 100;
    p.ToTotalAmount = int64_t(5000000000);
    // Bounds past 32 bits still compare correctly: 4999999999 lies inside, and 99 lies below the
    // lower bound of 100.
    EXPECT_TRUE(p.TotalAmountIsInRange(int64_t(4999999999)));
    EXPECT_FALSE(p.TotalAmountIsInRange(99));
    p.UseFromDateAndTime = true;
    p.FromDateAndTime = 100;
    // A From time of 100 is inclusive: 99.9 is out and 100 is in.
    EXPECT_FALSE(p.DateAndTimeIsInRange(99.9));
    EXPECT_TRUE(p.DateAndTimeIsInRange(100));
    // A list holding one empty name already counts as a names filter, unless NamesEnabled is off.
    p.Names = {QString()};
    EXPECT_FALSE(p.DefaultNames());
    p.NamesEnabled = false;
    EXPECT_TRUE(p.DefaultNames());
}

TEST(SaleReportParameters, TransferToResetsTheFilterAndCopiesTheSelection)
{
    TProtectedMemoryViewerParameters v;
    // Fields the options do not carry get non-default values, so the reset done by TransferTo
    // shows up.
    v.Documents = 255;
    v.ReceiptTypes = {TReceiptType::TaxiReceipt};
    v.FromJPKId = 3;
    v.ToJPKId = 4;
    v.Texts = {QStringLiteral("x")};
    v.TextsEnabled = false;
    v.EDocumentsOnly = true;
    const P p = Sample(false);
    // TransferTo copies the selection fields checked below into the viewer filter.
    p.TransferTo(v);
    EXPECT_EQ(v.Documents, p.Documents);
    EXPECT_EQ(v.UseFromDateAndTime, p.UseFromDateAndTime);
    EXPECT_EQ(v.FromDateAndTime, p.FromDateAndTime);
    EXPECT_EQ(v.UseToDateAndTime, p.UseToDateAndTime);
    EXPECT_EQ(v.ToDateAndTime, p.ToDateAndTime);
    EXPECT_EQ(v.FromPrintoutId, p.FromPrintoutId);
    EXPECT_EQ(v.ToPrintoutId, p.ToPrintoutId);
    EXPECT_EQ(v.FromTotalAmount, p.FromTotalAmount);
    EXPECT_EQ(v.ToTotalAmount, p.ToTotalAmount);
    EXPECT_EQ(v.TotalAmountsEnabled, p.TotalAmountsEnabled);
    EXPECT_EQ(v.Names, p.Names);
    EXPECT_EQ(v.NamesEnabled, p.NamesEnabled);
    EXPECT_EQ(v.TaxRates, p.TaxRates);
    EXPECT_EQ(v.TaxRatesEnabled, p.TaxRatesEnabled);
    EXPECT_EQ(v.ReceiptsWithTransactionId, p.ReceiptsWithTransactionId);
    EXPECT_EQ(v.ReceiptsWithCustomerTaxPayerId, p.ReceiptsWithCustomerTaxPayerId);
    EXPECT_EQ(v.CustomerTaxPayerIdInCashierCode, p.CustomerTaxPayerIdInCashierCode);
    // The rest keeps the filter's reset values.
    const TProtectedMemoryViewerParameters reset;
    EXPECT_EQ(v.ReceiptTypes, reset.ReceiptTypes);
    EXPECT_EQ(v.FromJPKId, 0);
    EXPECT_EQ(v.ToJPKId, 0);
    EXPECT_TRUE(v.Texts.isEmpty());
    EXPECT_TRUE(v.TextsEnabled);
    EXPECT_FALSE(v.EDocumentsOnly);
}

TEST(SaleReportParameters, EditUsesTheInstalledEditorWithTheVariant)
{
    P p(true);
    // Without an installed editor, Edit returns false.
    EXPECT_FALSE(p.Edit(10, 20)) << "no editor installed";
    int calls = 0;
    // SetSaleReportParametersEditor returns the editor it replaces, which the test puts back at
    // the end. The installed function gets the options, the variant flag and the position, and its
    // return value becomes Edit's result.
    auto old = AppServices::SetSaleReportParametersEditor([&](P& q, bool aggregated, int left, int top) {
        ++calls;
        EXPECT_TRUE(aggregated);
        EXPECT_EQ(left, 10);
        EXPECT_EQ(top, 20);
        q.AddPackages = true;
        return true;
    });
    EXPECT_TRUE(p.Edit(10, 20));
    EXPECT_EQ(calls, 1);
    // Changes the function makes to q reach p.
    EXPECT_TRUE(p.AddPackages);
    AppServices::SetSaleReportParametersEditor(old);
}
