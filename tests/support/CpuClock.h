#pragma once
// The processor time this process spends, for tests that hold a piece of work
// to a time bound (linear against quadratic). Unlike the wall clock it does not
// grow while the machine is busy with other work, so the bound holds on a
// loaded machine as on an idle one.

#include <cstdint>
#include <ctime>

class TCpuClock {
public:
    void start() { FStart = Now(); }
    // Milliseconds of processor time (every thread of the process) since start.
    int64_t elapsed() const { return (Now() - FStart) / 1000000; }

private:
    static int64_t Now()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    int64_t FStart = Now();
};
