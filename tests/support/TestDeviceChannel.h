#pragma once
// A channel wired to a test device in the same process: the device served on
// one end of a socket pair, the channel's transport on the other. Reconnect
// makes a new pair. Header-only: it needs the device link library, which
// only its tests link.

#include "device_link/ByteTransport.h"
#include "device_link/Communication.h"
#include "support/TestDeviceServer.h"

#include <memory>

struct TTestDeviceChannel {
    explicit TTestDeviceChannel(int Baud = 0, int Timeout = 500)
        : Device(std::make_shared<TTestDevice>()), Server(Device, Baud)
    {
        Channel.SetTransportFactory([this] {
            return std::make_unique<TByteTransport>(Server.ServeInProcess(), TCommunicationKind::ckTCPIP,
                                                    QStringLiteral("test device"));
        });
        Channel.Open();
        Channel.SetTimeout(Timeout);
    }
    ~TTestDeviceChannel() { Channel.Close(); }

    std::shared_ptr<TTestDevice> Device;
    TTestDeviceServer Server;
    TCommunication Channel;
};
