#pragma once
// What the fiscal-memory sale report covers: which of the four sale record
// kinds (receipt, cancelled receipt, invoice, cancelled invoice), an optional
// date-and-time range, an optional range of the gross total and whether a
// summary is added.
//
// The fiscal-memory viewer makes one for each report, restores it from its
// own stored values ("FMSaleReport..."), edits it (Edit), stores it again and
// copies the kinds and dates into its list filter (TransferTo), which selects
// the records; the report itself applies only the total range. Totals are
// hundredths in 64 bits.

#include "common/Types.h"
#include "device_model/FMRecordCatalogue.h"

#include <cstdint>
#include <functional>

class ISettingsStore;
class TFiscalMemoryViewerParameters;
class TFiscalMemorySaleReportParameters;

// The modal editor: true (and the parameters changed) when confirmed.
using TFiscalMemorySaleReportParametersEditFunction =
    std::function<bool(TFiscalMemorySaleReportParameters& Parameters, int Left, int Top)>;

namespace AppServices {
// Installs the editor (the widgets library's, or a stand-in in tests);
// returns the previous one. Without one, Edit answers false.
TFiscalMemorySaleReportParametersEditFunction
SetFiscalMemorySaleReportParametersEditor(TFiscalMemorySaleReportParametersEditFunction editor);
} // namespace AppServices

class TFiscalMemorySaleReportParameters {
public:
    // The kind mask a viewer that never stored the values starts with: bits
    // 1 to 4, none of them a sale kind, so at first no kind is checked.
    static constexpr uint64_t StoredRecordTypesDefault = 30;

    TFiscalMemorySaleReportParameters();

    // The four sale kinds, date bounds 2016-01-01 and tomorrow 00:00 both off,
    // no total limit, no summary.
    void Reset();

    bool DefaultTotalAmount() const { return FromTotalAmount == 0 && ToTotalAmount == 0; }
    // True without a limit, else From <= TotalAmount <= To.
    bool TotalAmountIsInRange(TAmount TotalAmount) const
    {
        return DefaultTotalAmount() || (FromTotalAmount <= TotalAmount && TotalAmount <= ToTotalAmount);
    }
    bool DateAndTimeIsInRange(TDateTime DateAndTime) const
    {
        return (!UseFromDateAndTime || DateAndTime >= FromDateAndTime) &&
               (!UseToDateAndTime || DateAndTime <= ToDateAndTime);
    }
    // The kind's bit is in RecordTypes.
    bool RecordTypeIsInRange(TFMRecordType RecordType) const;

    // The eight stored values; Restore replaces every field (values never
    // stored read as 30 for the kinds, the dates as after Reset, else 0 and
    // off).
    void Store(ISettingsStore& Storage) const;
    void Restore(const ISettingsStore& Storage);

    // Resets the viewer's filter, then copies the kinds and the date bounds
    // into it; totals and the summary stay here.
    void TransferTo(TFiscalMemoryViewerParameters& ViewerParameters) const;

    // The installed editor at (Left, Top); true when the user confirmed.
    bool Edit(int Left, int Top);

    bool operator==(const TFiscalMemorySaleReportParameters&) const = default;

    uint64_t RecordTypes = 0; // bit n: kind n of the catalogue
    bool UseFromDateAndTime = false;
    TDateTime FromDateAndTime = 0;
    bool UseToDateAndTime = false;
    TDateTime ToDateAndTime = 0;
    TAmount FromTotalAmount = 0; // hundredths; both 0: no limit
    TAmount ToTotalAmount = 0;
    bool AddSummary = false;
};
