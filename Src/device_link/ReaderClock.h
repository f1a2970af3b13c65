#pragma once
// Time as the device line waits it: a channel's read time-outs and drains, a
// reader's polls. Tests put a clock of their own in.

#include <cstdint>
#include <memory>

class IReaderClock {
public:
    virtual ~IReaderClock() = default;
    virtual int64_t NowMilliseconds() = 0;
    virtual void Sleep(int Milliseconds) = 0;
};

// The monotonic clock; its Sleep looks at the cancel key as it waits.
std::shared_ptr<IReaderClock> SystemReaderClock();
