/*
 * Forwards each IDeviceChannel call to one owned TCommunication, built with the receiver passed
 * in. InstallCommunicationChannel registers a factory that makes a new channel like this for each
 * request.
 */
#include "app/CommunicationChannel.h"

#include "device_link/Communication.h"

TCommunicationChannel::TCommunicationChannel(QObject* receiver)
    : FCommunication(std::make_unique<TCommunication>(receiver))
{
}

TCommunicationChannel::~TCommunicationChannel() = default;

void TCommunicationChannel::SetConfigString(const QString& configString)
{
    FCommunication->SetConfigString(configString);
}

bool TCommunicationChannel::Open() { return FCommunication->Open(); }
bool TCommunicationChannel::Close() { return FCommunication->Close(); }
bool TCommunicationChannel::IsOpen() { return FCommunication->IsOpen(); }
void TCommunicationChannel::ReplaceTimeout(int32_t timeout) { FCommunication->ReplaceTimeout(timeout); }
void TCommunicationChannel::RestoreTimeout() { FCommunication->RestoreTimeout(); }

namespace AppServices {

void InstallCommunicationChannel()
{
    // The factory takes over from any earlier one, and each call returns a fresh channel that the
    // caller owns.
    SetDeviceChannelFactory([](QObject* receiver) -> std::unique_ptr<IDeviceChannel> {
        return std::make_unique<TCommunicationChannel>(receiver);
    });
}

} // namespace AppServices
