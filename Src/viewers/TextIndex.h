#pragma once
// Positions of items by a hash of their text, for the sale reports' tables of
// texts met: an open-addressing table (at most half full) of positions into
// the caller's own list, which decides whether the item at a position is the
// one sought. The hash is seeded per process.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class TTextIndex {
public:
    TTextIndex();

    // The hash of the bytes (the UTF-8 or UTF-16 of a text), mixed with
    // Extra (a second part of the key): eight bytes at a time (the last
    // eight overlapping the ones before), each step mixed by a
    // multiplication; short texts in one step.
    static size_t Hash(const void* Bytes, size_t Size, uint64_t Extra = 0)
    {
        const auto* p = static_cast<const uint8_t*>(Bytes);
        uint64_t h = (Seed ^ Size ^ (Extra << 32)) * 0x9E3779B97F4A7C15u;
        auto mix = [&h](uint64_t w) {
            h = (h ^ w) * 0xBF58476D1CE4E5B9u;
            h ^= h >> 31;
        };
        auto load64 = [](const uint8_t* at) {
            uint64_t w;
            std::memcpy(&w, at, 8);
            return w;
        };
        auto load32 = [](const uint8_t* at) {
            uint32_t w;
            std::memcpy(&w, at, 4);
            return uint64_t(w);
        };
        if (Size >= 8) {
            size_t i = 0;
            for (; i + 8 <= Size; i += 8)
                mix(load64(p + i));
            if (i < Size)
                mix(load64(p + Size - 8));
        } else if (Size >= 4) {
            mix(load32(p) | load32(p + Size - 4) << 32);
        } else if (Size > 0) {
            mix(uint64_t(p[0]) | uint64_t(p[Size / 2]) << 8 | uint64_t(p[Size - 1]) << 16);
        }
        return static_cast<size_t>(h ^ (h >> 29));
    }

    // The hash of two words and Extra (a short text's bytes and length).
    static size_t Hash(uint64_t A, uint64_t B, uint64_t Extra)
    {
        uint64_t h = (Seed ^ Extra) * 0x9E3779B97F4A7C15u;
        h = (h ^ A) * 0xBF58476D1CE4E5B9u;
        h = (h ^ (h >> 31) ^ B) * 0x94D049BB133111EBu;
        return static_cast<size_t>(h ^ (h >> 29));
    }

    // The position stored under Hash for which Same(position) holds, or -1.
    template <class F> int Find(size_t Hash, F Same) const
    {
        const size_t mask = FSlots.size() - 1;
        for (size_t i = Hash & mask; FSlots[i].Position >= 0; i = (i + 1) & mask)
            if (FSlots[i].Hash == Hash && Same(FSlots[i].Position))
                return FSlots[i].Position;
        return -1;
    }
    // Stores Position under Hash (not there yet).
    void Insert(size_t Hash, int Position);

private:
    struct TSlot {
        size_t Hash = 0;
        int Position = -1; // -1: free
    };
    void Grow();

    // Per process (Qt's hash seed).
    static const uint64_t Seed;

    std::vector<TSlot> FSlots;
    size_t FCount = 0;
};
