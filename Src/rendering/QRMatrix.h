#pragma once
// Containers of the QR encoder (bit stream, module matrix), the error-correction
// level, the data masks and the building of the module matrix with its
// function patterns, format and version information.

#include <QString>
#include <algorithm>
#include <cstdint>
#include <vector>

// A growing sequence of bits; bit i is bit (i mod 32) of word i div 32.
class TBitArray {
public:
    TBitArray() : FBits(1, 0u) {}
    // Room for Size bits; the array stays empty.
    explicit TBitArray(int Size) : FBits(static_cast<size_t>((std::max(Size, 0) + 31) / 32 + 1), 0u) {}

    int GetSize() const { return FSize; }
    int GetSizeInBytes() const { return (FSize + 7) / 8; }
    bool Get(int I) const { return (FBits[static_cast<size_t>(I) >> 5] >> (I & 31)) & 1u; }
    void SetBit(int Index);
    void AppendBit(bool Bit)
    {
        if ((static_cast<size_t>(FSize) >> 5) >= FBits.size())
            EnsureCapacity(FSize + 1);
        FBits[static_cast<size_t>(FSize) >> 5] |= static_cast<uint32_t>(Bit) << (FSize & 31);
        ++FSize;
    }
    // The low NumBits (0..32) bits of Value, most significant first.
    void AppendBits(uint32_t Value, int NumBits);
    void AppendBitArray(const TBitArray& NewBitArray);
    // NumBytes bytes into Source from Offset, each of the next 8 bits from
    // BitOffset on, the first bit the most significant.
    void ToBytes(int BitOffset, std::vector<uint8_t>& Source, int Offset, int NumBytes) const;
    // Word-wise exclusive or; nothing when the word arrays differ in length.
    void XorOperation(const TBitArray& Other);
    const std::vector<uint32_t>& Words() const { return FBits; }

private:
    void EnsureCapacity(int Size);

    std::vector<uint32_t> FBits;
    int FSize = 0;
};

// The module matrix: 0 light, 1 dark, 255 empty (not yet set).
class TByteMatrix {
public:
    static constexpr uint8_t Empty = 255;

    TByteMatrix() = default;
    TByteMatrix(int Width, int Height)
        : FCells(static_cast<size_t>(Width) * Height, 0), FWidth(Width), FHeight(Height)
    {
    }

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // The cell at column X, row Y; an empty cell reads as -1.
    int Get(int X, int Y) const
    {
        const uint8_t v = FCells[static_cast<size_t>(Y) * FWidth + X];
        return v == Empty ? -1 : v;
    }
    uint8_t Raw(int X, int Y) const { return FCells[static_cast<size_t>(Y) * FWidth + X]; }
    void SetBoolean(int X, int Y, bool Value) { FCells[static_cast<size_t>(Y) * FWidth + X] = Value ? 1 : 0; }
    // The low byte of Value (-1 gives the empty value).
    void SetInteger(int X, int Y, int Value)
    {
        FCells[static_cast<size_t>(Y) * FWidth + X] = static_cast<uint8_t>(Value & 0xFF);
    }
    // Row after row.
    const std::vector<uint8_t>& GetArray() const { return FCells; }
    const uint8_t* Row(int Y) const { return FCells.data() + static_cast<size_t>(Y) * FWidth; }
    void Clear(uint8_t Value) { std::fill(FCells.begin(), FCells.end(), Value); }
    void Assign(const TByteMatrix& Source) { *this = Source; }
    // One capital letter per row: "A" + (sum of the row's cells) mod 26.
    QString Hash() const;

private:
    std::vector<uint8_t> FCells;
    int FWidth = 0;
    int FHeight = 0;
};

// The level's two bits of format information. The program uses level L
// (Bits 1) only; Ordinal is the level's position in the order L, M, Q, H.
class TErrorCorrectionLevel {
public:
    explicit TErrorCorrectionLevel(int Bits = 1) : FBits(Bits) {}
    int Bits() const { return FBits; }
    int Ordinal() const;
    void Assign(const TErrorCorrectionLevel& Source) { FBits = Source.FBits; }

private:
    int FBits;
};

class TMaskUtil {
public:
    // Whether mask MaskPattern inverts the module at column X, row Y; true for
    // a mask number outside 0..7.
    static bool GetDataMaskBit(int MaskPattern, int X, int Y)
    {
        const int i = Y, j = X;
        switch (MaskPattern) {
        case 0: return (i + j) % 2 == 0;
        case 1: return i % 2 == 0;
        case 2: return j % 3 == 0;
        case 3: return (i + j) % 3 == 0;
        case 4: return (i / 2 + j / 3) % 2 == 0;
        case 5: return (i * j) % 2 + (i * j) % 3 == 0;
        case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
        case 7: return ((i * j) % 3 + (i + j) % 2) % 2 == 0;
        default: return true;
        }
    }
};

class TMatrixUtil {
public:
    // Fills every cell of Matrix (17 + 4 x Version square).
    void BuildMatrix(const TBitArray& DataBits, const TErrorCorrectionLevel& ECLevel, int Version,
                     int MaskPattern, TByteMatrix& Matrix);
    bool MatrixUtilError() const { return FMatrixUtilError; }

    // Steps before the data: every cell empty, then the finder, separator,
    // alignment and timing patterns, the dark module, the format information
    // of the mask and the version information. The cells left empty are the
    // data cells.
    void BuildFunctionPatterns(const TErrorCorrectionLevel& ECLevel, int Version, int MaskPattern,
                               TByteMatrix& Matrix);
    // Writes the format information of a level and mask (both copies).
    void EmbedFormatInfo(TByteMatrix& m, int bits, int mask);

    // Alignment pattern centre coordinates of a version (empty for version 1).
    static const std::vector<int>& AlignmentPatternCenters(int Version);
    // The BCH code of Value with generator Poly.
    static int CalculateBCHCode(int Value, int Poly);

private:
    void EmbedPattern(TByteMatrix& m, int x0, int y0, int size, const uint8_t* pattern);
    void EmbedVersionInfo(TByteMatrix& m, int version);
    void EmbedData(TByteMatrix& m, const TBitArray& bits, int mask);

    bool FMatrixUtilError = false;
};
