// Bit array, module matrix, function patterns, format/version information,
// data placement and the mask penalty rules of the QR encoder.

#include "rendering/QREncoder.h"
#include "rendering/QRMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

TEST(BitArray, AppendAndRead)
{
    TBitArray a;
    a.AppendBits(0b101, 3);
    a.AppendBit(true);
    a.AppendBits(0xABCD1234u, 32);
    EXPECT_EQ(a.GetSize(), 36);
    EXPECT_EQ(a.GetSizeInBytes(), 5);
    EXPECT_TRUE(a.Get(0));
    EXPECT_FALSE(a.Get(1));
    EXPECT_TRUE(a.Get(2));
    EXPECT_TRUE(a.Get(3));
    std::vector<uint8_t> bytes(6, 0xFF);
    a.ToBytes(4, bytes, 1, 4);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xFF, 0xAB, 0xCD, 0x12, 0x34, 0xFF}));

    TBitArray b;
    b.AppendBitArray(a);
    b.AppendBits(0, 0); // nothing
    EXPECT_EQ(b.GetSize(), 36);
    TBitArray c(100);
    EXPECT_EQ(c.GetSize(), 0);
    c.SetBit(70);
    EXPECT_TRUE(c.Get(70));
}

TEST(ByteMatrix, CellsAndHash)
{
    TByteMatrix m(3, 2);
    EXPECT_EQ(m.Get(2, 1), 0);
    m.SetInteger(2, 1, -1);
    EXPECT_EQ(m.Get(2, 1), -1);
    m.SetBoolean(0, 0, true);
    // Row sums 1 and 255: "B" and "A" + 255 mod 26 = "V".
    EXPECT_EQ(m.Hash(), QStringLiteral("BV"));
}

TByteMatrix Build(int version, int mask, const TBitArray& bits = TBitArray(), bool* error = nullptr)
{
    const int w = 17 + 4 * version;
    TByteMatrix m(w, w);
    TMatrixUtil util;
    util.BuildMatrix(bits, TErrorCorrectionLevel(1), version, mask, m);
    if (error)
        *error = util.MatrixUtilError();
    return m;
}

// Number of cells holding the 5 x 5 alignment pattern centred at (cx, cy).
bool HasAlignmentAt(const TByteMatrix& m, int cx, int cy)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const int ring = std::max(std::abs(dx), std::abs(dy));
            const int expected = ring == 1 ? 0 : 1;
            if (m.Get(cx + dx, cy + dy) != expected)
                return false;
        }
    return true;
}

