#pragma once
// The device channel as the main window holds it: created once when the window
// is created, owned for the whole run and freed first when the window is
// destroyed. The device commands configure, open and close it around each
// command; the window itself never opens it.
//
// The serial/TCP channel is made by the factory installed before the window is
// created; without one the window holds a channel that refuses to open.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QObject;
class TCommunication;

class IDeviceChannel {
public:
    virtual ~IDeviceChannel() = default;
    // The connection configuration string used by the next Open.
    virtual void SetConfigString(const QString& configString) = 0;
    virtual bool Open() = 0;
    virtual bool Close() = 0;
    virtual bool IsOpen() = 0;
    // A time-out for the reads of one command, and the one in force before.
    virtual void ReplaceTimeout(int32_t timeout) = 0;
    virtual void RestoreTimeout() = 0;
    // The device link the readers talk through (null for a channel that has
    // none, such as the refusing one).
    virtual TCommunication* Communication() = 0;
};

// Makes the channel; `receiver` is the window told about received data.
using TDeviceChannelFactory = std::function<std::unique_ptr<IDeviceChannel>(QObject* receiver)>;

namespace AppServices {
// Installs the maker of the main window's channel; returns the previous one.
TDeviceChannelFactory SetDeviceChannelFactory(TDeviceChannelFactory factory);
// A channel from the installed factory (or the refusing one).
std::unique_ptr<IDeviceChannel> MakeDeviceChannel(QObject* receiver);
} // namespace AppServices
