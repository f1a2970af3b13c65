/*
 * Holds the filter editor's model: the kind lines, the single- or multi-choice mode, four bound
 * switches, and their texts or date-times. Load copies parameters in through SetUse so the
 * number/date exclusion applies. Store writes them back. ResetToDefaults builds fresh parameters
 * of the current mode and runs them through Load. The mode only ever moves from several kinds to
 * one, and only in Load.
 */
#include "device_model/FiscalMemoryFilterEditorState.h"

#include <limits>
#include <memory>

TUnitText rstrFMFilterViewerCaption{"FiscalMemory.Filter.Parameters.Editor", "Filtr zapisów"};
TUnitText rstrFMFilterReaderCaption{"FiscalMemory.Filter.Parameters.Editor", "Odczytywane zapisy"};

namespace {

constexpr TDateTime DefaultSelectorDateTime = 42370.0; // 2016-01-01 00:00

bool IsNumberBound(TFMFilterBound b)
{
    return b == TFMFilterBound::FromRecordNumber || b == TFMFilterBound::ToRecordNumber;
}

} // namespace

TFiscalMemoryFilterEditorState::TFiscalMemoryFilterEditorState()
    : FromRecordNumberText(QStringLiteral("0")), ToRecordNumberText(QStringLiteral("0")),
      FromDateAndTime(DefaultSelectorDateTime), ToDateAndTime(DefaultSelectorDateTime)
{
    FRecordTypes.FillFromCatalogue();
}

QString TFiscalMemoryFilterEditorState::WindowTitle() const
{
    return (FAllowMultiCheck ? rstrFMFilterViewerCaption : rstrFMFilterReaderCaption).Text();
}

QString TFiscalMemoryFilterEditorState::Caption(TFMFilterBound Bound)
{
    switch (Bound) {
    case TFMFilterBound::FromRecordNumber: return QStringLiteral("Od zapisu nr");
    case TFMFilterBound::ToRecordNumber: return QStringLiteral("Do zapisu nr");
    case TFMFilterBound::FromDateAndTime: return QStringLiteral("Od daty i czasu");
    case TFMFilterBound::ToDateAndTime: return QStringLiteral("Do daty i czasu");
    }
    // Reached only for a value outside the four enumerators.
    return QString();
}

void TFiscalMemoryFilterEditorState::Load(const TFiscalMemoryFilterParameters& Parameters)
{
    if (Parameters.SingleRecordType())
        FAllowMultiCheck = false;
    // Single is taken from the mode after the switch above, so reader parameters mark at most one
    // line.
    FRecordTypes.CheckByMask(Parameters.RecordTypes, !FAllowMultiCheck);
    ClearPreviousData = Parameters.ClearPreviousData;
    // SetUse returns early when a bound already has the wanted value; in that case it clears
    // nothing in the other group.
    SetUse(TFMFilterBound::FromRecordNumber, Parameters.UseFromRecordNumber);
    FromRecordNumberText = QString::number(Parameters.FromRecordNumber);
    SetUse(TFMFilterBound::ToRecordNumber, Parameters.UseToRecordNumber);
    ToRecordNumberText = QString::number(Parameters.ToRecordNumber);
    SetUse(TFMFilterBound::FromDateAndTime, Parameters.UseFromDateAndTime);
    FromDateAndTime = Parameters.FromDateAndTime;
    SetUse(TFMFilterBound::ToDateAndTime, Parameters.UseToDateAndTime);
    ToDateAndTime = Parameters.ToDateAndTime;
}

void TFiscalMemoryFilterEditorState::Store(TFiscalMemoryFilterParameters& Parameters) const
{
    Parameters.RecordTypes = FRecordTypes.CheckedMask();
    Parameters.ClearPreviousData = ClearPreviousData;
    bool inRange = true;
    Parameters.UseFromRecordNumber = Use(TFMFilterBound::FromRecordNumber);
    ParseRecordNumber(FromRecordNumberText, Parameters.FromRecordNumber, inRange);
    Parameters.UseToRecordNumber = Use(TFMFilterBound::ToRecordNumber);
    ParseRecordNumber(ToRecordNumberText, Parameters.ToRecordNumber, inRange);
    Parameters.UseFromDateAndTime = Use(TFMFilterBound::FromDateAndTime);
    Parameters.FromDateAndTime = FromDateAndTime;
    Parameters.UseToDateAndTime = Use(TFMFilterBound::ToDateAndTime);
    Parameters.ToDateAndTime = ToDateAndTime;
}

