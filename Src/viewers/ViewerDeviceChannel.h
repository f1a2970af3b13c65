#pragma once
// The main window's device channel as the viewers' device commands use it
// (the periodical report on a fiscal printer, the reprint of a document):
// the channel itself and the stored connection configuration string
// ("CommunicationConfigString"). The main window installs the provider; until
// then there is no channel, and a device command raises
// ECommunicationObjectNotAssigned.
//
// TViewerChannelUse opens the channel with the stored configuration string
// only when it is closed and closes it at the end only then, so a channel
// that was open stays open.

#include <QString>
#include <functional>

class TCommunication;

struct TViewerDeviceChannel {
    TCommunication* Channel = nullptr;
    // The stored configuration string, read when the channel must be opened.
    std::function<QString()> StoredConfigString;
};

namespace AppServices {
using TViewerDeviceChannelProvider = std::function<TViewerDeviceChannel()>;
// Installs the provider; returns the previous one.
TViewerDeviceChannelProvider SetViewerDeviceChannelProvider(TViewerDeviceChannelProvider provider);
// The main window's channel (none without a provider).
TViewerDeviceChannel ViewerDeviceChannel();
} // namespace AppServices

class TViewerChannelUse {
public:
    // Opens a closed channel (its configuration string set first); failures
    // to open pass on. Nothing without a channel.
    explicit TViewerChannelUse(const TViewerDeviceChannel& Channel);
    // Closes the channel when it was opened here.
    ~TViewerChannelUse();
    TViewerChannelUse(const TViewerChannelUse&) = delete;
    TViewerChannelUse& operator=(const TViewerChannelUse&) = delete;

    TCommunication* Channel() const { return FChannel; }
    bool OpenedHere() const { return FOpenedHere; }

private:
    TCommunication* FChannel = nullptr;
    bool FOpenedHere = false;
};
