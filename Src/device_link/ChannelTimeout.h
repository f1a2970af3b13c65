#pragma once
// Replaces a channel's time-out for the life of the scope and puts the
// previous one back however the scope is left.

#include "device_link/Communication.h"

class TChannelTimeout {
public:
    TChannelTimeout(TCommunication& Channel, int32_t Timeout) : FChannel(Channel) { FChannel.ReplaceTimeout(Timeout); }
    ~TChannelTimeout() { FChannel.RestoreTimeout(); }
    TChannelTimeout(const TChannelTimeout&) = delete;
    TChannelTimeout& operator=(const TChannelTimeout&) = delete;

private:
    TCommunication& FChannel;
};
