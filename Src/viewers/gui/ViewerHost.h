#pragma once
// Where the viewers' windows live and how their commands run: the
// application shell installs its main window's ways (a child window of its
// multiple-document area; commands in its guard, which shows failures in the
// central error display). Without a host a viewer is a window of its own and
// a failing command shows its error in the error box.
//
// While one viewer's command runs, the other viewers' windows are disabled
// (RunViewerCommand does that around the host's guard).

#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TDeviceInfo;

struct TViewerHost {
    // Shows the new viewer window (owned by the host from then on).
    std::function<void(QWidget* viewer)> AddViewer;
    // Runs a command; no exception leaves it.
    std::function<void(const std::function<void()>& command)> RunCommand;
};

namespace AppServices {
// Installs the host; returns the previous one.
TViewerHost SetViewerHost(TViewerHost host);
} // namespace AppServices

void AddViewerWindow(QWidget* viewer);
// Makes a viewer of the device and hands it to the host; a device the viewer
// refuses leaves no window behind.
template <class TViewer>
TViewer* ShowViewerWindow(const TDeviceInfo& deviceInfo)
{
    auto viewer = std::make_unique<TViewer>();
    viewer->SetDeviceInfo(deviceInfo);
    TViewer* shown = viewer.release();
    AddViewerWindow(shown);
    return shown;
}
// Runs a viewer's command: the other viewer windows beside `viewer` are
// disabled meanwhile; a failure goes to the host's error display.
void RunViewerCommand(QWidget* viewer, const std::function<void()>& command);
