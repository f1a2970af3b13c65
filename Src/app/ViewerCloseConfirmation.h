#pragma once
// Before a device's folder is replaced, each open viewer of that device (one
// kind, the exact unique number, child-window order) is closed after the
// device reads' own Yes/No confirmation (No is the default button).

#include "app/ViewerWindow.h"

#include <QString>
#include <vector>

// False at the first No (viewers closed before stay closed); true when every
// listed viewer was closed or none was open. Pending events are processed
// after each closing.
bool ConfirmCloseDeviceViewers(const std::vector<IViewerWindow*>& viewers, TViewerKind kind,
                               const QString& uniqueNumber);
