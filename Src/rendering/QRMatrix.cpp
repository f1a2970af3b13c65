/*
 * Implements the growable bit stream and the module matrix, and draws a QR symbol into a square
 * matrix. BuildFunctionPatterns clears every cell to Empty and places the fixed patterns and the
 * format and version information. EmbedData then fills only the cells still Empty with masked data
 * bits, so the pattern steps must come first. Checks don't stop the caller; they set
 * FMatrixUtilError, which MatrixUtilError reports.
 */
#include "rendering/QRMatrix.h"

#include <array>

// ---- TBitArray ---------------------------------------------------------------

void TBitArray::EnsureCapacity(int Size)
{
    // Rounds up to whole words, so 33 bits need 2. Growth at least doubles the word count, so
    // appends rarely reallocate, and new words are zero.
    const size_t words = (static_cast<size_t>(Size) + 31) / 32;
    if (words > FBits.size())
        FBits.resize(std::max(words, FBits.size() * 2), 0u);
}

void TBitArray::SetBit(int Index)
{
    // Negative indices are ignored. FSize is not changed, so GetSize does not count a bit set past
    // the end.
    if (Index < 0)
        return;
    EnsureCapacity(Index + 1);
    FBits[static_cast<size_t>(Index) >> 5] |= 1u << (Index & 31);
}

void TBitArray::AppendBits(uint32_t Value, int NumBits)
{
    if (NumBits <= 0 || NumBits > 32)
        return;
    EnsureCapacity(FSize + NumBits);
    // Counts down from bit NumBits-1, so Value 5 with NumBits 4 appends 0, 1, 0, 1.
    for (int left = NumBits; left > 0; --left)
        AppendBit(((Value >> (left - 1)) & 1u) != 0);
}

void TBitArray::AppendBitArray(const TBitArray& NewBitArray)
{
    const int n = NewBitArray.GetSize();
    EnsureCapacity(FSize + n);
    for (int i = 0; i < n; ++i)
        AppendBit(NewBitArray.Get(i));
}

void TBitArray::ToBytes(int BitOffset, std::vector<uint8_t>& Source, int Offset, int NumBytes) const
{
    for (int i = 0; i < NumBytes; ++i) {
        // Bits outside 0..FSize-1 read as 0, so bits 1, 0, 1 followed by the end make 160. Bytes
        // that would land outside Source are dropped.
        int value = 0;
        for (int j = 0; j < 8; ++j) {
            const int bit = BitOffset + i * 8 + j;
            if (bit >= 0 && bit < FSize && Get(bit))
                value |= 1 << (7 - j);
        }
        const int at = Offset + i;
        if (at >= 0 && at < static_cast<int>(Source.size()))
            Source[at] = static_cast<uint8_t>(value);
    }
}

void TBitArray::XorOperation(const TBitArray& Other)
{
    if (FBits.size() != Other.FBits.size())
        return;
    for (size_t i = 0; i < FBits.size(); ++i)
        FBits[i] ^= Other.FBits[i];
}

// ---- TByteMatrix ---------------------------------------------------------------

QString TByteMatrix::Hash() const
{
    QString result;
    result.reserve(FHeight);
    for (int y = 0; y < FHeight; ++y) {
        // Empty cells add 255 each; a row with three dark cells and the rest light gives 'D'.
        int sum = 0;
        const uint8_t* r = Row(y);
        for (int x = 0; x < FWidth; ++x)
            sum += r[x];
        result += QChar(u'A' + sum % 26);
    }
    return result;
}

// ---- TErrorCorrectionLevel -------------------------------------------------------

int TErrorCorrectionLevel::Ordinal() const
{
    // Format bits: L 01, M 00, Q 11, H 10.
    switch (FBits) {
    case 1: return 0;
    case 0: return 1;
    case 3: return 2;
    case 2: return 3;
    default: return 0;
    }
}

// ---- TMaskUtil -------------------------------------------------------------------

// ---- TMatrixUtil -------------------------------------------------------------------

