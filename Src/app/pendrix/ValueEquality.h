#pragma once
// Equality of JSON values as "enum" and "uniqueItems" take it, and a hash
// that agrees with it (equal values hash alike):
//   - numbers are equal by value (JsonNumber.h): 1, 1.0 and 1e0 are one
//     number, an integer of any length is exact;
//   - strings by their characters, arrays item by item;
//   - objects as sets of keys with their values, whatever the order of the
//     members, at any depth; a key held more than once counts once, with
//     its last value (MemberTable.h).
// Both take time in proportion to the values' size. The hashes of arrays
// and objects are kept for the run (KeptHashes.h): a value inside others is
// hashed once, however deep, and looked up when the values around it are.

#include "JsonDocument.h"
#include "KeptHashes.h"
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
    using THashed = TKeptHashes::THashed;
    // An array's or object's hash, looked up or made and kept.
    THashed Hashed(const TJsonElement& v);
    // An array's or object's hash made from its members' hashes.
    THashed Container(const TJsonElement& v);
    // Adds v to h: a scalar itself, an array or object by its hash; the
    // entries looked at.
    uint64_t Add(TKeyedHash& h, const TJsonElement& v);

    std::function<void()> FTick;
    // Per document (the schema's, the JPK's).
    std::map<const TJsonDocument*, TKeptHashes> FKept;
};
