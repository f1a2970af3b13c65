#pragma once
// A keyed hash (SipHash-1-3) under a key drawn once per run: no input can be
// made up in advance whose keys or values all fall on one hash, so the
// tables built on it stay fast whatever the input.

#include <cstdint>
#include <string_view>

class TKeyedHash {
public:
    TKeyedHash();
    void Add(uint64_t Word) { Block(Word); }
    // The bytes and their length (two texts end alike only when equal).
    void Add(std::string_view Bytes);
    uint64_t Result() const;

    static uint64_t Of(std::string_view Bytes)
    {
        TKeyedHash h;
        h.Add(Bytes);
        return h.Result();
    }

private:
    void Block(uint64_t m);
    uint64_t V0, V1, V2, V3;
};
