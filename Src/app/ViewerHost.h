#pragma once
// The main window's child windows as the data commands see them: the open
// viewers, the opening of new ones and the window's reactions. The window
// implements it over its real viewers; tests give their own.

#include "app/ViewerWindow.h"

#include <QString>
#include <vector>

class TDeviceInfo;

class IViewerHost {
public:
    virtual ~IViewerHost() = default;

    // The open viewers in child-window order.
    virtual std::vector<IViewerWindow*> Viewers() = 0;
    // The active child window when it is a viewer, else null.
    virtual IViewerWindow* ActiveViewer() = 0;

    // A viewer on a stored folder: validated, the device information loaded
    // from its parent, the data brought into the device's storage when the
    // folder lies elsewhere.
    virtual void OpenFiscalMemoryViewer(const QString& folder) = 0;
    virtual void OpenProtectedMemoryViewer(const QString& folder) = 0;
    // A viewer on the device's own storage (it copies the information).
    virtual void ShowFiscalMemoryViewer(const TDeviceInfo& deviceInfo) = 0;
    virtual void ShowProtectedMemoryViewer(const TDeviceInfo& deviceInfo) = 0;

    // Commands that need a child window follow the windows open now.
    virtual void EnableChildActions() = 0;
    // Each open viewer of the kind and unique number is asked to close after
    // its own confirmation; false as soon as one is declined.
    virtual bool ConfirmCloseViewers(TViewerKind kind, const QString& uniqueNumber) = 0;
    // Shows the print menu of a viewer kind below the print button.
    virtual void ShowPrintMenu(TViewerKind kind) = 0;
};
