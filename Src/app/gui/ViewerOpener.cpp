/*
 * Each method passes the device info straight to the global function of the same name, which shows
 * that viewer.
 */
#include "app/gui/ViewerOpener.h"

#include "viewers/gui/FiscalMemoryViewer.h"
#include "viewers/gui/ProtectedMemoryViewer.h"

void TViewerOpener::ShowFiscalMemoryViewer(const TDeviceInfo& Info)
{
    ::ShowFiscalMemoryViewer(Info);
}

void TViewerOpener::ShowProtectedMemoryViewer(const TDeviceInfo& Info)
{
    ::ShowProtectedMemoryViewer(Info);
}
