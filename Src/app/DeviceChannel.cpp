/*
 * Keeps one process-wide channel maker behind a mutex. SetDeviceChannelFactory swaps a new maker
 * in and hands back the old one. MakeDeviceChannel copies the current maker under the lock and
 * calls it after the lock is released. When no maker is installed, or the maker returns null, it
 * falls back to a channel that refuses to open.
 */
#include "app/DeviceChannel.h"

#include "common/Common.h"

#include <mutex>

namespace {

// Stands in until a transport is installed: it never opens.
class TNoDeviceChannel : public IDeviceChannel {
public:
    void SetConfigString(const QString&) override {}
    bool Open() override { throw ENotImplementedYet(); }
    bool Close() override { return true; }
    bool IsOpen() override { return false; }
    void ReplaceTimeout(int32_t) override {}
    void RestoreTimeout() override {}
    TCommunication* Communication() override { return nullptr; }
};

std::mutex gDeviceChannelLock;
TDeviceChannelFactory& Factory()
{
    static TDeviceChannelFactory f;
    return f;
}

} // namespace

namespace AppServices {

TDeviceChannelFactory SetDeviceChannelFactory(TDeviceChannelFactory factory)
{
    std::lock_guard<std::mutex> g(gDeviceChannelLock);
    std::swap(Factory(), factory);
    return factory;
}

std::unique_ptr<IDeviceChannel> MakeDeviceChannel(QObject* receiver)
{
    TDeviceChannelFactory f;
    {
        std::lock_guard<std::mutex> g(gDeviceChannelLock);
        // The maker is copied so it runs without the lock held; a maker that installed another
        // factory from inside would otherwise lock the non-recursive mutex twice.
        f = Factory();
    }
    if (f)
        if (auto c = f(receiver))
            return c;
    return std::make_unique<TNoDeviceChannel>();
}

} // namespace AppServices
