/*
 * Holds the sale-report choices and moves them between the settings store, the installed editor
 * and the viewer's list filter. A fresh object starts from Reset, Restore overwrites every field
 * from stored values, Store writes the same eight keys back, and TransferTo hands only the kinds
 * and date bounds on to the viewer's filter. Edit goes through a process-wide editor slot filled
 * by AppServices.
 */
#include "viewers/FiscalMemorySaleReportParameters.h"

#include "common/Conversions.h"
#include "common/InstalledService.h"
#include "common/SettingsStore.h"
#include "device_model/FiscalMemoryFilterParameters.h"

#include <QVariant>
#include <cmath>

namespace {

// A function-local static, so the single editor slot is created on first use and shared by Edit
// and the installer.
TInstalledService<TFiscalMemorySaleReportParametersEditFunction>& FMSaleReportEditor()
{
    static TInstalledService<TFiscalMemorySaleReportParametersEditFunction> editor;
    return editor;
}

QString FMKey(const char* key)
{
    return QString::fromLatin1(key);
}

} // namespace

TFiscalMemorySaleReportParametersEditFunction
AppServices::SetFiscalMemorySaleReportParametersEditor(TFiscalMemorySaleReportParametersEditFunction editor)
{
    // Set returns the editor it replaced, so a caller can put the previous one back.
    return FMSaleReportEditor().Set(std::move(editor));
}

TFiscalMemorySaleReportParameters::TFiscalMemorySaleReportParameters()
{
    Reset();
}

void TFiscalMemorySaleReportParameters::Reset()
{
    RecordTypes = FMInfo().GetInt64MaskForSaleRecords();
    UseFromDateAndTime = false;
    TryEncodeDate(2016, 1, 1, FromDateAndTime);
    UseToDateAndTime = false;
    // The whole days of now are kept and one is added, so the upper bound is 00:00 of the next day
    // whatever the current time.
    ToDateAndTime = std::floor(NowDateTime()) + 1;
    FromTotalAmount = 0;
    ToTotalAmount = 0;
    AddSummary = false;
}

bool TFiscalMemorySaleReportParameters::RecordTypeIsInRange(TFMRecordType RecordType) const
{
    const uint64_t bit = FMInfo().TypeToInt64Type(RecordType);
    // Every bit of the kind must be set, not just one of them; a kind whose bit is 0 passes.
    return (RecordTypes & bit) == bit;
}

void TFiscalMemorySaleReportParameters::Store(ISettingsStore& S) const
{
    S.WriteValue(FMKey("FMSaleReportRecordTypes"), QVariant::fromValue<qlonglong>(static_cast<qlonglong>(RecordTypes)));
    S.WriteValue(FMKey("FMSaleReportUseFromDateAndTime"), UseFromDateAndTime);
    S.WriteValue(FMKey("FMSaleReportFromDateAndTime"), FromDateAndTime);
    S.WriteValue(FMKey("FMSaleReportUseToDateAndTime"), UseToDateAndTime);
    S.WriteValue(FMKey("FMSaleReportToDateAndTime"), ToDateAndTime);
    S.WriteValue(FMKey("FMSaleReportFromTotalAmount"), QVariant::fromValue<qlonglong>(FromTotalAmount));
    S.WriteValue(FMKey("FMSaleReportToTotalAmount"), QVariant::fromValue<qlonglong>(ToTotalAmount));
    S.WriteValue(FMKey("FMSaleReportAddSummary"), AddSummary);
}

void TFiscalMemorySaleReportParameters::Restore(const ISettingsStore& S)
{
    // Dates never stored start where the list filter starts: 2016-01-01 and
    // tomorrow 00:00.
    const TFiscalMemorySaleReportParameters firstRun;
    // Only the kinds fall back to StoredRecordTypesDefault; Reset's sale mask is not used here.
    RecordTypes = static_cast<uint64_t>(
        ReadStoredInt(S, FMKey("FMSaleReportRecordTypes"), static_cast<int64_t>(StoredRecordTypesDefault)));
    UseFromDateAndTime = ReadStoredBool(S, FMKey("FMSaleReportUseFromDateAndTime"));
    FromDateAndTime = ReadStoredDateTime(S, FMKey("FMSaleReportFromDateAndTime"), firstRun.FromDateAndTime);
    UseToDateAndTime = ReadStoredBool(S, FMKey("FMSaleReportUseToDateAndTime"));
    ToDateAndTime = ReadStoredDateTime(S, FMKey("FMSaleReportToDateAndTime"), firstRun.ToDateAndTime);
    FromTotalAmount = ReadStoredInt(S, FMKey("FMSaleReportFromTotalAmount"), 0);
    ToTotalAmount = ReadStoredInt(S, FMKey("FMSaleReportToTotalAmount"), 0);
    AddSummary = ReadStoredBool(S, FMKey("FMSaleReportAddSummary"));
}

void TFiscalMemorySaleReportParameters::TransferTo(TFiscalMemoryViewerParameters& V) const
{
    V.Reset();
    V.RecordTypes = RecordTypes;
    V.UseFromDateAndTime = UseFromDateAndTime;
    V.FromDateAndTime = FromDateAndTime;
    V.UseToDateAndTime = UseToDateAndTime;
    V.ToDateAndTime = ToDateAndTime;
}

bool TFiscalMemorySaleReportParameters::Edit(int Left, int Top)
{
    // The editor is copied out of the slot before it is called, and an empty slot gives false
    // without touching the parameters.
    const TFiscalMemorySaleReportParametersEditFunction editor = FMSaleReportEditor().Get();
    return editor ? editor(*this, Left, Top) : false;
}
