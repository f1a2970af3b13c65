#include "viewers/ProtectedMemorySaleReportParameters.h"

#include "common/Conversions.h"
#include "common/InstalledService.h"
#include "common/SettingsStore.h"
#include "protected_memory/PMViewerParameters.h"

#include <QVariant>
#include <climits>
#include <cmath>

namespace {

TInstalledService<TSaleReportParametersEditFunction>& Editor()
{
    static TInstalledService<TSaleReportParametersEditFunction> editor;
    return editor;
}

QString K(const char* key) { return QString::fromLatin1(key); }

} // namespace

TSaleReportParametersEditFunction AppServices::SetSaleReportParametersEditor(TSaleReportParametersEditFunction editor)
{
    return Editor().Set(std::move(editor));
}

TProtectedMemorySaleReportParameters::TProtectedMemorySaleReportParameters(bool Aggregated)
    : FAggregated(Aggregated)
{
    Reset();
}

void TProtectedMemorySaleReportParameters::Reset()
{
    Documents = PMInfo().GetIntMaskForSale();
    FromPrintoutId = 0;
    ToPrintoutId = 0;
    UseFromDateAndTime = false;
    TryEncodeDate(2016, 1, 1, FromDateAndTime);
    UseToDateAndTime = false;
    ToDateAndTime = std::floor(NowDateTime()) + 1;
    FromTotalAmount = 0;
    ToTotalAmount = 0;
    TotalAmountsEnabled = true;
    Names.clear();
    NamesEnabled = true;
    TaxRates.clear();
    TaxRatesEnabled = true;
    ReceiptsWithTransactionId = false;
    ReceiptsWithCustomerTaxPayerId = false;
    CustomerTaxPayerIdInCashierCode = false;
    AddPackages = false;
    AggregateLinesByNameAndTaxRate = false;
    GetSystemNumberFromPrintout = false;
    AddPaymentForms = false;
}

bool TProtectedMemorySaleReportParameters::DocumentIsInRange(TPMDocumentType DocumentType) const
{
    const int32_t bit = PMInfo().TypeToIntType(DocumentType);
    return (bit & Documents) == bit;
}

bool TProtectedMemorySaleReportParameters::DateAndTimeIsInRange(TDateTime DateAndTime) const
{
    return (!UseFromDateAndTime || DateAndTime >= FromDateAndTime) &&
           (!UseToDateAndTime || DateAndTime <= ToDateAndTime);
}

bool TProtectedMemorySaleReportParameters::PrintoutIdIsInRange(int64_t PrintoutId) const
{
    return DefaultPrintoutId() || (FromPrintoutId <= PrintoutId && PrintoutId <= ToPrintoutId);
}

bool TProtectedMemorySaleReportParameters::TotalAmountIsInRange(TAmount TotalAmount) const
{
    return DefaultTotalAmount() || (FromTotalAmount <= TotalAmount && TotalAmount <= ToTotalAmount);
}

void TProtectedMemorySaleReportParameters::Store(ISettingsStore& S) const
{
    S.WriteValue(K("PMSaleReportDocuments"), QVariant::fromValue<int>(Documents));
    S.WriteValue(K("PMSaleReportFromPrintoutId"), QVariant::fromValue<qlonglong>(FromPrintoutId));
    S.WriteValue(K("PMSaleReportToPrintoutId"), QVariant::fromValue<qlonglong>(ToPrintoutId));
    S.WriteValue(K("PMSaleReportUseFromDateAndTime"), UseFromDateAndTime);
    S.WriteValue(K("PMSaleReportFromDateAndTime"), FromDateAndTime);
    S.WriteValue(K("PMSaleReportUseToDateAndTime"), UseToDateAndTime);
    S.WriteValue(K("PMSaleReportToDateAndTime"), ToDateAndTime);
    S.WriteValue(K("PMSaleReportFromTotalAmount"), QVariant::fromValue<qlonglong>(FromTotalAmount));
    S.WriteValue(K("PMSaleReportToTotalAmount"), QVariant::fromValue<qlonglong>(ToTotalAmount));
    S.WriteValue(K("PMSaleReportTotalAmountsEnabled"), TotalAmountsEnabled);
    S.WriteValue(K("PMSaleReportNames"), PMViewerLinesToStored(Names));
    S.WriteValue(K("PMSaleReportNamesEnabled"), NamesEnabled);
    S.WriteValue(K("PMSaleReportTaxRates"), TaxRates);
    S.WriteValue(K("PMSaleReportTaxRatesEnabled"), TaxRatesEnabled);
    S.WriteValue(K("PMSaleReportReceiptsWithTransactionId"), ReceiptsWithTransactionId);
    S.WriteValue(K("PMSaleReportReceiptsWithCustomerTaxPayerId"), ReceiptsWithCustomerTaxPayerId);
    S.WriteValue(K("PMSaleReportCustomerTaxPayerIdInCashierCode"), CustomerTaxPayerIdInCashierCode);
    S.WriteValue(K("PMSaleReportAddPackages"), AddPackages);
    S.WriteValue(K("PMSaleReportAggregateLinesByNameAndTaxRate"), AggregateLinesByNameAndTaxRate);
    S.WriteValue(K("PMSaleReportGetSystemNumberFromPrintout"), GetSystemNumberFromPrintout);
    S.WriteValue(K("PMSaleReportAddPaymentForms"), AddPaymentForms);
}

