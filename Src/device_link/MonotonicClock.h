#pragma once
// Milliseconds of a clock that never jumps (for time-outs).

#include <chrono>
#include <cstdint>

inline int64_t MonotonicMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
