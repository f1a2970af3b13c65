#pragma once
// One process-wide service installed from above (an editor, a provider): a
// value guarded by its own lock, replaced whole and read as a copy, so a
// caller never holds the lock while the service runs.

#include <mutex>
#include <utility>

template <typename T> class TInstalledService {
public:
    // Installs Value; returns the previous one.
    T Set(T Value)
    {
        std::lock_guard<std::mutex> lock(FLock);
        std::swap(FValue, Value);
        return Value;
    }
    // A copy of the installed value.
    T Get() const
    {
        std::lock_guard<std::mutex> lock(FLock);
        return FValue;
    }

private:
    mutable std::mutex FLock;
    T FValue{};
};
