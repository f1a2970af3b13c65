#pragma once
// The values and rules of the protected-memory read parameters editor,
// without widgets: what each control shows, which controls are in use, and
// how the controls' values become parameters again.
//
// Read mode 0 is stream mode, 1 document mode; a software cash register is
// read in document mode only (the mode list is then out of use). The date-time
// bounds are in use only in document mode on a device with millisecond
// document times. An upper limit below its lower limit is shown as an empty
// edit, and an empty edit gives -1 (no upper limit) back.

#include "common/Types.h"

#include <QString>
#include <array>
#include <cstdint>

class TDeviceInfo;
class TProtectedMemoryReaderParameters;

class TProtectedMemoryReaderParametersEditorState {
public:
    static constexpr int KindCount = 8;
    static constexpr int StreamModeItem = 0;
    static constexpr int DocumentModeItem = 1;

    // Fills the controls from the parameters (and takes their device).
    void SetParameters(const TProtectedMemoryReaderParameters& Parameters);
    // Writes the controls into the parameters.
    void GetParameters(TProtectedMemoryReaderParameters& Parameters) const;
    // The defaults for the editor's device shown; the caller's object is
    // changed only by GetParameters.
    void ResetClick();
    void SelectAll();
    void SelectNone();
    // A click on the kind in Row inverts its tick.
    void ToggleDocument(int Row);

    bool ReadModeEnabled() const { return !FVirtualECR; }
    bool StreamControlsEnabled() const { return ReadMode == StreamModeItem; }
    bool DocumentControlsEnabled() const { return ReadMode == DocumentModeItem; }
    bool DateTimeControlsEnabled() const { return ReadMode == DocumentModeItem && FMillisecondTimes; }

    // The names of the kinds 1 to 8 in catalogue order; item i stands for
    // the type bit 1 << i.
    static QString DocumentName(int Row);

    TDeviceInfo* DeviceInfo() const { return FDeviceInfo; }

    int ReadMode = StreamModeItem;
    QString FromDailyReportNumber;
    QString ToDailyReportNumber;
    std::array<bool, KindCount> Documents{};
    QString FromJPKId;
    QString ToJPKId;
    bool UseFromDateAndTime = false;
    TDateTime FromDateAndTime = 0;
    bool UseToDateAndTime = false;
    TDateTime ToDateAndTime = 0;
    bool WithIDZ = false;
    bool ClearPreviousData = false;

private:
    void Show(const TProtectedMemoryReaderParameters& Parameters);

    TDeviceInfo* FDeviceInfo = nullptr;
    bool FVirtualECR = false;
    bool FMillisecondTimes = false;
};
