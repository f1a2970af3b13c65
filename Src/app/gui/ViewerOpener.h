#pragma once
// The read commands open the data they have stored in the program's viewer
// windows.

#include "app/ReadCommandsHost.h"

class TViewerOpener : public IViewerOpener {
public:
    void ShowFiscalMemoryViewer(const TDeviceInfo& Info) override;
    void ShowProtectedMemoryViewer(const TDeviceInfo& Info) override;
};
