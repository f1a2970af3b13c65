#include "app/StoredDataReaders.h"

#include "common/Common.h"

#include <mutex>

namespace {

class TMissingReaders : public IStoredDataReaders {
public:
    int64_t ReadProtectedMemoryCard(const QString&, TDeviceInfo&, bool) override { throw ENotImplementedYet(); }
    int64_t ReadVirtualECRFile(const QString&, bool, TDeviceInfo&) override { throw ENotImplementedYet(); }
};

std::mutex gLock;
std::shared_ptr<IStoredDataReaders>& Installed()
{
    static std::shared_ptr<IStoredDataReaders> r = std::make_shared<TMissingReaders>();
    return r;
}

} // namespace

std::shared_ptr<IStoredDataReaders> SetStoredDataReaders(std::shared_ptr<IStoredDataReaders> readers)
{
    std::lock_guard<std::mutex> g(gLock);
    auto old = Installed();
    Installed() = readers ? std::move(readers) : std::make_shared<TMissingReaders>();
    return old;
}

std::shared_ptr<IStoredDataReaders> StoredDataReaders()
{
    std::lock_guard<std::mutex> g(gLock);
    return Installed();
}
