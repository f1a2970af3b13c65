#pragma once
// Before data of a device is read or replaced, each open viewer of that
// device (of one kind, matched by the exact unique number, in child-window
// order) is closed after its own Yes/No confirmation (No is the default).

#include "app/ViewerWindow.h"

#include <QString>
#include <vector>

// False at the first No (viewers closed before stay closed); true when every
// listed viewer was closed or none was open. Pending events are processed
// after each closing.
bool ConfirmCloseDeviceViewers(const std::vector<IViewerWindow*>& viewers, TViewerKind kind,
                               const QString& uniqueNumber);