namespace {

constexpr uint8_t FinderPattern[7 * 7] = {
    1, 1, 1, 1, 1, 1, 1, //
    1, 0, 0, 0, 0, 0, 1, //
    1, 0, 1, 1, 1, 0, 1, //
    1, 0, 1, 1, 1, 0, 1, //
    1, 0, 1, 1, 1, 0, 1, //
    1, 0, 0, 0, 0, 0, 1, //
    1, 1, 1, 1, 1, 1, 1,
};

constexpr uint8_t AlignmentPattern[5 * 5] = {
    1, 1, 1, 1, 1, //
    1, 0, 0, 0, 1, //
    1, 0, 1, 0, 1, //
    1, 0, 0, 0, 1, //
    1, 1, 1, 1, 1,
};

// Indexed by version number. Entries 0 and 1 are empty, so version 1 and out-of-range versions get
// no alignment patterns. Each list serves as both the row and the column coordinates.
const std::array<std::vector<int>, 41> AlignmentCenters = {{
    {},
    {},
    {6, 18},
    {6, 22},
    {6, 26},
    {6, 30},
    {6, 34},
    {6, 22, 38},
    {6, 24, 42},
    {6, 26, 46},
    {6, 28, 50},
    {6, 30, 54},
    {6, 32, 58},
    {6, 34, 62},
    {6, 26, 46, 66},
    {6, 26, 48, 70},
    {6, 26, 50, 74},
    {6, 30, 54, 78},
    {6, 30, 56, 82},
    {6, 30, 58, 86},
    {6, 34, 62, 90},
    {6, 28, 50, 72, 94},
    {6, 26, 50, 74, 98},
    {6, 30, 54, 78, 102},
    {6, 28, 54, 80, 106},
    {6, 32, 58, 84, 110},
    {6, 30, 58, 86, 114},
    {6, 34, 62, 90, 118},
    {6, 26, 50, 74, 98, 122},
    {6, 30, 54, 78, 102, 126},
    {6, 26, 52, 78, 104, 130},
    {6, 30, 56, 82, 108, 134},
    {6, 34, 60, 86, 112, 138},
    {6, 30, 58, 86, 114, 142},
    {6, 34, 62, 90, 118, 146},
    {6, 30, 54, 78, 102, 126, 150},
    {6, 24, 50, 76, 102, 128, 154},
    {6, 28, 54, 80, 106, 132, 158},
    {6, 32, 58, 84, 110, 136, 162},
    {6, 26, 54, 82, 110, 138, 166},
    {6, 30, 58, 86, 114, 142, 170},
}};

constexpr int FormatInfoPoly = 0x537;
constexpr int FormatInfoMask = 0x5412;
constexpr int VersionInfoPoly = 0x1F25;

// First format copy as {column, row} for bits 0 to 14: down column 8, then left along row 8,
// skipping the timing cells in row and column 6.
constexpr int FormatCells[15][2] = {
    {8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
    {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8},
};

// Counts bits up to the highest set one: 0 for 0, 4 for 0b1011. The unsigned shift ends a negative
// value after 32 steps.
int SignificantBits(int v)
{
    int n = 0;
    while (v != 0) {
        ++n;
        v = static_cast<int>(static_cast<unsigned>(v) >> 1);
    }
    return n;
}

} // namespace

const std::vector<int>& TMatrixUtil::AlignmentPatternCenters(int Version)
{
    if (Version < 1 || Version > 40)
        return AlignmentCenters[0];
    return AlignmentCenters[Version];
}

int TMatrixUtil::CalculateBCHCode(int Value, int Poly)
{
    // Remainder of division over GF(2): Value is shifted left by n-1, then Poly, aligned under the
    // top bit, is XORed off until fewer than n bits remain. With Poly 0b1011 and Value 1, 1
    // becomes 8, and 8 XOR 11 is 3, which is returned.
    const int n = SignificantBits(Poly);
    if (n == 0)
        return 0;
    Value <<= n - 1;
    while (SignificantBits(Value) >= n)
        Value ^= Poly << (SignificantBits(Value) - n);
    return Value;
}

void TMatrixUtil::EmbedPattern(TByteMatrix& m, int x0, int y0, int size, const uint8_t* pattern)
{
    // Stops at the first cell that is off the matrix or already set, flagging the error and
    // leaving the pattern partly drawn.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int cx = x0 + x, cy = y0 + y;
            if (cx < 0 || cy < 0 || cx >= m.Width() || cy >= m.Height() || m.Raw(cx, cy) != TByteMatrix::Empty) {
                FMatrixUtilError = true;
                return;
            }
            m.SetInteger(cx, cy, pattern[y * size + x]);
        }
}

void TMatrixUtil::EmbedFormatInfo(TByteMatrix& m, int bits, int mask)
{
    // The level bits sit above three mask bits, so L (1) with mask 2 gives 10. The BCH remainder
    // fills the 10 low bits freed by the shift.
    const int value = bits * 8 + mask;
    const int info = ((value << 10) | CalculateBCHCode(value, FormatInfoPoly)) ^ FormatInfoMask;
    if (SignificantBits(info) > 15)
        FMatrixUtilError = true;
    const int w = m.Width();
    for (int k = 0; k < 15; ++k) {
        const bool bit = (info >> k) & 1;
        m.SetBoolean(FormatCells[k][0], FormatCells[k][1], bit);
        // Second copy: bits 0-7 run leftward along row 8 from the right edge, and bits 8-14 run
        // down column 8 in rows w-7 to w-1 (rows 14 to 20 for w 21), clear of the dark module at
        // row w-8.
        if (k < 8)
            m.SetBoolean(w - 1 - k, 8, bit);
        else
            m.SetBoolean(8, w - 15 + k, bit);
    }
}

void TMatrixUtil::EmbedVersionInfo(TByteMatrix& m, int version)
{
    if (version < 7)
        return;
    const int info = (version << 12) | CalculateBCHCode(version, VersionInfoPoly);
    if (SignificantBits(info) > 18)
        FMatrixUtilError = true;
    const int w = m.Width();
    for (int k = 0; k < 18; ++k) {
        const bool bit = (info >> k) & 1;
        // Bit k goes to column k/3, row w-11+k%3, and to the transposed cell; for w 45, bit 17
        // lands at (5, 36) and (36, 5).
        m.SetBoolean(k / 3, w - 11 + k % 3, bit);
        m.SetBoolean(w - 11 + k % 3, k / 3, bit);
    }
}

