#pragma once
// Equality of JSON values as "enum" and "uniqueItems" take it, and a hash
// that agrees with it (equal values hash alike):
//   - numbers are equal by value (JsonNumber.h): 1, 1.0 and 1e0 are one
//     number, an integer of any length is exact;
//   - strings by their characters, arrays item by item;
//   - objects as sets of keys with their values, whatever the order of the
//     members, at any depth; a key held more than once counts once, with
//     its last value (MemberTable.h).
// Both take time in proportion to the values' size. The hash of a large
// value is kept, so a value looked at again costs nothing more.

#include "JsonDocument.h"
#include "KeyedHash.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

class TValueEquality {
public:
    // Tick is called for every value looked at (the caller's clock).
    explicit TValueEquality(std::function<void()> Tick) : FTick(std::move(Tick)) {}

    bool Equal(const TJsonElement& a, const TJsonElement& b);
    uint64_t Hash(const TJsonElement& v);

private:
    // A scalar's hash; an array's or object's (without the kept ones).
    uint64_t Compute(const TJsonElement& v);
    uint64_t Container(const TJsonElement& v);
    // Adds v to h: a scalar itself, an array or object by its hash.
    void Add(TKeyedHash& h, const TJsonElement& v);

    std::function<void()> FTick;
    // The hashes of values of at least KeptSize entries.
    static constexpr uint32_t KeptSize = 1u << 16;
    std::map<std::pair<const TJsonDocument*, uint32_t>, uint64_t> FKept;
};
