#pragma once
// The hashes of one document's arrays and objects, kept for the run, so
// that a value inside others is hashed once however deep it lies and
// however often the values around it are hashed ("uniqueItems" or "enum"
// at every level of a nest):
//   - a value whose hashing looks at KeptWork entries or more (the inside
//     of the kept values within it not counted) keeps its hash for good: at
//     most one for every KeptWork entries of the document, some 40 bytes
//     each;
//   - any other goes into a table of the recent ones, of RecentSlots slots
//     of 16 bytes, where a newer value may take its place. The values of a
//     nest are hashed one after the other, so a value is mostly found there
//     when the values around it are hashed; hashing one anew looks at fewer
//     than KeptWork entries.
// Places are drawn under a key of the run: no input can be made whose
// values all fall on one slot.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_map>

class TKeptHashes {
public:
    static constexpr uint64_t KeptWork = 4096;
    static constexpr unsigned RecentBits = 15;
    static constexpr size_t RecentSlots = size_t(1) << RecentBits;

    // A value's hash and the entries its hashing looks at: 1 for a value
    // whose hash is kept for good (a value around it looks at that alone).
    struct THashed {
        uint64_t Hash = 0;
        uint64_t Work = 0;
    };

    TKeptHashes();

    // The hash of the value at At, when known.
    bool Find(uint32_t At, THashed& Found) const;
    void Put(uint32_t At, const THashed& Hashed);

private:
    struct TSlot {
        uint32_t Place; // + 1; 0: free
        uint32_t Work;
        uint64_t Hash;
    };
    struct TFree {
        void operator()(TSlot* p) const { std::free(p); }
    };
    struct TPlaceHash {
        uint64_t Key;
        size_t operator()(uint32_t At) const { return size_t((uint64_t(At) * Key) >> 16); }
    };

    size_t RecentSlot(uint32_t At) const { return size_t((uint64_t(At) * FKey) >> (64 - RecentBits)); }

    const uint64_t FKey; // odd
    std::unordered_map<uint32_t, uint64_t, TPlaceHash> FKept;
    // Made at the first value put, zero pages until used.
    std::unique_ptr<TSlot[], TFree> FRecent;
};
