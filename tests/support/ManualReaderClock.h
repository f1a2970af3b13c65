#pragma once
// A clock for the device line that moves only when the test moves it, so a
// time-out expires when the test knows that nothing more will come, never
// because the machine was slow. Any thread may read or move it.
//
// Hang guard: once nothing has moved it for a minute of real time, it
// reports a failure and jumps a day ahead, so a wait that nothing ends fails
// with that message instead of hanging.

#include "device_link/ReaderClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

class TManualReaderClock : public IReaderClock {
public:
    static constexpr int HangGuardMilliseconds = 60000;

    int64_t NowMilliseconds() override
    {
        std::lock_guard lock(FLock);
        if (FAdvanceOnEveryRead > 0) {
            FNow += FAdvanceOnEveryRead;
            FMoved = std::chrono::steady_clock::now();
        }
        if (FAdvanceAfterRead > 0 && FReadsSinceArmed++ > 0) {
            FNow += FAdvanceAfterRead;
            FAdvanceAfterRead = 0;
            FMoved = std::chrono::steady_clock::now();
        }
        if (std::chrono::steady_clock::now() - FMoved > std::chrono::milliseconds(HangGuardMilliseconds)) {
            ADD_FAILURE() << "hang guard: nothing moved the clock of the device line for a minute";
            FNow += 86400000;
            FMoved = std::chrono::steady_clock::now();
        }
        ++FReads;
        FSignal.notify_all();
        return FNow;
    }
    // A pause passes at once on this clock.
    void Sleep(int Milliseconds) override
    {
        std::lock_guard lock(FLock);
        FNow += Milliseconds;
        FSleeps.push_back(Milliseconds);
        FMoved = std::chrono::steady_clock::now();
    }

    void Advance(int64_t Milliseconds)
    {
        std::lock_guard lock(FLock);
        FNow += Milliseconds;
        FMoved = std::chrono::steady_clock::now();
    }
    // Moves the clock by Milliseconds right after the next reading, so a read
    // that takes its start now (or took it before) sees the time pass,
    // whichever of the two threads comes first.
    void AdvanceAfterNextRead(int64_t Milliseconds)
    {
        std::lock_guard lock(FLock);
        FAdvanceAfterRead = Milliseconds;
        FReadsSinceArmed = 0;
        FMoved = std::chrono::steady_clock::now();
    }
    // From now on every reading moves the clock by Milliseconds: once the
    // device has fallen silent for good, every wait for it may time out at
    // once, with no wait in real time.
    void AdvanceOnEveryRead(int64_t Milliseconds)
    {
        std::lock_guard lock(FLock);
        FAdvanceOnEveryRead = Milliseconds;
        FMoved = std::chrono::steady_clock::now();
    }
    int64_t Reads() const
    {
        std::lock_guard lock(FLock);
        return FReads;
    }
    // Waits until the clock has been read Count times in all; false after a
    // minute (a hang guard).
    bool WaitForReads(int64_t Count) const
    {
        std::unique_lock lock(FLock);
        return FSignal.wait_for(lock, std::chrono::milliseconds(HangGuardMilliseconds),
                                [&] { return FReads >= Count; });
    }
    std::vector<int> Sleeps() const
    {
        std::lock_guard lock(FLock);
        return FSleeps;
    }

private:
    mutable std::mutex FLock;
    mutable std::condition_variable FSignal;
    int64_t FNow = 1000000;
    int64_t FReads = 0;
    int64_t FAdvanceAfterRead = 0;
    int64_t FAdvanceOnEveryRead = 0;
    int FReadsSinceArmed = 0;
    std::vector<int> FSleeps;
    std::chrono::steady_clock::time_point FMoved = std::chrono::steady_clock::now();
};
