/*
 * Keeps the one installed viewer opener behind a mutex and hands it out. When none is installed,
 * it falls back to a shared opener that throws ENotImplementedYet on each call.
 */
#include "app/ReadCommandsHost.h"

#include "common/Common.h"

#include <mutex>

namespace {

// Stands in until the viewers install their opener.
class TNoViewerOpener : public IViewerOpener {
public:
    void ShowFiscalMemoryViewer(const TDeviceInfo&) override { throw ENotImplementedYet(); }
    void ShowProtectedMemoryViewer(const TDeviceInfo&) override { throw ENotImplementedYet(); }
};

std::mutex gReadCommandsHostLock;
std::shared_ptr<IViewerOpener>& InstalledViewerOpener()
{
    // A function-local static is built on first use, so it does not depend on the order of static
    // initialisation.
    static std::shared_ptr<IViewerOpener> o;
    return o;
}

} // namespace

namespace AppServices {

void SetViewerOpener(std::shared_ptr<IViewerOpener> opener)
{
    std::lock_guard<std::mutex> g(gReadCommandsHostLock);
    InstalledViewerOpener() = std::move(opener);
}

IViewerOpener& ViewerOpener()
{
    static TNoViewerOpener none;
    std::lock_guard<std::mutex> g(gReadCommandsHostLock);
    // An installed opener takes precedence; an empty pointer selects the throwing fallback.
    return InstalledViewerOpener() ? *InstalledViewerOpener() : static_cast<IViewerOpener&>(none);
}

} // namespace AppServices
