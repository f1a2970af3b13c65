#pragma once
// What a protected-memory read asks of a device: stream mode (all documents
// of a range of daily reports) or document mode (documents of the chosen
// kinds in a range of JPK ids or, on devices with millisecond document times,
// from a date and time), whether only documents carrying an IDZ are wanted,
// and whether the data read earlier are deleted (replaced) by the read.
//
// An upper limit counts only when it is not below its lower limit; otherwise
// the range is open at the top (IsToDailyReportNumberUsed, IsToJPKIdUsed).
//
// Stored values: "ProtectedMemoryReader" followed by the field's name. The
// main window's form storage answers 0 for the numbers and dates before
// anything was stored; Restore reads such a number, which names no daily
// report and no document, as the first one (1), so an untouched first read
// reads everything rather than "daily report 0 only". Edited with
// gui/ProtectedMemoryReaderParametersEditor.h.

#include "common/Types.h"

#include <cstdint>

class ISettingsStore;
class TDeviceInfo;

// Midnight of 2016-01-01.
inline constexpr TDateTime PMReaderDefaultFromDateAndTime = 42370.0;

class TProtectedMemoryReaderParameters {
public:
    explicit TProtectedMemoryReaderParameters(TDeviceInfo* ADeviceInfo = nullptr);

    // Stream mode from daily report 1, open at the top, all eight kinds, JPK
    // ids from 1, no date-time bounds, no IDZ filter, previous data cleared.
    void Reset();
    // The same, in document mode (software cash registers).
    void ResetForVirtualECR();

    void Store(ISettingsStore& Storage) const;
    void Restore(const ISettingsStore& Storage);

    bool IsToDailyReportNumberUsed() const { return ToDailyReportNumber >= FromDailyReportNumber; }
    bool IsToJPKIdUsed() const { return ToJPKId >= FromJPKId; }

    TDeviceInfo* DeviceInfo() const { return FDeviceInfo; }

    int64_t FromJPKId = 1;
    int64_t ToJPKId = -1;
    bool UseFromDateAndTime = false;
    TDateTime FromDateAndTime = PMReaderDefaultFromDateAndTime;
    bool UseToDateAndTime = false;
    TDateTime ToDateAndTime = 0;
    bool WithIDZ = false;
    int32_t Documents = 255;
    bool StreamMode = true;
    int32_t FromDailyReportNumber = 1;
    int32_t ToDailyReportNumber = -1;
    bool ClearPreviousData = true;

private:
    TDeviceInfo* FDeviceInfo;
};