void TMatrixUtil::EmbedData(TByteMatrix& m, const TBitArray& bits, int mask)
{
    const int w = m.Width(), h = m.Height();
    const int total = bits.GetSize();
    int bitIndex = 0;
    // Data runs in two-column strips from the right edge, first up from the bottom row, then down,
    // alternating; in each row the right column comes first.
    int direction = -1;
    int x = w - 1;
    int y = h - 1;
    while (x > 0) {
        // Skips the timing column: for w 21, strips start at columns 20, 18, ..., 8, then 5, 3, 1,
        // and the loop ends when x reaches -1.
        if (x == 6)
            x -= 1;
        while (y >= 0 && y < h) {
            for (int i = 0; i < 2; ++i) {
                const int xx = x - i;
                if (m.Raw(xx, y) != TByteMatrix::Empty)
                    continue;
                bool bit = false;
                // Cells after the last bit get 0 before masking.
                if (bitIndex < total)
                    bit = bits.Get(bitIndex++);
                if (TMaskUtil::GetDataMaskBit(mask, xx, y))
                    bit = !bit;
                m.SetBoolean(xx, y, bit);
            }
            y += direction;
        }
        // The inner loop leaves y at -1 or h; flipping the direction and stepping once returns y
        // to the edge row for the next strip.
        direction = -direction;
        y += direction;
        x -= 2;
    }
    if (bitIndex != total)
        FMatrixUtilError = true;
}

void TMatrixUtil::BuildMatrix(const TBitArray& DataBits, const TErrorCorrectionLevel& ECLevel, int Version,
                              int MaskPattern, TByteMatrix& Matrix)
{
    const int w = 17 + 4 * Version;
    if (Version < 1 || Version > 40 || Matrix.Width() != w || Matrix.Height() != w) {
        FMatrixUtilError = true;
        return;
    }
    BuildFunctionPatterns(ECLevel, Version, MaskPattern, Matrix);
    EmbedData(Matrix, DataBits, MaskPattern);
}

void TMatrixUtil::BuildFunctionPatterns(const TErrorCorrectionLevel& ECLevel, int Version, int MaskPattern,
                                        TByteMatrix& Matrix)
{
    const int w = 17 + 4 * Version;
    if (Version < 1 || Version > 40 || Matrix.Width() != w || Matrix.Height() != w) {
        FMatrixUtilError = true;
        return;
    }
    TByteMatrix& m = Matrix;
    m.Clear(TByteMatrix::Empty);

    // Finder patterns.
    EmbedPattern(m, 0, 0, 7, FinderPattern);
    EmbedPattern(m, w - 7, 0, 7, FinderPattern);
    EmbedPattern(m, 0, w - 7, 7, FinderPattern);

    // Separators.
    auto lightRun = [&](int x0, int y0, int dx, int dy, int n) {
        for (int i = 0; i < n; ++i) {
            const int x = x0 + i * dx, y = y0 + i * dy;
            if (m.Raw(x, y) != TByteMatrix::Empty) {
                FMatrixUtilError = true;
                return;
            }
            m.SetInteger(x, y, 0);
        }
    };
    // Light borders on the inner sides of the three finders: rows 7 and w-8 across 8 columns, and
    // columns 7 and w-8 down 7 rows. Any cell already set flags an error.
    lightRun(0, 7, 1, 0, 8);
    lightRun(w - 8, 7, 1, 0, 8);
    lightRun(0, w - 8, 1, 0, 8);
    lightRun(7, 0, 0, 1, 7);
    lightRun(w - 8, 0, 0, 1, 7);
    lightRun(7, w - 7, 0, 1, 7);

    // The dark module.
    if (m.Raw(8, w - 8) == 0)
        FMatrixUtilError = true;
    m.SetInteger(8, w - 8, 1);

    // Alignment patterns.
    if (Version >= 2) {
        // Centres already set lie inside a finder and are skipped. For version 2 (w 25), {6, 18}
        // leaves only (18, 18), covering cells 16 to 20.
        const std::vector<int>& centers = AlignmentPatternCenters(Version);
        for (int cy : centers)
            for (int cx : centers)
                if (m.Raw(cx, cy) == TByteMatrix::Empty)
                    EmbedPattern(m, cx - 2, cy - 2, 5, AlignmentPattern);
    }

    // Timing patterns.
    for (int i = 8; i < w - 8; ++i) {
        // Dark at even i; cells already taken by alignment patterns keep their value.
        const int bit = (i + 1) % 2;
        if (m.Raw(i, 6) == TByteMatrix::Empty)
            m.SetInteger(i, 6, bit);
        if (m.Raw(6, i) == TByteMatrix::Empty)
            m.SetInteger(6, i, bit);
    }

    // The mask number written here must match the one EmbedData applies.
    EmbedFormatInfo(m, ECLevel.Bits(), MaskPattern);
    EmbedVersionInfo(m, Version);
}