TEST(MatrixUtil, FunctionPatterns)
{
    TBitArray noBits;
    bool error = true;
    const TByteMatrix v1 = Build(1, 0, noBits, &error);
    // An empty bit stream leaves every data cell to take 0; every cell is set.
    EXPECT_FALSE(error);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            ASSERT_NE(v1.Get(x, y), -1) << x << "," << y;

    // Timing pattern, dark module, finder corners.
    EXPECT_EQ(v1.Get(8, 6), 1);
    EXPECT_EQ(v1.Get(9, 6), 0);
    EXPECT_EQ(v1.Get(6, 8), 1);
    EXPECT_EQ(v1.Get(8, 13), 1);
    EXPECT_EQ(v1.Get(0, 0), 1);
    EXPECT_EQ(v1.Get(1, 1), 0);
    EXPECT_EQ(v1.Get(3, 3), 1);
    EXPECT_EQ(v1.Get(7, 7), 0);

    // Format bits of level L, mask 0: 111011111000100, least significant bit
    // at (8, 0) and (20, 8).
    const char* format = "111011111000100";
    const int cells[15][2] = {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
                              {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}};
    for (int k = 0; k < 15; ++k) {
        const int bit = format[14 - k] - '0';
        EXPECT_EQ(v1.Get(cells[k][0], cells[k][1]), bit) << k;
        if (k < 8)
            EXPECT_EQ(v1.Get(20 - k, 8), bit) << k;
        else
            EXPECT_EQ(v1.Get(8, 21 - 15 + k), bit) << k;
    }

    // No alignment pattern in version 1, one at (18, 18) in version 2.
    EXPECT_FALSE(HasAlignmentAt(v1, 14, 14));
    const TByteMatrix v2 = Build(2, 0);
    EXPECT_TRUE(HasAlignmentAt(v2, 18, 18));
    // Version 7: six alignment patterns (three skipped under the finders) and
    // version information 000111 110010 010100 in both corners.
    const TByteMatrix v7 = Build(7, 0);
    EXPECT_TRUE(HasAlignmentAt(v7, 22, 22));
    EXPECT_TRUE(HasAlignmentAt(v7, 6, 22));
    EXPECT_TRUE(HasAlignmentAt(v7, 38, 22));
    EXPECT_TRUE(HasAlignmentAt(v7, 22, 38));
    const int info = 0b000111110010010100;
    EXPECT_EQ(TMatrixUtil::CalculateBCHCode(7, 0x1F25), info & 0xFFF);
    for (int k = 0; k < 18; ++k) {
        EXPECT_EQ(v7.Get(k / 3, 45 - 11 + k % 3), (info >> k) & 1) << k;
        EXPECT_EQ(v7.Get(45 - 11 + k % 3, k / 3), (info >> k) & 1) << k;
    }
    // Version 6 has no version information: those cells are data there.
    EXPECT_EQ(TMatrixUtil::AlignmentPatternCenters(40),
              (std::vector<int>{6, 30, 58, 86, 114, 142, 170}));
}

TEST(MatrixUtil, DataPlacementAndMasks)
{
    // With no data bits every data cell takes 0 before masking: under mask 0
    // it reads 1 exactly where x + y is even.
    const TByteMatrix m = Build(1, 0);
    // Data cells of version 1: everything outside the finder/separator/format
    // areas and the timing row and column.
    auto isData = [](int x, int y) {
        if (x == 6 || y == 6)
            return false;
        if ((x < 9 && y < 9) || (x >= 13 && y < 9) || (x < 9 && y >= 13))
            return false;
        return true;
    };
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 21; ++x) {
            if (isData(x, y)) {
                ASSERT_EQ(m.Get(x, y), (x + y) % 2 == 0 ? 1 : 0) << x << "," << y;
            }
        }
    }

    // The first data bits go to the bottom-right corner, right cell first,
    // walking up.
    TBitArray bits;
    bits.AppendBits(0b1011, 4);
    const TByteMatrix d = Build(1, 7, bits);
    const int expected[4][3] = {{20, 20, 1}, {19, 20, 0}, {20, 19, 1}, {19, 19, 1}};
    for (const auto& e : expected) {
        const int masked = e[2] ^ (TMaskUtil::GetDataMaskBit(7, e[0], e[1]) ? 1 : 0);
        EXPECT_EQ(d.Get(e[0], e[1]), masked);
    }

    EXPECT_TRUE(TMaskUtil::GetDataMaskBit(8, 3, 4));
    EXPECT_TRUE(TMaskUtil::GetDataMaskBit(-1, 3, 4));
    EXPECT_TRUE(TMaskUtil::GetDataMaskBit(4, 0, 0));
    EXPECT_FALSE(TMaskUtil::GetDataMaskBit(4, 3, 0));

    // Too many bits for the matrix are reported.
    TBitArray tooMany;
    for (int i = 0; i < 30; ++i)
        tooMany.AppendBits(0xFF, 8);
    bool error = false;
    Build(1, 0, tooMany, &error);
    EXPECT_TRUE(error);
    // A matrix of the wrong size is refused.
    TByteMatrix wrong(20, 20);
    TMatrixUtil util;
    util.BuildMatrix(bits, TErrorCorrectionLevel(1), 1, 0, wrong);
    EXPECT_TRUE(util.MatrixUtilError());
}

