/*
 * Moves read parameters into editable control values and back again. SetParameters notes the
 * device, whether it is a software cash register and whether it keeps millisecond document times,
 * and then has Show fill the controls. ResetClick shows the defaults for that same device, so
 * SetParameters must run first for the device to count. GetParameters parses the edits, rebuilds
 * the kind mask from the ticks and widens the upper date to the end of its second.
 */
#include "device_link/ProtectedMemoryReaderParametersEditorState.h"

#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PMInfo.h"

#include <cmath>
#include <limits>

namespace {

// A decimal integer of the given range in the whole text; Fallback otherwise.
template <typename T>
T NumberOr(const QString& Text, T Fallback)
{
    bool ok = false;
    // toLongLong fails on empty or non-numeric text, so an empty upper-limit edit yields the
    // fallback -1; a value beyond T's range, such as "3000000000" for int32_t, yields it too.
    const qlonglong v = Text.trimmed().toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        return Fallback;
    return T(v);
}

} // namespace

QString TProtectedMemoryReaderParametersEditorState::DocumentName(int Row)
{
    // Rows count from 0 and catalogue items from 1; a row with no item gets an empty name.
    const TPMDocumentInfo* info = PMInfo().Item(Row + 1);
    return info ? info->Name() : QString();
}

void TProtectedMemoryReaderParametersEditorState::SetParameters(const TProtectedMemoryReaderParameters& Parameters)
{
    FDeviceInfo = Parameters.DeviceInfo();
    FVirtualECR = FDeviceInfo && FDeviceInfo->IsVirtualECR();
    FMillisecondTimes =
        FDeviceInfo && FDeviceInfo->FunkcjonalnosciUrzadzenia().Contains(TFunkcjonalnoscUrzadzenia::MilisekundowyCzasPM);
    Show(Parameters);
}

void TProtectedMemoryReaderParametersEditorState::Show(const TProtectedMemoryReaderParameters& P)
{
    // A software cash register always shows document mode, whatever StreamMode holds.
    ReadMode = FVirtualECR || !P.StreamMode ? DocumentModeItem : StreamModeItem;
    FromDailyReportNumber = QString::number(P.FromDailyReportNumber);
    ToDailyReportNumber = P.IsToDailyReportNumberUsed() ? QString::number(P.ToDailyReportNumber) : QString();
    for (int i = 0; i < KindCount; ++i)
        Documents[size_t(i)] = (P.Documents >> i) & 1;
    FromJPKId = QString::number(P.FromJPKId);
    ToJPKId = P.IsToJPKIdUsed() ? QString::number(P.ToJPKId) : QString();
    UseFromDateAndTime = P.UseFromDateAndTime;
    FromDateAndTime = P.FromDateAndTime;
    UseToDateAndTime = P.UseToDateAndTime;
    ToDateAndTime = P.ToDateAndTime;
    WithIDZ = P.WithIDZ;
    // Deleting what was read before is never offered unasked: the box shows
    // what the user chose last time.
    ClearPreviousData = P.ClearPreviousData;
}

void TProtectedMemoryReaderParametersEditorState::GetParameters(TProtectedMemoryReaderParameters& P) const
{
    P.StreamMode = ReadMode == StreamModeItem;
    P.FromDailyReportNumber = NumberOr<int32_t>(FromDailyReportNumber, 1);
    P.ToDailyReportNumber = NumberOr<int32_t>(ToDailyReportNumber, -1);
    int32_t mask = 0;
    for (int i = 0; i < KindCount; ++i)
        if (Documents[size_t(i)])
            mask |= int32_t(1) << i;
    P.Documents = mask;
    P.FromJPKId = NumberOr<int64_t>(FromJPKId, 1);
    P.ToJPKId = NumberOr<int64_t>(ToJPKId, -1);
    // The flags are cleared while the date-time controls are out of use, but the dates themselves
    // are still copied.
    P.UseFromDateAndTime = UseFromDateAndTime && DateTimeControlsEnabled();
    P.FromDateAndTime = FromDateAndTime;
    P.UseToDateAndTime = UseToDateAndTime && DateTimeControlsEnabled();
    // The upper bound takes in the whole second the selector shows.
    int64_t ms = std::llround(ToDateAndTime * 86400000.0);
    // Brings ms down to a whole second; the double modulo keeps the remainder non-negative when ms
    // is below 0. Example: 12:00:05.400 is ...5400 ms, which becomes ...5000, and adding 999 gives
    // 12:00:05.999.
    ms -= ((ms % 1000) + 1000) % 1000;
    P.ToDateAndTime = double(ms + 999) / 86400000.0;
    P.WithIDZ = WithIDZ;
    P.ClearPreviousData = ClearPreviousData;
}

void TProtectedMemoryReaderParametersEditorState::ResetClick()
{
    // A fresh object built with the editor's device; the constructor has already run its Reset.
    TProtectedMemoryReaderParameters defaults(FDeviceInfo);
    if (FVirtualECR)
        defaults.ResetForVirtualECR();
    Show(defaults);
}

void TProtectedMemoryReaderParametersEditorState::SelectAll()
{
    Documents.fill(true);
}

void TProtectedMemoryReaderParametersEditorState::SelectNone()
{
    Documents.fill(false);
}

void TProtectedMemoryReaderParametersEditorState::ToggleDocument(int Row)
{
    // Rows outside the kind list are ignored.
    if (Row >= 0 && Row < KindCount)
        Documents[size_t(Row)] = !Documents[size_t(Row)];
}
