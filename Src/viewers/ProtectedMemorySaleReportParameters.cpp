/*
 * Holds the filter and option settings of a sale report over the protected memory. The filters
 * cover document types, printout id range, date and time range, total amount range, names and tax
 * rates; the options are output flags. Reset fills in the defaults. Store and Restore write and
 * read every field through an ISettingsStore under "PMSaleReport..." keys. TransferTo copies the
 * filter part into a TProtectedMemoryViewerParameters, and Edit hands the object to the editor
 * function installed through AppServices::SetSaleReportParametersEditor.
 */
#include "viewers/ProtectedMemorySaleReportParameters.h"

#include "common/Conversions.h"
#include "common/InstalledService.h"
#include "common/SettingsStore.h"
#include "protected_memory/PMViewerParameters.h"

#include <QVariant>
#include <climits>
#include <cmath>

namespace {

// A function-local static, so the one editor slot shared by every instance exists on first use,
// whatever the order of static initialisation.
TInstalledService<TSaleReportParametersEditFunction>& PMSaleReportEditor()
{
    static TInstalledService<TSaleReportParametersEditFunction> editor;
    return editor;
}

QString PMKey(const char* key)
{
    return QString::fromLatin1(key);
}

} // namespace

// The editor installed here is the one every later Edit call uses.
TSaleReportParametersEditFunction AppServices::SetSaleReportParametersEditor(TSaleReportParametersEditFunction editor)
{
    return PMSaleReportEditor().Set(std::move(editor));
}

TProtectedMemorySaleReportParameters::TProtectedMemorySaleReportParameters(bool Aggregated)
    : FAggregated(Aggregated)
{
    Reset();
}

void TProtectedMemorySaleReportParameters::Reset()
{
    Documents = PMInfo().GetIntMaskForSale();
    // Zero bounds here and below are the starting values of the printout id and total amount
    // ranges.
    FromPrintoutId = 0;
    ToPrintoutId = 0;
    UseFromDateAndTime = false;
    TryEncodeDate(2016, 1, 1, FromDateAndTime);
    UseToDateAndTime = false;
    // TDateTime counts days, so floor plus one is midnight at the start of tomorrow. For example
    // 45000.6 becomes 45001.0, and all of today falls inside the range.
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
    // True only when every bit of the type's mask is set in Documents. For example bit 4 against
    // Documents 30 gives 4 & 30 = 4, so it passes. A type mapped to 0 always passes.
    const int32_t bit = PMInfo().TypeToIntType(DocumentType);
    return (bit & Documents) == bit;
}

bool TProtectedMemorySaleReportParameters::DateAndTimeIsInRange(TDateTime DateAndTime) const
{
    // A bound that is not in use is skipped; both bounds are inclusive.
    return (!UseFromDateAndTime || DateAndTime >= FromDateAndTime) &&
           (!UseToDateAndTime || DateAndTime <= ToDateAndTime);
}

bool TProtectedMemorySaleReportParameters::PrintoutIdIsInRange(int64_t PrintoutId) const
{
    // Any id passes while DefaultPrintoutId holds. Otherwise the range is inclusive, and a From
    // above To rejects every id.
    return DefaultPrintoutId() || (FromPrintoutId <= PrintoutId && PrintoutId <= ToPrintoutId);
}

bool TProtectedMemorySaleReportParameters::TotalAmountIsInRange(TAmount TotalAmount) const
{
    return DefaultTotalAmount() || (FromTotalAmount <= TotalAmount && TotalAmount <= ToTotalAmount);
}

void TProtectedMemorySaleReportParameters::Store(ISettingsStore& S) const
{
    // Ids and amounts are written as qlonglong so 64-bit values keep their full range; Documents
    // fits in an int.
    S.WriteValue(PMKey("PMSaleReportDocuments"), QVariant::fromValue<int>(Documents));
    S.WriteValue(PMKey("PMSaleReportFromPrintoutId"), QVariant::fromValue<qlonglong>(FromPrintoutId));
    S.WriteValue(PMKey("PMSaleReportToPrintoutId"), QVariant::fromValue<qlonglong>(ToPrintoutId));
    S.WriteValue(PMKey("PMSaleReportUseFromDateAndTime"), UseFromDateAndTime);
    S.WriteValue(PMKey("PMSaleReportFromDateAndTime"), FromDateAndTime);
    S.WriteValue(PMKey("PMSaleReportUseToDateAndTime"), UseToDateAndTime);
    S.WriteValue(PMKey("PMSaleReportToDateAndTime"), ToDateAndTime);
    S.WriteValue(PMKey("PMSaleReportFromTotalAmount"), QVariant::fromValue<qlonglong>(FromTotalAmount));
    S.WriteValue(PMKey("PMSaleReportToTotalAmount"), QVariant::fromValue<qlonglong>(ToTotalAmount));
    S.WriteValue(PMKey("PMSaleReportTotalAmountsEnabled"), TotalAmountsEnabled);
    // Names are turned into one stored value here, and Restore turns it back with
    // PMViewerStoredToLines.
    S.WriteValue(PMKey("PMSaleReportNames"), PMViewerLinesToStored(Names));
    S.WriteValue(PMKey("PMSaleReportNamesEnabled"), NamesEnabled);
    S.WriteValue(PMKey("PMSaleReportTaxRates"), TaxRates);
    S.WriteValue(PMKey("PMSaleReportTaxRatesEnabled"), TaxRatesEnabled);
    S.WriteValue(PMKey("PMSaleReportReceiptsWithTransactionId"), ReceiptsWithTransactionId);
    S.WriteValue(PMKey("PMSaleReportReceiptsWithCustomerTaxPayerId"), ReceiptsWithCustomerTaxPayerId);
    S.WriteValue(PMKey("PMSaleReportCustomerTaxPayerIdInCashierCode"), CustomerTaxPayerIdInCashierCode);
    S.WriteValue(PMKey("PMSaleReportAddPackages"), AddPackages);
    S.WriteValue(PMKey("PMSaleReportAggregateLinesByNameAndTaxRate"), AggregateLinesByNameAndTaxRate);
    S.WriteValue(PMKey("PMSaleReportGetSystemNumberFromPrintout"), GetSystemNumberFromPrintout);
    S.WriteValue(PMKey("PMSaleReportAddPaymentForms"), AddPaymentForms);
}

