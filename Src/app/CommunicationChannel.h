#pragma once
// The main window's channel over the device link: a TCommunication (serial
// port or TCP/IP, chosen by the configuration string) behind IDeviceChannel.

#include "app/DeviceChannel.h"

#include <memory>

class TCommunicationChannel : public IDeviceChannel {
public:
    explicit TCommunicationChannel(QObject* receiver = nullptr);
    ~TCommunicationChannel() override;

    void SetConfigString(const QString& configString) override;
    bool Open() override;
    bool Close() override;
    bool IsOpen() override;
    void ReplaceTimeout(int32_t timeout) override;
    void RestoreTimeout() override;
    TCommunication* Communication() override { return FCommunication.get(); }

private:
    std::unique_ptr<TCommunication> FCommunication;
};

namespace AppServices {
// Installs the channel over the device link as the main window's channel.
void InstallCommunicationChannel();
} // namespace AppServices