void TProtectedMemorySaleReportParameters::Restore(const ISettingsStore& S)
{
    const int64_t docs = ReadStoredInt(S, K("PMSaleReportDocuments"), 30);
    Documents = docs >= INT32_MIN && docs <= INT32_MAX ? static_cast<int32_t>(docs) : 30;
    FromPrintoutId = ReadStoredInt(S, K("PMSaleReportFromPrintoutId"), 0);
    ToPrintoutId = ReadStoredInt(S, K("PMSaleReportToPrintoutId"), 0);
    UseFromDateAndTime = ReadStoredBool(S, K("PMSaleReportUseFromDateAndTime"));
    FromDateAndTime = ReadStoredDateTime(S, K("PMSaleReportFromDateAndTime"));
    UseToDateAndTime = ReadStoredBool(S, K("PMSaleReportUseToDateAndTime"));
    ToDateAndTime = ReadStoredDateTime(S, K("PMSaleReportToDateAndTime"));
    FromTotalAmount = ReadStoredInt(S, K("PMSaleReportFromTotalAmount"), 0);
    ToTotalAmount = ReadStoredInt(S, K("PMSaleReportToTotalAmount"), 0);
    TotalAmountsEnabled = ReadStoredBool(S, K("PMSaleReportTotalAmountsEnabled"));
    Names = PMViewerStoredToLines(S.ReadValue(K("PMSaleReportNames"), QString()).toString());
    NamesEnabled = ReadStoredBool(S, K("PMSaleReportNamesEnabled"));
    TaxRates = S.ReadValue(K("PMSaleReportTaxRates"), QString()).toString();
    TaxRatesEnabled = ReadStoredBool(S, K("PMSaleReportTaxRatesEnabled"));
    ReceiptsWithTransactionId = ReadStoredBool(S, K("PMSaleReportReceiptsWithTransactionId"));
    ReceiptsWithCustomerTaxPayerId = ReadStoredBool(S, K("PMSaleReportReceiptsWithCustomerTaxPayerId"));
    CustomerTaxPayerIdInCashierCode = ReadStoredBool(S, K("PMSaleReportCustomerTaxPayerIdInCashierCode"));
    AddPackages = ReadStoredBool(S, K("PMSaleReportAddPackages"));
    AggregateLinesByNameAndTaxRate = ReadStoredBool(S, K("PMSaleReportAggregateLinesByNameAndTaxRate"));
    GetSystemNumberFromPrintout = ReadStoredBool(S, K("PMSaleReportGetSystemNumberFromPrintout"));
    AddPaymentForms = ReadStoredBool(S, K("PMSaleReportAddPaymentForms"));
}

void TProtectedMemorySaleReportParameters::TransferTo(TProtectedMemoryViewerParameters& V) const
{
    V.Reset();
    V.Documents = Documents;
    V.UseFromDateAndTime = UseFromDateAndTime;
    V.FromDateAndTime = FromDateAndTime;
    V.UseToDateAndTime = UseToDateAndTime;
    V.ToDateAndTime = ToDateAndTime;
    V.FromPrintoutId = FromPrintoutId;
    V.ToPrintoutId = ToPrintoutId;
    V.FromTotalAmount = FromTotalAmount;
    V.ToTotalAmount = ToTotalAmount;
    V.TotalAmountsEnabled = TotalAmountsEnabled;
    V.Names = Names;
    V.NamesEnabled = NamesEnabled;
    V.TaxRates = TaxRates;
    V.TaxRatesEnabled = TaxRatesEnabled;
    V.ReceiptsWithTransactionId = ReceiptsWithTransactionId;
    V.ReceiptsWithCustomerTaxPayerId = ReceiptsWithCustomerTaxPayerId;
    V.CustomerTaxPayerIdInCashierCode = CustomerTaxPayerIdInCashierCode;
}

bool TProtectedMemorySaleReportParameters::Edit(int Left, int Top)
{
    const TSaleReportParametersEditFunction editor = Editor().Get();
    return editor ? editor(*this, FAggregated, Left, Top) : false;
}
