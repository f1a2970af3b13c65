#pragma once
// What every viewer of device data tells about itself: its kind (the
// fiscal-memory viewer and its descendants, or the protected-memory viewer and
// its descendants) and the unique number of the device it shows. The
// selector of open viewers and the read commands find viewers through it.

#include <QString>

enum class TViewerKind { FiscalMemory, ProtectedMemory };

class IDeviceViewer {
public:
    virtual ~IDeviceViewer() = default;
    virtual TViewerKind ViewerKind() const = 0;
    // The device information's unique number (NumerUnikatowy).
    virtual QString ViewerUniqueNumber() const = 0;
};
