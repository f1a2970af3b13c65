/*
 * Builds the table of the 40 QR versions once, on first use, from a fixed row per version that
 * holds block layouts for levels L, M, Q and H, and answers lookups by version number and by
 * needed capacity. Each version built here keeps its four TECBlocks in that order and works out
 * its total codeword count from the first of them. The lookups return pointers into a
 * function-local static vector that is never changed after it is built, so the pointers stay valid
 * for the whole run.
 */
#include "rendering/QRVersion.h"

#include <array>

TECBlocks::TECBlocks(int ECCodewordsPerBlock, const TECB& ECBlocks1)
    : FECCodewordsPerBlock(ECCodewordsPerBlock), FECBlocks{ECBlocks1}
{
}

TECBlocks::TECBlocks(int ECCodewordsPerBlock, const TECB& ECBlocks1, const TECB& ECBlocks2)
    : FECCodewordsPerBlock(ECCodewordsPerBlock), FECBlocks{ECBlocks1, ECBlocks2}
{
}

// Adds the blocks of both groups; version 5 at level Q has 2 + 2 = 4.
int TECBlocks::GetNumBlocks() const
{
    int n = 0;
    for (const TECB& b : FECBlocks)
        n += b.GetCount();
    return n;
}

TVersion::TVersion(int VersionNumber, std::vector<TECBlocks> ECBlocks)
    : FVersionNumber(VersionNumber), FECBlocks(std::move(ECBlocks))
{
    // FECBlocks must not be empty. Each block adds its data codewords plus the per-block EC count,
    // so version 1 gives 1 x (19 + 7) = 26. For version 5, L's 1 x (108 + 26) gives the same 134
    // as Q's 2 x (15 + 18) + 2 x (16 + 18).
    const TECBlocks& l = FECBlocks[0];
    FECCodewords = l.GetECCodewordsPerBlock();
    for (const TECB& b : l.GetECBlocks())
        FTotalCodewords += b.GetCount() * (b.GetDataCodewords() + FECCodewords);
}

const std::vector<int>& TVersion::GetAlignmentPatternCenters() const
{
    return TMatrixUtil::AlignmentPatternCenters(FVersionNumber);
}

