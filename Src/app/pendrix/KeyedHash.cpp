/*
 * Computes SipHash-1-3 under a 128-bit key drawn once per run: each 8-byte block gets one round
 * and the result three.
 */
#include "KeyedHash.h"

#include <array>
#include <bit>
#include <cstring>
#include <random>

namespace {

const std::array<uint64_t, 2>& RunKey()
{
    // Drawn at the first call and shared by every hash of the run; each word joins two draws of
    // the device.
    static const std::array<uint64_t, 2> key = [] {
        std::random_device device;
        std::array<uint64_t, 2> k{};
        for (uint64_t& word : k)
            word = uint64_t(device()) << 32 | device();
        return k;
    }();
    return key;
}

void Round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3)
{
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
}

} // namespace

TKeyedHash::TKeyedHash()
{
    const auto& [k0, k1] = RunKey();
    // The key is mixed with SipHash's standard initialization constants.
    V0 = k0 ^ 0x736f6d6570736575ULL;
    V1 = k1 ^ 0x646f72616e646f6dULL;
    V2 = k0 ^ 0x6c7967656e657261ULL;
    V3 = k1 ^ 0x7465646279746573ULL;
}

void TKeyedHash::Block(uint64_t m)
{
    V3 ^= m;
    Round(V0, V1, V2, V3);
    V0 ^= m;
}

void TKeyedHash::Add(std::string_view Bytes)
{
    size_t at = 0;
    // Whole 8-byte words are read in the machine's byte order.
    for (; Bytes.size() - at >= 8; at += 8) {
        uint64_t m;
        std::memcpy(&m, Bytes.data() + at, 8);
        Block(m);
    }
    // The last block holds the length's low byte at the top and the 0 to 7 leftover bytes below:
    // "abc" gives 3<<56 | 'c'<<16 | 'b'<<8 | 'a'.
    uint64_t last = uint64_t(Bytes.size()) << 56;
    for (size_t i = at; i < Bytes.size(); ++i)
        last |= uint64_t(static_cast<unsigned char>(Bytes[i])) << (8 * (i - at));
    Block(last);
}

uint64_t TKeyedHash::Result() const
{
    // Finalization works on copies, so more Add calls may follow.
    uint64_t v0 = V0, v1 = V1, v2 = V2 ^ 0xff, v3 = V3;
    for (int i = 0; i < 3; ++i)
        Round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}
