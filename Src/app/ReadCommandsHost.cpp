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

std::mutex gLock;
std::shared_ptr<IViewerOpener>& Opener()
{
    static std::shared_ptr<IViewerOpener> o;
    return o;
}

} // namespace

namespace AppServices {

void SetViewerOpener(std::shared_ptr<IViewerOpener> opener)
{
    std::lock_guard<std::mutex> g(gLock);
    Opener() = std::move(opener);
}

IViewerOpener& ViewerOpener()
{
    static TNoViewerOpener none;
    std::lock_guard<std::mutex> g(gLock);
    return Opener() ? *Opener() : static_cast<IViewerOpener&>(none);
}

} // namespace AppServices