namespace {

// Per version and level (L, M, Q, H): error-correction codewords per block,
// then one or two groups of (block count, data codewords per block).
struct TLevelRow {
    int ec, c1, d1, c2, d2;
};
struct TVersionRow {
    TLevelRow l, m, q, h;
};

// Row i is version i + 1; a second-group count of 0 means there is only one group.
constexpr TVersionRow VersionRows[40] = {
    {{7, 1, 19, 0, 0}, {10, 1, 16, 0, 0}, {13, 1, 13, 0, 0}, {17, 1, 9, 0, 0}},
    {{10, 1, 34, 0, 0}, {16, 1, 28, 0, 0}, {22, 1, 22, 0, 0}, {28, 1, 16, 0, 0}},
    {{15, 1, 55, 0, 0}, {26, 1, 44, 0, 0}, {18, 2, 17, 0, 0}, {22, 2, 13, 0, 0}},
    {{20, 1, 80, 0, 0}, {18, 2, 32, 0, 0}, {26, 2, 24, 0, 0}, {16, 4, 9, 0, 0}},
    {{26, 1, 108, 0, 0}, {24, 2, 43, 0, 0}, {18, 2, 15, 2, 16}, {22, 2, 11, 2, 12}},
    {{18, 2, 68, 0, 0}, {16, 4, 27, 0, 0}, {24, 4, 19, 0, 0}, {28, 4, 15, 0, 0}},
    {{20, 2, 78, 0, 0}, {18, 4, 31, 0, 0}, {18, 2, 14, 4, 15}, {26, 4, 13, 1, 14}},
    {{24, 2, 97, 0, 0}, {22, 2, 38, 2, 39}, {22, 4, 18, 2, 19}, {26, 4, 14, 2, 15}},
    {{30, 2, 116, 0, 0}, {22, 3, 36, 2, 37}, {20, 4, 16, 4, 17}, {24, 4, 12, 4, 13}},
    {{18, 2, 68, 2, 69}, {26, 4, 43, 1, 44}, {24, 6, 19, 2, 20}, {28, 6, 15, 2, 16}},
    {{20, 4, 81, 0, 0}, {30, 1, 50, 4, 51}, {28, 4, 22, 4, 23}, {24, 3, 12, 8, 13}},
    {{24, 2, 92, 2, 93}, {22, 6, 36, 2, 37}, {26, 4, 20, 6, 21}, {28, 7, 14, 4, 15}},
    {{26, 4, 107, 0, 0}, {22, 8, 37, 1, 38}, {24, 8, 20, 4, 21}, {22, 12, 11, 4, 12}},
    {{30, 3, 115, 1, 116}, {24, 4, 40, 5, 41}, {20, 11, 16, 5, 17}, {24, 11, 12, 5, 13}},
    {{22, 5, 87, 1, 88}, {24, 5, 41, 5, 42}, {30, 5, 24, 7, 25}, {24, 11, 12, 7, 13}},
    {{24, 5, 98, 1, 99}, {28, 7, 45, 3, 46}, {24, 15, 19, 2, 20}, {30, 3, 15, 13, 16}},
    {{28, 1, 107, 5, 108}, {28, 10, 46, 1, 47}, {28, 1, 22, 15, 23}, {28, 2, 14, 17, 15}},
    {{30, 5, 120, 1, 121}, {26, 9, 43, 4, 44}, {28, 17, 22, 1, 23}, {28, 2, 14, 19, 15}},
    {{28, 3, 113, 4, 114}, {26, 3, 44, 11, 45}, {26, 17, 21, 4, 22}, {26, 9, 13, 16, 14}},
    {{28, 3, 107, 5, 108}, {26, 3, 41, 13, 42}, {30, 15, 24, 5, 25}, {28, 15, 15, 10, 16}},
    {{28, 4, 116, 4, 117}, {26, 17, 42, 0, 0}, {28, 17, 22, 6, 23}, {30, 19, 16, 6, 17}},
    {{28, 2, 111, 7, 112}, {28, 17, 46, 0, 0}, {30, 7, 24, 16, 25}, {24, 34, 13, 0, 0}},
    {{30, 4, 121, 5, 122}, {28, 4, 47, 14, 48}, {30, 11, 24, 14, 25}, {30, 16, 15, 14, 16}},
    {{30, 6, 117, 4, 118}, {28, 6, 45, 14, 46}, {30, 11, 24, 16, 25}, {30, 30, 16, 2, 17}},
    {{26, 8, 106, 4, 107}, {28, 8, 47, 13, 48}, {30, 7, 24, 22, 25}, {30, 22, 15, 13, 16}},
    {{28, 10, 114, 2, 115}, {28, 19, 46, 4, 47}, {28, 28, 22, 6, 23}, {30, 33, 16, 4, 17}},
    {{30, 8, 122, 4, 123}, {28, 22, 45, 3, 46}, {30, 8, 23, 26, 24}, {30, 12, 15, 28, 16}},
    {{30, 3, 117, 10, 118}, {28, 3, 45, 23, 46}, {30, 4, 24, 31, 25}, {30, 11, 15, 31, 16}},
    {{30, 7, 116, 7, 117}, {28, 21, 45, 7, 46}, {30, 1, 23, 37, 24}, {30, 19, 15, 26, 16}},
    {{30, 5, 115, 10, 116}, {28, 19, 47, 10, 48}, {30, 15, 24, 25, 25}, {30, 23, 15, 25, 16}},
    {{30, 13, 115, 3, 116}, {28, 2, 46, 29, 47}, {30, 42, 24, 1, 25}, {30, 23, 15, 28, 16}},
    {{30, 17, 115, 0, 0}, {28, 10, 46, 23, 47}, {30, 10, 24, 35, 25}, {30, 19, 15, 35, 16}},
    {{30, 17, 115, 1, 116}, {28, 14, 46, 21, 47}, {30, 29, 24, 19, 25}, {30, 11, 15, 46, 16}},
    {{30, 13, 115, 6, 116}, {28, 14, 46, 23, 47}, {30, 44, 24, 7, 25}, {30, 59, 16, 1, 17}},
    {{30, 12, 121, 7, 122}, {28, 12, 47, 26, 48}, {30, 39, 24, 14, 25}, {30, 22, 15, 41, 16}},
    {{30, 6, 121, 14, 122}, {28, 6, 47, 34, 48}, {30, 46, 24, 10, 25}, {30, 2, 15, 64, 16}},
    {{30, 17, 122, 4, 123}, {28, 29, 46, 14, 47}, {30, 49, 24, 10, 25}, {30, 24, 15, 46, 16}},
    {{30, 4, 122, 18, 123}, {28, 13, 46, 32, 47}, {30, 48, 24, 14, 25}, {30, 42, 15, 32, 16}},
    {{30, 20, 117, 4, 118}, {28, 40, 47, 7, 48}, {30, 43, 24, 22, 25}, {30, 10, 15, 67, 16}},
    {{30, 19, 118, 6, 119}, {28, 18, 47, 31, 48}, {30, 34, 24, 34, 25}, {30, 20, 15, 61, 16}},
};

TECBlocks MakeBlocks(const TLevelRow& r)
{
    // A zero second count gives a single-group TECBlocks, so GetNumBlocks and the totals never see
    // an empty group.
    if (r.c2 == 0)
        return TECBlocks(r.ec, TECB(r.c1, r.d1));
    return TECBlocks(r.ec, TECB(r.c1, r.d1), TECB(r.c2, r.d2));
}

const std::vector<TVersion>& Versions()
{
    // The lambda runs once; C++ makes this first-call initialisation thread-safe, and reserve
    // keeps all 40 entries in one allocation.
    static const std::vector<TVersion> versions = [] {
        std::vector<TVersion> v;
        v.reserve(40);
        for (int i = 0; i < 40; ++i) {
            const TVersionRow& r = VersionRows[i];
            v.emplace_back(i + 1, std::vector<TECBlocks>{MakeBlocks(r.l), MakeBlocks(r.m), MakeBlocks(r.q),
                                                         MakeBlocks(r.h)});
        }
        return v;
    }();
    return versions;
}

} // namespace

const TVersion* TVersion::GetVersionForNumber(int VersionNum)
{
    if (VersionNum < 1 || VersionNum > 40)
        return nullptr;
    // Version numbers are 1-based; anything outside 1..40 gives nullptr.
    return &Versions()[VersionNum - 1];
}

const TVersion* TVersion::ChooseVersion(int NumInputBits, const TErrorCorrectionLevel& ecLevel)
{
    // Rounds the bits up to whole codewords, so 153 bits need 20. The search returns the first,
    // and so the smallest, version whose data codewords at the level reach that count, and nullptr
    // when even version 40 is too small.
    const int needed = (NumInputBits + 7) / 8;
    for (const TVersion& v : Versions()) {
        const int dataCodewords = v.GetTotalCodewords() - v.GetECBlocksForLevel(ecLevel).GetTotalECCodewords();
        if (dataCodewords >= needed)
            return &v;
    }
    return nullptr;
}
