#pragma once
// The options of the document sale, goods and aggregated goods reports: which
// documents the viewer's list is to hold (kinds, printout numbers, dates,
// totals, names and tax letters of the goods, buyer tax number) and what the
// report reads and writes (packaging, payments, system numbers, transaction
// identifiers, summing of equal goods).
//
// The viewer keeps the options in its own stored values ("PMSaleReport..."),
// edits them (Edit), copies the document selection into its document filter
// (TransferTo) and hands them to the report. Totals are hundredths in 64 bits.

#include "common/Types.h"
#include "protected_memory/PMInfo.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class ISettingsStore;
class TProtectedMemoryViewerParameters;
class TProtectedMemorySaleReportParameters;

// The modal editor of the options: true (and the options changed) when the
// user confirmed. Aggregated: the goods variant.
using TSaleReportParametersEditFunction =
    std::function<bool(TProtectedMemorySaleReportParameters& Parameters, bool Aggregated, int Left, int Top)>;

namespace AppServices {
// Installs the editor (the widgets library's, or a stand-in in tests);
// returns the previous one. Without one, Edit answers false.
TSaleReportParametersEditFunction SetSaleReportParametersEditor(TSaleReportParametersEditFunction editor);
} // namespace AppServices

class TProtectedMemorySaleReportParameters {
public:
    // Aggregated: the goods variant (fixed for the object's life, never stored).
    explicit TProtectedMemorySaleReportParameters(bool Aggregated = false);

    bool Aggregated() const { return FAggregated; }

    // The values of a new object: the four sale kinds, no printout-number or
    // total limit, date limits 2016-01-01 and tomorrow 00:00 switched off,
    // names and tax letters empty but switched on, every option off.
    void Reset();

    // ---- Default tests: true when that part sets no limit.
    bool DefaultPrintoutId() const { return FromPrintoutId == 0 && ToPrintoutId == 0; }
    bool DefaultTotalAmount() const { return FromTotalAmount == 0 && ToTotalAmount == 0; }
    bool DefaultNames() const { return !NamesEnabled || Names.isEmpty(); }
    bool DefaultTaxRates() const { return !TaxRatesEnabled || TaxRates.isEmpty(); }

    // ---- Range tests, bounds inclusive (TotalAmountsEnabled is not consulted).
    bool DocumentIsInRange(TPMDocumentType DocumentType) const;
    bool DateAndTimeIsInRange(TDateTime DateAndTime) const;
    bool PrintoutIdIsInRange(int64_t PrintoutId) const;
    bool TotalAmountIsInRange(TAmount TotalAmount) const;

    // The 21 stored values "PMSaleReport..."; Restore replaces every field
    // (values never stored read as 30 for the kinds, 0, empty and off).
    void Store(ISettingsStore& Storage) const;
    void Restore(const ISettingsStore& Storage);

    // Resets the viewer's filter, then copies the document selection into it.
    void TransferTo(TProtectedMemoryViewerParameters& ViewerParameters) const;

    // The installed editor at (Left, Top); true when the user confirmed.
    bool Edit(int Left, int Top);

    bool operator==(const TProtectedMemorySaleReportParameters&) const = default;

    // ---- Fields (public, as the properties of the same names).
    int32_t Documents = 0;            // type bits of the kinds
    int64_t FromPrintoutId = 0;       // both 0: no limit
    int64_t ToPrintoutId = 0;
    bool UseFromDateAndTime = false;
    TDateTime FromDateAndTime = 0;
    bool UseToDateAndTime = false;
    TDateTime ToDateAndTime = 0;
    TAmount FromTotalAmount = 0;      // hundredths; both 0: no limit
    TAmount ToTotalAmount = 0;
    bool TotalAmountsEnabled = true;
    QStringList Names;                // name fragments, one per line
    bool NamesEnabled = true;
    QString TaxRates;                 // letters "A".."G" and "N" (the row "NO")
    bool TaxRatesEnabled = true;
    bool ReceiptsWithTransactionId = false;
    bool ReceiptsWithCustomerTaxPayerId = false;
    bool CustomerTaxPayerIdInCashierCode = false;
    bool AddPackages = false;
    bool AggregateLinesByNameAndTaxRate = false;
    bool GetSystemNumberFromPrintout = false;
    bool AddPaymentForms = false;

private:
    bool FAggregated = false;
};
