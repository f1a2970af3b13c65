/*
 * Keeps the installed channel provider and hands out the channel it yields. Around a device
 * command it opens the channel only when it is closed, and closes it only when it was opened here.
 */
#include "viewers/ViewerDeviceChannel.h"

#include "common/InstalledService.h"
#include "device_link/Communication.h"

namespace {

TInstalledService<AppServices::TViewerDeviceChannelProvider>& Provider()
{
    // A function-local static is built on first use, so installing a provider does not depend on
    // the order in which static objects are initialized.
    static TInstalledService<AppServices::TViewerDeviceChannelProvider> p;
    return p;
}

} // namespace

AppServices::TViewerDeviceChannelProvider
AppServices::SetViewerDeviceChannelProvider(TViewerDeviceChannelProvider provider)
{
    return Provider().Set(std::move(provider));
}

TViewerDeviceChannel AppServices::ViewerDeviceChannel()
{
    const TViewerDeviceChannelProvider p = Provider().Get();
    return p ? p() : TViewerDeviceChannel();
}

TViewerChannelUse::TViewerChannelUse(const TViewerDeviceChannel& Channel) : FChannel(Channel.Channel)
{
    // FOpenedHere stays false for an open channel or no channel, so the destructor leaves such a
    // channel as it found it.
    if (!FChannel || FChannel->IsOpen())
        return;
    FChannel->SetConfigString(Channel.StoredConfigString ? Channel.StoredConfigString() : QString());
    // If Open throws, the constructor never completes and no destructor runs, so nothing is
    // closed.
    FChannel->Open();
    FOpenedHere = true;
}

TViewerChannelUse::~TViewerChannelUse()
{
    if (FOpenedHere)
        FChannel->Close();
}