TByteMatrix FromRows(const std::vector<const char*>& rows)
{
    const int h = static_cast<int>(rows.size());
    const int w = static_cast<int>(strlen(rows[0]));
    TByteMatrix m(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.SetInteger(x, y, rows[y][x] == '1' ? 1 : 0);
    return m;
}

TEST(MaskPenalty, Rules)
{
    struct Case {
        std::vector<const char*> rows;
        int penalty;
    } cases[] = {
        // Finder-like pattern with four light modules after it (45 % dark).
        {{"10111010000"}, 40},
        // ... or before it.
        {{"00001011101"}, 40},
        // ... neither inside the matrix: nothing (50 % dark).
        {{"1011101000"}, 0},
        // Vertical run of six light modules: 3 + 1; 0 % dark: 100.
        {{"0", "0", "0", "0", "0", "0"}, 104},
        // One 2 x 2 block: 3; 100 % dark: 100.
        {{"11", "11"}, 103},
        // Two overlapping blocks: 6; 0 % dark: 100.
        {{"000", "000"}, 106},
        // Dark share 44 % and 56 %: 10; 40 %: 20; exactly 50 %: 0.
        {{"0010101010101010101010100"}, 10},
        {{"1110101010101010101010101"}, 10},
        {{"0001010101010101010101000"}, 20},
        {{"1010101010"}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TEncoder::MaskPenalty(FromRows(c.rows)), c.penalty) << c.rows[0];
}

TEST(MaskPenalty, BitParallelAndCellByCellAgree)
{
    // Random matrices of many shapes, and dense/sparse ones with long runs
    // and finder-like patterns, score the same both ways.
    uint32_t seed = 777;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 200; ++round) {
        const int w = 1 + next() % 180, h = 1 + next() % 180;
        const int density = next() % 100;
        TByteMatrix m(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                m.SetInteger(x, y, static_cast<int>(next() % 100) < density ? 1 : 0);
        if (round % 3 == 0 && w >= 11)
            for (int y = 0; y < h; y += 2)
                for (int k = 0; k < 11; ++k)
                    m.SetInteger(k, y, "00001011101"[k] - '0');
        ASSERT_EQ(TEncoder::MaskPenalty(m), TEncoder::MaskPenaltyByCells(m)) << w << "x" << h << " " << density;
    }
    // Symbols of every version.
    for (int version = 1; version <= 40; version += 3) {
        TBitArray bits;
        for (int i = 0; i < version * 100; ++i)
            bits.AppendBit(next() & 1);
        const TByteMatrix m = Build(version, version % 8, bits);
        ASSERT_EQ(TEncoder::MaskPenalty(m), TEncoder::MaskPenaltyByCells(m)) << version;
    }
}

TEST(MaskPenalty, LowestPenaltyAndLowestNumberWins)
{
    // Over many bit streams, the chosen mask is the first of the lowest
    // penalty; ties between masks do occur among them.
    int ties = 0;
    uint32_t seed = 12345;
    for (int round = 0; round < 60; ++round) {
        const int version = 1 + round % 3;
        TBitArray bits;
        const int n = round < 20 ? round : 8 * (round * 7 % 40);
        for (int i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            bits.AppendBit((seed >> 16) & 1);
        }
        const int w = 17 + 4 * version;
        std::vector<int> penalties;
        for (int mask = 0; mask < 8; ++mask) {
            TByteMatrix m(w, w);
            TMatrixUtil util;
            util.BuildMatrix(bits, TErrorCorrectionLevel(1), version, mask, m);
            penalties.push_back(TEncoder::MaskPenalty(m));
        }
        const auto min = std::min_element(penalties.begin(), penalties.end());
        if (std::count(penalties.begin(), penalties.end(), *min) > 1)
            ++ties;
        TEncoder encoder;
        TByteMatrix work(w, w);
        EXPECT_EQ(encoder.SelectMaskPattern(bits, TErrorCorrectionLevel(1), version, work),
                  static_cast<int>(min - penalties.begin()))
            << round;
    }
    EXPECT_GT(ties, 0);
}

} // namespace