void TProtectedMemorySaleReportParameters::Restore(const ISettingsStore& S)
{
    // Reads as 64-bit and falls back to 30 when the key is missing or the value lies outside the
    // int32 range, so an oversized stored value is never truncated into a different mask.
    const int64_t docs = ReadStoredInt(S, PMKey("PMSaleReportDocuments"), 30);
    Documents = docs >= INT32_MIN && docs <= INT32_MAX ? static_cast<int32_t>(docs) : 30;
    // Restore does not call Reset. Every field Store writes is read back here, and a missing key
    // takes the read helper's default.
    FromPrintoutId = ReadStoredInt(S, PMKey("PMSaleReportFromPrintoutId"), 0);
    ToPrintoutId = ReadStoredInt(S, PMKey("PMSaleReportToPrintoutId"), 0);
    UseFromDateAndTime = ReadStoredBool(S, PMKey("PMSaleReportUseFromDateAndTime"));
    FromDateAndTime = ReadStoredDateTime(S, PMKey("PMSaleReportFromDateAndTime"));
    UseToDateAndTime = ReadStoredBool(S, PMKey("PMSaleReportUseToDateAndTime"));
    ToDateAndTime = ReadStoredDateTime(S, PMKey("PMSaleReportToDateAndTime"));
    FromTotalAmount = ReadStoredInt(S, PMKey("PMSaleReportFromTotalAmount"), 0);
    ToTotalAmount = ReadStoredInt(S, PMKey("PMSaleReportToTotalAmount"), 0);
    TotalAmountsEnabled = ReadStoredBool(S, PMKey("PMSaleReportTotalAmountsEnabled"));
    Names = PMViewerStoredToLines(S.ReadValue(PMKey("PMSaleReportNames"), QString()).toString());
    NamesEnabled = ReadStoredBool(S, PMKey("PMSaleReportNamesEnabled"));
    TaxRates = S.ReadValue(PMKey("PMSaleReportTaxRates"), QString()).toString();
    TaxRatesEnabled = ReadStoredBool(S, PMKey("PMSaleReportTaxRatesEnabled"));
    ReceiptsWithTransactionId = ReadStoredBool(S, PMKey("PMSaleReportReceiptsWithTransactionId"));
    ReceiptsWithCustomerTaxPayerId = ReadStoredBool(S, PMKey("PMSaleReportReceiptsWithCustomerTaxPayerId"));
    CustomerTaxPayerIdInCashierCode = ReadStoredBool(S, PMKey("PMSaleReportCustomerTaxPayerIdInCashierCode"));
    AddPackages = ReadStoredBool(S, PMKey("PMSaleReportAddPackages"));
    AggregateLinesByNameAndTaxRate = ReadStoredBool(S, PMKey("PMSaleReportAggregateLinesByNameAndTaxRate"));
    GetSystemNumberFromPrintout = ReadStoredBool(S, PMKey("PMSaleReportGetSystemNumberFromPrintout"));
    AddPaymentForms = ReadStoredBool(S, PMKey("PMSaleReportAddPaymentForms"));
}

void TProtectedMemorySaleReportParameters::TransferTo(TProtectedMemoryViewerParameters& V) const
{
    // V is reset first so fields not copied keep V's defaults. AddPackages,
    // AggregateLinesByNameAndTaxRate, GetSystemNumberFromPrintout and AddPaymentForms are not
    // passed on.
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
    // With no editor installed, Edit returns false and leaves the parameters unchanged;
    // FAggregated is passed through as fixed at construction.
    const TSaleReportParametersEditFunction editor = PMSaleReportEditor().Get();
    return editor ? editor(*this, FAggregated, Left, Top) : false;
}
