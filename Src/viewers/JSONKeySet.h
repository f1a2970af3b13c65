#pragma once
// A fixed set of JSON member names and the lookup of a name in it. Each name
// of the set has a slot of its own in a small table: the multiplier that
// spreads the set's names over distinct slots is chosen when the set is built
// (at compile time), so finding a name costs one signature of its bytes, one
// slot and one comparison.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

static_assert(std::endian::native == std::endian::little, "names are read as little-endian words");

namespace JSONKeys {

// A name's bytes as two words and its length: the whole name for up to 16
// bytes, its first and last eight bytes for a longer one.
struct TSignature {
    uint64_t A = 0;
    uint64_t B = 0;
    size_t Size = 0;
    constexpr bool operator==(const TSignature&) const = default;
};

// Four or eight bytes as a little-endian word.
constexpr uint64_t Load(const char* p, size_t n)
{
    if (std::is_constant_evaluated()) {
        uint64_t w = 0;
        for (size_t i = 0; i < n; ++i)
            w |= uint64_t(uint8_t(p[i])) << (8 * i);
        return w;
    }
    if (n == 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    }
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

constexpr TSignature SignatureOf(const char* p, size_t n)
{
    TSignature s;
    s.Size = n;
    if (n >= 8) {
        s.A = Load(p, 8);
        s.B = Load(p + n - 8, 8);
    } else if (n >= 4) {
        s.A = Load(p, 4) | Load(p + n - 4, 4) << 32;
    } else if (n > 0) {
        s.A = uint64_t(uint8_t(p[0])) | uint64_t(uint8_t(p[n / 2])) << 8 | uint64_t(uint8_t(p[n - 1])) << 16;
    }
    return s;
}

constexpr size_t Slot(const TSignature& s, uint64_t Multiplier, int Bits)
{
    return static_cast<size_t>(((s.A + s.B * 0x9E3779B97F4A7C15u + s.Size) * Multiplier) >> (64 - Bits));
}

} // namespace JSONKeys

template <size_t N> class TJSONKeySet {
public:
    // A table of four to eight slots a name.
    static constexpr int Bits = N <= 4 ? 4 : N <= 8 ? 5 : N <= 16 ? 6 : 7;
    static_assert(N > 0 && N <= 32);

    consteval TJSONKeySet(const std::array<std::string_view, N>& Names) : FNames(Names)
    {
        for (size_t k = 0; k < N; ++k)
            FSignatures[k] = JSONKeys::SignatureOf(Names[k].data(), Names[k].size());
        // Odd multipliers in turn until no two names share a slot (distinct
        // names always part after a few).
        for (uint64_t m = 0x9E3779B97F4A7C15u;; m += 0x5851F42D4C957F2Eu) {
            FTable.fill(0);
            bool apart = true;
            for (size_t k = 0; k < N && apart; ++k) {
                uint8_t& slot = FTable[JSONKeys::Slot(FSignatures[k], m, Bits)];
                apart = slot == 0;
                slot = static_cast<uint8_t>(k + 1);
            }
            if (apart) {
                FMultiplier = m;
                break;
            }
        }
    }

    constexpr std::string_view operator[](size_t k) const { return FNames[k]; }

    // The position of the name in the set, or -1.
    int Find(const char* Name, size_t Size) const
    {
        const JSONKeys::TSignature s = JSONKeys::SignatureOf(Name, Size);
        const int k = FTable[JSONKeys::Slot(s, FMultiplier, Bits)] - 1;
        if (k < 0 || !(FSignatures[static_cast<size_t>(k)] == s))
            return -1;
        if (Size > 16 && std::memcmp(Name + 8, FNames[static_cast<size_t>(k)].data() + 8, Size - 16) != 0)
            return -1;
        return k;
    }

private:
    std::array<std::string_view, N> FNames;
    std::array<JSONKeys::TSignature, N> FSignatures{};
    std::array<uint8_t, size_t(1) << Bits> FTable{};
    uint64_t FMultiplier = 0;
};
