#include "viewers/ViewerDeviceChannel.h"

#include "device_link/Communication.h"

#include <mutex>

namespace {

std::mutex gLock;

AppServices::TViewerDeviceChannelProvider& Provider()
{
    static AppServices::TViewerDeviceChannelProvider p;
    return p;
}

} // namespace

AppServices::TViewerDeviceChannelProvider
AppServices::SetViewerDeviceChannelProvider(TViewerDeviceChannelProvider provider)
{
    std::lock_guard<std::mutex> g(gLock);
    std::swap(Provider(), provider);
    return provider;
}

TViewerDeviceChannel AppServices::ViewerDeviceChannel()
{
    TViewerDeviceChannelProvider p;
    {
        std::lock_guard<std::mutex> g(gLock);
        p = Provider();
    }
    return p ? p() : TViewerDeviceChannel();
}

TViewerChannelUse::TViewerChannelUse(const TViewerDeviceChannel& Channel) : FChannel(Channel.Channel)
{
    if (!FChannel || FChannel->IsOpen())
        return;
    FChannel->SetConfigString(Channel.StoredConfigString ? Channel.StoredConfigString() : QString());
    FChannel->Open();
    FOpenedHere = true;
}

TViewerChannelUse::~TViewerChannelUse()
{
    if (FOpenedHere)
        FChannel->Close();
}