void TFiscalMemoryFilterEditorState::ResetToDefaults()
{
    // The concrete class picks the mode's defaults. Viewer parameters are not single-kind, so
    // multi-check stays on. Reader parameters keep single choice.
    std::unique_ptr<TFiscalMemoryFilterParameters> defaults;
    if (FAllowMultiCheck)
        defaults = std::make_unique<TFiscalMemoryViewerParameters>();
    else
        defaults = std::make_unique<TFiscalMemoryReaderParameters>();
    defaults->Reset();
    Load(*defaults);
}

void TFiscalMemoryFilterEditorState::ClickRecordType(int Row)
{
    if (Row >= 0 && Row < FRecordTypes.Count()) {
        FCurrentRow = Row;
        TRecordType& item = FRecordTypes.Item(Row);
        // FCurrentRow moves only on an in-range row. A row outside the list reapplies the
        // single-kind rule to the previous current row.
        item.SetChecked(!item.Checked());
    }
    if (FAllowMultiCheck)
        return;
    // One kind: the current line is the marked one.
    const int checked = FRecordTypes.CheckedCount();
    if (checked == 0) {
        if (FCurrentRow >= 0 && FCurrentRow < FRecordTypes.Count())
            FRecordTypes.Item(FCurrentRow).SetChecked(true);
    } else if (checked > 1) {
        for (int i = 0; i < FRecordTypes.Count(); ++i)
            FRecordTypes.Item(i).SetChecked(i == FCurrentRow);
    }
}

void TFiscalMemoryFilterEditorState::SelectAll()
{
    for (int i = 0; i < FRecordTypes.Count(); ++i)
        FRecordTypes.Item(i).SetChecked(true);
}

void TFiscalMemoryFilterEditorState::SelectNone()
{
    FRecordTypes.UncheckAll();
}

void TFiscalMemoryFilterEditorState::SetUse(TFMFilterBound Bound, bool Value)
{
    if (FUse[int(Bound)] == Value)
        return;
    FUse[int(Bound)] = Value;
    // Computed after the store, so the flags include the bound just set. Example: with
    // FromDateAndTime on, SetUse(ToRecordNumber, true) makes numbers true, so both date switches
    // go off. When a bound is switched off, its partner may keep its group on, which clears the
    // other group again, but that group is already off.
    const bool numbers = Use(TFMFilterBound::FromRecordNumber) || Use(TFMFilterBound::ToRecordNumber);
    const bool dates = Use(TFMFilterBound::FromDateAndTime) || Use(TFMFilterBound::ToDateAndTime);
    if (IsNumberBound(Bound) && numbers) {
        FUse[int(TFMFilterBound::FromDateAndTime)] = false;
        FUse[int(TFMFilterBound::ToDateAndTime)] = false;
    } else if (!IsNumberBound(Bound) && dates) {
        FUse[int(TFMFilterBound::FromRecordNumber)] = false;
        FUse[int(TFMFilterBound::ToRecordNumber)] = false;
    }
}

bool TFiscalMemoryFilterEditorState::ParseRecordNumber(const QString& Text, int32_t& Value, bool& InRange)
{
    bool ok = false;
    // The text is trimmed and read in base 10, so " 12 " gives 12. A text beyond the 64-bit range
    // fails toLongLong, so it reads as no number: Value 0, InRange true.
    const qlonglong v = Text.trimmed().toLongLong(&ok, 10);
    InRange = true;
    if (!ok) {
        Value = 0;
        return false;
    }
    InRange = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
    // Outside the range: the low 32 bits (OK refuses such a text first).
    Value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<qulonglong>(v)));
    return true;
}

bool TFiscalMemoryFilterEditorState::Check(TFMFilterBound& Field, QString& Text) const
{
    // From is tested before To, so when both are out of range, Field names FromRecordNumber. A
    // text that is no number passes.
    for (TFMFilterBound b : {TFMFilterBound::FromRecordNumber, TFMFilterBound::ToRecordNumber}) {
        const QString& text =
            b == TFMFilterBound::FromRecordNumber ? FromRecordNumberText : ToRecordNumberText;
        int32_t value = 0;
        bool inRange = true;
        ParseRecordNumber(text, value, inRange);
        // A bound not in force never fails, whatever its text.
        if (Use(b) && !inRange) {
            Field = b;
            Text = text.trimmed();
            return false;
        }
    }
    return true;
}
