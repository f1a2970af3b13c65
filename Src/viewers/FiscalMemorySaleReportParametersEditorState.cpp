/*
 * Keeps the editor's working copy of the sale-report parameters. The constructor builds one row
 * per sale kind and SetParameters loads an object into it. The click handlers change only this
 * state, and GetParameters writes it back into an object. Total bounds are held as amount text and
 * converted in both directions.
 */
#include "viewers/FiscalMemorySaleReportParametersEditorState.h"

#include "common/Conversions.h"
#include "device_model/FMRecordCatalogue.h"
#include "viewers/FiscalMemorySaleReportParameters.h"

TFiscalMemorySaleReportParametersEditorState::TFiscalMemorySaleReportParametersEditorState()
{
    const TFMInfo& info = FMInfo();
    // The loop starts at item 1, so catalogue item 0 never becomes a row.
    for (int i = 1; i < info.Count(); ++i) {
        const TFMRecordInfo* row = info.Item(i);
        if (TFMInfo::IsSaleRecord(row->RecordType()))
            RecordTypes.push_back({row->Name(), row->Int64Type(), false});
    }
    TryEncodeDate(2016, 1, 1, FromDateAndTime);
    // Both bounds start at 2016-01-01 until SetParameters replaces them.
    ToDateAndTime = FromDateAndTime;
}

void TFiscalMemorySaleReportParametersEditorState::RecordTypesClick(int Row)
{
    // A row outside the list is ignored.
    if (Row >= 0 && Row < static_cast<int>(RecordTypes.size()))
        RecordTypes[static_cast<size_t>(Row)].Checked = !RecordTypes[static_cast<size_t>(Row)].Checked;
}

void TFiscalMemorySaleReportParametersEditorState::SelectAllClick()
{
    for (TRow& r : RecordTypes)
        r.Checked = true;
}

void TFiscalMemorySaleReportParametersEditorState::SelectNoneClick()
{
    for (TRow& r : RecordTypes)
        r.Checked = false;
}

void TFiscalMemorySaleReportParametersEditorState::ResetClick()
{
    // A new object's values are loaded, Reset's four sale kinds checked among them; the edited
    // object is untouched until GetParameters.
    SetParameters(TFiscalMemorySaleReportParameters());
}

void TFiscalMemorySaleReportParametersEditorState::SetFromDateAndTimeToNowClick()
{
    FromDateAndTime = NowDateTime();
}
void TFiscalMemorySaleReportParametersEditorState::SetToDateAndTimeToNowClick()
{
    ToDateAndTime = NowDateTime();
}

uint64_t TFiscalMemorySaleReportParametersEditorState::GetCheckedRecordTypes() const
{
    uint64_t mask = 0;
    for (const TRow& r : RecordTypes)
        if (r.Checked)
            mask |= r.Bit;
    return mask;
}

void TFiscalMemorySaleReportParametersEditorState::SetParameters(const TFiscalMemorySaleReportParameters& P)
{
    for (TRow& r : RecordTypes)
        r.Checked = (P.RecordTypes & r.Bit) != 0;
    UseFromDateAndTime = P.UseFromDateAndTime;
    FromDateAndTime = P.FromDateAndTime;
    UseToDateAndTime = P.UseToDateAndTime;
    ToDateAndTime = P.ToDateAndTime;
    FromTotalAmount = TConverter::IntValueToAmountStr(P.FromTotalAmount);
    ToTotalAmount = TConverter::IntValueToAmountStr(P.ToTotalAmount);
    AddSummary = P.AddSummary;
}

void TFiscalMemorySaleReportParametersEditorState::GetParameters(TFiscalMemorySaleReportParameters& P) const
{
    P.RecordTypes = GetCheckedRecordTypes();
    P.UseFromDateAndTime = UseFromDateAndTime;
    P.FromDateAndTime = FromDateAndTime;
    P.UseToDateAndTime = UseToDateAndTime;
    P.ToDateAndTime = ToDateAndTime;
    // Text that is not an amount becomes 0, so two unreadable bounds read as no total limit.
    P.FromTotalAmount = TConverter::AmountStrToIntValueDef(FromTotalAmount, 0);
    P.ToTotalAmount = TConverter::AmountStrToIntValueDef(ToTotalAmount, 0);
    P.AddSummary = AddSummary;
}
