#include "viewers/ProtectedMemorySaleReportParameters.h"

#include "common/Conversions.h"
#include "common/SettingsStore.h"
#include "protected_memory/PMViewerParameters.h"

#include <QVariant>
#include <climits>
#include <cmath>
#include <mutex>

namespace {

std::mutex& EditorLock()
{
    static std::mutex m;
    return m;
}

TSaleReportParametersEditFunction& Editor()
{
    static TSaleReportParametersEditFunction editor;
    return editor;
}

QString K(const char* key) { return QString::fromLatin1(key); }

// A stored value that does not read as its type gives the first-run value.
int64_t ReadInt(const ISettingsStore& S, const char* key, int64_t firstRun)
{
    bool ok = false;
    const qlonglong v = S.ReadValue(K(key), QVariant::fromValue<qlonglong>(firstRun)).toLongLong(&ok);
    return ok ? v : firstRun;
}

bool ReadBool(const ISettingsStore& S, const char* key)
{
    const QVariant v = S.ReadValue(K(key), false);
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
    }
    return v.toBool();
}

TDateTime ReadDateTime(const ISettingsStore& S, const char* key)
{
    bool ok = false;
    const double v = S.ReadValue(K(key), 0.0).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

} // namespace

TSaleReportParametersEditFunction AppServices::SetSaleReportParametersEditor(TSaleReportParametersEditFunction editor)
{
    std::lock_guard<std::mutex> lock(EditorLock());
    std::swap(Editor(), editor);
    return editor;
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
    const int64_t docs = ReadInt(S, "PMSaleReportDocuments", 30);
    Documents = docs >= INT32_MIN && docs <= INT32_MAX ? static_cast<int32_t>(docs) : 30;
    FromPrintoutId = ReadInt(S, "PMSaleReportFromPrintoutId", 0);
    ToPrintoutId = ReadInt(S, "PMSaleReportToPrintoutId", 0);
    UseFromDateAndTime = ReadBool(S, "PMSaleReportUseFromDateAndTime");
    FromDateAndTime = ReadDateTime(S, "PMSaleReportFromDateAndTime");
    UseToDateAndTime = ReadBool(S, "PMSaleReportUseToDateAndTime");
    ToDateAndTime = ReadDateTime(S, "PMSaleReportToDateAndTime");
    FromTotalAmount = ReadInt(S, "PMSaleReportFromTotalAmount", 0);
    ToTotalAmount = ReadInt(S, "PMSaleReportToTotalAmount", 0);
    TotalAmountsEnabled = ReadBool(S, "PMSaleReportTotalAmountsEnabled");
    Names = PMViewerStoredToLines(S.ReadValue(K("PMSaleReportNames"), QString()).toString());
    NamesEnabled = ReadBool(S, "PMSaleReportNamesEnabled");
    TaxRates = S.ReadValue(K("PMSaleReportTaxRates"), QString()).toString();
    TaxRatesEnabled = ReadBool(S, "PMSaleReportTaxRatesEnabled");
    ReceiptsWithTransactionId = ReadBool(S, "PMSaleReportReceiptsWithTransactionId");
    ReceiptsWithCustomerTaxPayerId = ReadBool(S, "PMSaleReportReceiptsWithCustomerTaxPayerId");
    CustomerTaxPayerIdInCashierCode = ReadBool(S, "PMSaleReportCustomerTaxPayerIdInCashierCode");
    AddPackages = ReadBool(S, "PMSaleReportAddPackages");
    AggregateLinesByNameAndTaxRate = ReadBool(S, "PMSaleReportAggregateLinesByNameAndTaxRate");
    GetSystemNumberFromPrintout = ReadBool(S, "PMSaleReportGetSystemNumberFromPrintout");
    AddPaymentForms = ReadBool(S, "PMSaleReportAddPaymentForms");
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
    TSaleReportParametersEditFunction editor;
    {
        std::lock_guard<std::mutex> lock(EditorLock());
        editor = Editor();
    }
    return editor ? editor(*this, FAggregated, Left, Top) : false;
}
