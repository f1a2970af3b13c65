#include "device_link/ReaderClock.h"

#include "common/ProgressInfo.h"
#include "device_link/MonotonicClock.h"

namespace {

class TSystemReaderClock final : public IReaderClock {
public:
    int64_t NowMilliseconds() override { return MonotonicMilliseconds(); }
    // The user may stop the operation in the middle of a pause.
    void Sleep(int Milliseconds) override { ProgressInfoSleep(Milliseconds); }
};

} // namespace

std::shared_ptr<IReaderClock> SystemReaderClock()
{
    static const std::shared_ptr<IReaderClock> clock = std::make_shared<TSystemReaderClock>();
    return clock;
}
