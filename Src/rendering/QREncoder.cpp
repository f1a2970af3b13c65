/*
 * Turns a text into a QR Code module matrix. EncodeText runs the pipeline: choose a mode, drop
 * characters the mode cannot hold, append the segment bits, pick a version through ChooseVersion,
 * add count, terminator and pad bytes, split the data into Reed-Solomon blocks and interleave
 * them, then try all eight masks and build the final matrix with the one of least penalty. A
 * failing step sets FEncoderError and the later steps still run; only a text that fits no version
 * stops early, leaving the TQRCode without a matrix. EncodeQRCodeMatrix wraps this at a fixed
 * level and flattens the matrix into dark flags.
 */
#include "rendering/QREncoder.h"

#include "rendering/ReedSolomon.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

// ---- modes -------------------------------------------------------------------

int ModeIndicatorBits(TMode Mode)
{
    // The values are the 4-bit mode indicators written before a segment; an unlisted mode falls
    // through to 0, the terminator pattern.
    switch (Mode) {
    case qmTerminator: return 0x0;
    case qmNumeric: return 0x1;
    case qmAlphanumeric: return 0x2;
    case qmStructuredAppend: return 0x3;
    case qmByte: return 0x4;
    case qmECI: return 0x7;
    case qmKanji: return 0x8;
    case qmFNC1FirstPosition: return 0x5;
    case qmFNC1SecondPosition: return 0x9;
    case qmHanzi: return 0xD;
    }
    return 0;
}

int CharacterCountBits(TMode Mode, int Version)
{
    // The count-field width depends on the version band 1-9, 10-26 or 27-40; a byte segment takes
    // 8 bits at version 9 but 16 at version 10. Modes without a count field give 0, which
    // AppendCharacterCount rejects.
    const int band = Version <= 9 ? 0 : (Version <= 26 ? 1 : 2);
    static constexpr int numeric[3] = {10, 12, 14};
    static constexpr int alnum[3] = {9, 11, 13};
    static constexpr int byte[3] = {8, 16, 16};
    static constexpr int kanji[3] = {8, 10, 12};
    switch (Mode) {
    case qmNumeric: return numeric[band];
    case qmAlphanumeric: return alnum[band];
    case qmByte: return byte[band];
    case qmKanji:
    case qmHanzi: return kanji[band];
    default: return 0;
    }
}

// ---- TQRCode -------------------------------------------------------------------

void TQRCode::SetAll(int VersionNum, int NumBytes, int NumDataBytes, int NumRSBlocks, int NumECBytes,
                     int MatrixWidth)
{
    FVersion = VersionNum;
    FNumTotalBytes = NumBytes;
    FNumDataBytes = NumDataBytes;
    FNumRSBlocks = NumRSBlocks;
    FNumECBytes = NumECBytes;
    FMatrixWidth = MatrixWidth;
}

int TQRCode::At(int X, int Y)
{
    // Out-of-range coordinates or a missing matrix return -1; a cell that is neither 0 nor 1 is
    // returned as it is. Both cases set FQRCodeError.
    if (!FMatrix || X < 0 || Y < 0 || X >= FMatrix->Width() || Y >= FMatrix->Height()) {
        FQRCodeError = true;
        return -1;
    }
    const int v = FMatrix->Get(X, Y);
    if (v != 0 && v != 1)
        FQRCodeError = true;
    return v;
}

bool TQRCode::IsValid() const
{
    // Valid only when every field has been set away from -1, the mask is legal, the total bytes
    // split exactly into data and EC bytes, and the matrix is square with the recorded width.
    return FECLevel.has_value() && FVersion != -1 && FMatrixWidth != -1 && FMaskPattern != -1 &&
           FNumTotalBytes != -1 && FNumDataBytes != -1 && FNumECBytes != -1 && FNumRSBlocks != -1 &&
           IsValidMaskPattern(FMaskPattern) && FNumTotalBytes == FNumDataBytes + FNumECBytes && FMatrix &&
           FMatrixWidth == FMatrix->Width() && FMatrix->Width() == FMatrix->Height();
}

// ---- TEncoder: mode and data ----------------------------------------------------

int TEncoder::AlphanumericCode(char16_t c)
{
    // Codes 0-9 are the digits, 10-35 the capitals and 36-44 the nine listed symbols; -1 marks a
    // character alphanumeric mode cannot hold, which serves both mode choice and filtering.
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    switch (c) {
    case u' ': return 36;
    case u'$': return 37;
    case u'%': return 38;
    case u'*': return 39;
    case u'+': return 40;
    case u'-': return 41;
    case u'.': return 42;
    case u'/': return 43;
    case u':': return 44;
    default: return -1;
    }
}

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

} // namespace

TMode TEncoder::SelectMode(const QString& Text, TQRCodeEncoding& Encoding)
{
    // An explicit encoding fixes the mode without looking at the text; characters that do not fit
    // are dropped later by FilterText. Only qrAuto inspects the text and may rewrite Encoding,
    // which is why it is passed by reference.
    switch (Encoding) {
    case qrNumeric: return qmNumeric;
    case qrAlphanumeric: return qmAlphanumeric;
    case qrISO88591:
    case qrUTF8NoBOM:
    case qrUTF8BOM: return qmByte;
    case qrAuto: break;
    }
    if (!Text.isEmpty()) {
        bool digits = true, alnum = true, latin1 = true;
        for (QChar ch : Text) {
            const char16_t c = ch.unicode();
            if (!IsDigit(c))
                digits = false;
            if (AlphanumericCode(c) < 0)
                alnum = false;
            if (c > 0xFF)
                latin1 = false;
        }
        // Digits are tested first because every digit is also alphanumeric: "0123" goes numeric,
        // "AB-12" alphanumeric, and "ab" byte mode with ISO-8859-1; any character above U+00FF
        // switches to UTF-8.
        if (digits)
            return qmNumeric;
        if (alnum)
            return qmAlphanumeric;
        Encoding = latin1 ? qrISO88591 : qrUTF8NoBOM;
        return qmByte;
    }
    // Empty text becomes an empty UTF-8 byte segment.
    Encoding = qrUTF8NoBOM;
    return qmByte;
}

QString TEncoder::FilterText(const QString& Text, TMode Mode, TQRCodeEncoding Encoding)
{
    QString result;
    result.reserve(Text.size());
    for (QChar ch : Text) {
        const char16_t c = ch.unicode();
        bool keep = true;
        // In byte mode only ISO-8859-1 drops characters above U+00FF; the UTF-8 encodings keep
        // everything, and modes without a case keep all characters.
        switch (Mode) {
        case qmNumeric: keep = IsDigit(c); break;
        case qmAlphanumeric: keep = AlphanumericCode(c) >= 0; break;
        case qmByte: keep = Encoding != qrISO88591 || c <= 0xFF; break;
        default: break;
        }
        if (keep)
            result += ch;
    }
    return result;
}

QByteArray TEncoder::ByteModeBytes(const QString& Content, TQRCodeEncoding Encoding)
{
    if (Encoding == qrISO88591) {
        // Each character's low byte is taken; FilterText has already removed anything above U+00FF
        // for this encoding.
        QByteArray bytes(Content.size(), '\0');
        for (qsizetype i = 0; i < Content.size(); ++i)
            bytes[i] = static_cast<char>(Content[i].unicode() & 0xFF);
        return bytes;
    }
    // An unpaired surrogate is written as U+FFFD, the replacement character.
    QString text = Content;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A valid high-low pair moves i past its low half, so only lone halves reach the
        // replacement branch.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar(QChar::ReplacementCharacter);
    }
    QByteArray bytes = text.toUtf8();
    if (Encoding == qrUTF8NoBOM || Encoding == qrAuto)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

void TEncoder::AppendDigits(const QString& Content, TBitArray& Bits)
{
    const qsizetype n = Content.size();
    qsizetype i = 0;
    while (i < n) {
        const int d1 = Content[i].unicode() - u'0';
        // Digits go in groups of three as a 10-bit value, a last pair as 7 bits and a last single
        // as 4 bits: "12345" gives 123 in 10 bits and 45 in 7, 17 bits in all. The content must be
        // digits only, as FilterText ensures in numeric mode.
        if (i + 2 < n) {
            const int d2 = Content[i + 1].unicode() - u'0';
            const int d3 = Content[i + 2].unicode() - u'0';
            Bits.AppendBits(d1 * 100 + d2 * 10 + d3, 10);
            i += 3;
        } else if (i + 1 < n) {
            const int d2 = Content[i + 1].unicode() - u'0';
            Bits.AppendBits(d1 * 10 + d2, 7);
            i += 2;
        } else {
            Bits.AppendBits(d1, 4);
            ++i;
        }
    }
}

void TEncoder::AppendAlphanumeric(const QString& Content, TBitArray& Bits)
{
    const qsizetype n = Content.size();
    qsizetype i = 0;
    while (i < n) {
        const int c1 = AlphanumericCode(Content[i].unicode());
        // A character without an alphanumeric code stops the segment and sets FEncoderError,
        // keeping the bits appended so far.
        if (c1 < 0) {
            FEncoderError = true;
            return;
        }
        if (i + 1 < n) {
            const int c2 = AlphanumericCode(Content[i + 1].unicode());
            if (c2 < 0) {
                FEncoderError = true;
                return;
            }
            // A pair fits in 11 bits since the largest, 44 * 45 + 44 = 2024, is below 2048; "AC"
            // gives 10 * 45 + 12 = 462, and an odd last character takes 6 bits.
            Bits.AppendBits(c1 * 45 + c2, 11);
            i += 2;
        } else {
            Bits.AppendBits(c1, 6);
            ++i;
        }
    }
}

void TEncoder::AppendByteData(const QString& Content, TBitArray& Bits, TQRCodeEncoding Encoding)
{
    // Every encoded byte is appended as an 8-bit value, so a byte segment's bit length is a
    // multiple of 8.
    const QByteArray bytes = ByteModeBytes(Content, Encoding);
    for (char b : bytes)
        Bits.AppendBits(static_cast<uint8_t>(b), 8);
}

void TEncoder::AppendSegmentData(const QString& Content, TMode Mode, TBitArray& Bits, TQRCodeEncoding Encoding)
{
    switch (Mode) {
    case qmNumeric: AppendDigits(Content, Bits); break;
    case qmAlphanumeric: AppendAlphanumeric(Content, Bits); break;
    case qmByte: AppendByteData(Content, Bits, Encoding); break;
    // SelectMode returns only the three handled modes; any other mode just sets FEncoderError.
    default: FEncoderError = true; break;
    }
}

void TEncoder::AppendModeIndicator(TMode Mode, TBitArray& Bits)
{
    Bits.AppendBits(ModeIndicatorBits(Mode), 4);
}

void TEncoder::AppendCharacterCount(int NumLetters, int VersionNum, TMode Mode, TBitArray& Bits)
{
    const int numBits = CharacterCountBits(Mode, VersionNum);
    // The count must fit its field: at versions 1-9 a byte segment of 256 or more bytes, or a mode
    // with a zero-width field, sets FEncoderError and writes nothing.
    if (numBits <= 0 || NumLetters < 0 || NumLetters >= (1 << numBits)) {
        FEncoderError = true;
        return;
    }
    Bits.AppendBits(static_cast<uint32_t>(NumLetters), numBits);
}

void TEncoder::PadDataBits(int NumDataBytes, TBitArray& Bits)
{
    const int capacity = NumDataBytes * 8;
    // Data longer than the version's data codewords cannot be padded, so it is flagged and left as
    // it is.
    if (Bits.GetSize() > capacity) {
        FEncoderError = true;
        return;
    }
    // Up to four zero terminator bits, fewer when capacity is nearer, then zeros to the byte
    // boundary, then alternating 0xEC and 0x11 pad bytes. With 19 data bytes and 61 bits: 4
    // terminator bits give 65, 7 zeros give 72 (9 bytes), and 10 pad bytes fill the rest to 152
    // bits.
    for (int i = 0; i < 4 && Bits.GetSize() < capacity; ++i)
        Bits.AppendBit(false);
    const int rest = Bits.GetSize() % 8;
    if (rest > 0)
        for (int i = rest; i < 8; ++i)
            Bits.AppendBit(false);
    const int padBytes = NumDataBytes - Bits.GetSizeInBytes();
    for (int i = 0; i < padBytes; ++i)
        Bits.AppendBits(i % 2 == 0 ? 0xEC : 0x11, 8);
    // After padding the length must equal the capacity exactly; a mismatch only sets
    // FEncoderError.
    if (Bits.GetSize() != capacity)
        FEncoderError = true;
}

// ---- TEncoder: blocks -------------------------------------------------------------

TBlockSize TEncoder::BlockSizes(int NumTotalBytes, int NumDataBytes, int NumRSBlocks, int BlockID)
{
    TBlockSize size;
    // A non-positive block count or an out-of-range BlockID returns the TBlockSize as
    // default-constructed, with FEncoderError set.
    if (NumRSBlocks <= 0 || BlockID >= NumRSBlocks) {
        FEncoderError = true;
        return size;
    }
    // Blocks come in two groups: the last NumTotalBytes mod NumRSBlocks blocks have one more data
    // byte, and all share one EC count. For 134 total and 62 data bytes in 4 blocks: 134 % 4 = 2,
    // so blocks 0-1 get 15 data and 18 EC bytes, blocks 2-3 get 16 and 18, totalling 2 * 33 + 2 *
    // 34 = 134.
    const int numRsBlocksInGroup2 = NumTotalBytes % NumRSBlocks;
    const int numRsBlocksInGroup1 = NumRSBlocks - numRsBlocksInGroup2;
    const int numTotalBytesInGroup1 = NumTotalBytes / NumRSBlocks;
    const int numTotalBytesInGroup2 = numTotalBytesInGroup1 + 1;
    const int numDataBytesInGroup1 = NumDataBytes / NumRSBlocks;
    const int numDataBytesInGroup2 = numDataBytesInGroup1 + 1;
    const int numEcBytesInGroup1 = numTotalBytesInGroup1 - numDataBytesInGroup1;
    const int numEcBytesInGroup2 = numTotalBytesInGroup2 - numDataBytesInGroup2;
    // Inconsistent totals are flagged, but the computed sizes are still returned.
    if (numEcBytesInGroup1 != numEcBytesInGroup2 || NumRSBlocks != numRsBlocksInGroup1 + numRsBlocksInGroup2 ||
        NumTotalBytes != (numDataBytesInGroup1 + numEcBytesInGroup1) * numRsBlocksInGroup1 +
                             (numDataBytesInGroup2 + numEcBytesInGroup2) * numRsBlocksInGroup2)
        FEncoderError = true;
    if (BlockID < numRsBlocksInGroup1) {
        size.DataBytes = numDataBytesInGroup1;
        size.ECBytes = numEcBytesInGroup1;
    } else {
        size.DataBytes = numDataBytesInGroup2;
        size.ECBytes = numEcBytesInGroup2;
    }
    return size;
}

std::vector<uint8_t> TEncoder::BlockECBytes(const std::vector<uint8_t>& DataBytes, int NumECBytes)
{
    const size_t numData = DataBytes.size();
    // The data is followed by NumECBytes zeros, and the EC bytes are read back from that tail
    // after Encode; a negative count is taken as zero.
    std::vector<int> toEncode(numData + std::max(NumECBytes, 0), 0);
    for (size_t i = 0; i < numData; ++i)
        toEncode[i] = DataBytes[i];
    const TGenericGF field = TGenericGF::CreateQRCodeField256();
    TReedSolomonEncoder encoder(field);
    encoder.Encode(toEncode, NumECBytes);
    std::vector<uint8_t> ecBytes(std::max(NumECBytes, 0));
    for (size_t i = 0; i < ecBytes.size(); ++i)
        ecBytes[i] = static_cast<uint8_t>(toEncode[numData + i]);
    return ecBytes;
}

void TEncoder::InterleaveBlocks(const TBitArray& Bits, int NumTotalBytes, int NumDataBytes, int NumRSBlocks,
                                TBitArray& Result)
{
    // Bits must hold exactly NumDataBytes whole bytes, so PadDataBits has to run first.
    if (Bits.GetSizeInBytes() != NumDataBytes || NumRSBlocks <= 0) {
        FEncoderError = true;
        return;
    }
    int dataBytesOffset = 0;
    int maxNumDataBytes = 0;
    int maxNumEcBytes = 0;
    std::vector<TBlockPair> blocks;
    blocks.reserve(NumRSBlocks);
    // Each block takes the next size.DataBytes bytes of Bits in order and gets its own EC bytes.
    for (int i = 0; i < NumRSBlocks; ++i) {
        const TBlockSize size = BlockSizes(NumTotalBytes, NumDataBytes, NumRSBlocks, i);
        std::vector<uint8_t> dataBytes(size.DataBytes);
        Bits.ToBytes(8 * dataBytesOffset, dataBytes, 0, size.DataBytes);
        std::vector<uint8_t> ecBytes = BlockECBytes(dataBytes, size.ECBytes);
        maxNumDataBytes = std::max(maxNumDataBytes, size.DataBytes);
        maxNumEcBytes = std::max(maxNumEcBytes, static_cast<int>(ecBytes.size()));
        blocks.emplace_back(std::move(dataBytes), std::move(ecBytes));
        dataBytesOffset += size.DataBytes;
    }
    if (NumDataBytes != dataBytesOffset) {
        FEncoderError = true;
        return;
    }
    // Output goes column by column: byte 0 of every block, then byte 1, and so on, with shorter
    // blocks skipped in the last round. With blocks of 15, 15, 16 and 16 data bytes, rounds 0-14
    // emit four bytes each and round 15 only blocks 2 and 3; the EC bytes follow the same way.
    for (int i = 0; i < maxNumDataBytes; ++i)
        for (const TBlockPair& b : blocks)
            if (i < static_cast<int>(b.GetDataBytes().size()))
                Result.AppendBits(b.GetDataBytes()[i], 8);
    for (int i = 0; i < maxNumEcBytes; ++i)
        for (const TBlockPair& b : blocks)
            if (i < static_cast<int>(b.GetErrorCorrectionBytes().size()))
                Result.AppendBits(b.GetErrorCorrectionBytes()[i], 8);
    if (NumTotalBytes != Result.GetSizeInBytes())
        FEncoderError = true;
}

// ---- TEncoder: mask -------------------------------------------------------------------

namespace {

// A line of up to 192 modules as bits (bit j of the line at word j / 64).
struct TLineBits {
    uint64_t w[3] = {0, 0, 0};

    void Set(int j) { w[j >> 6] |= uint64_t(1) << (j & 63); }
    // The line moved k places towards 0 (bit j of the result = bit j + k).
    TLineBits Shr(int k) const
    {
        TLineBits r;
        // k splits into whole words and bits within a word; the carry from the next word is OR'ed
        // only when bits != 0, because shifting a 64-bit value by 64 is undefined. Positions past
        // word 2 come in as zeros.
        const int words = k >> 6, bits = k & 63;
        for (int i = 0; i < 3; ++i) {
            const int s = i + words;
            uint64_t v = s < 3 ? w[s] >> bits : 0;
            if (bits != 0 && s + 1 < 3)
                v |= w[s + 1] << (64 - bits);
            r.w[i] = v;
        }
        return r;
    }
    TLineBits operator&(const TLineBits& o) const { return {{w[0] & o.w[0], w[1] & o.w[1], w[2] & o.w[2]}}; }
    TLineBits operator^(const TLineBits& o) const { return {{w[0] ^ o.w[0], w[1] ^ o.w[1], w[2] ^ o.w[2]}}; }
    TLineBits operator~() const { return {{~w[0], ~w[1], ~w[2]}}; }
    bool Get(int j) const { return (w[j >> 6] >> (j & 63)) & 1; }
    int Count() const
    {
        return __builtin_popcountll(w[0]) + __builtin_popcountll(w[1]) + __builtin_popcountll(w[2]);
    }
};

// The first n bits set.
TLineBits LowBits(int n)
{
    TLineBits r;
    for (int i = 0; i < 3; ++i) {
        // Each word takes up to 64 of the n bits; n at or below 0 sets none, and a full word is
        // set directly since a shift by 64 is undefined.
        const int k = std::clamp(n - 64 * i, 0, 64);
        r.w[i] = k == 64 ? ~uint64_t(0) : ((uint64_t(1) << k) - 1);
    }
    return r;
}

// Rules 1 and 3 along a line of n modules given by its dark bits.
int LinePenaltyBits(const TLineBits& dark, int n)
{
    int score = 0;
    // Rule 1: runs end where a module differs from the next one.
    const TLineBits change = (dark ^ dark.Shr(1)) & LowBits(n - 1);
    int start = 0;
    for (int i = 0; i < 3; ++i) {
        uint64_t v = change.w[i];
        while (v != 0) {
            const int j = 64 * i + __builtin_ctzll(v);
            v &= v - 1;
            const int run = j + 1 - start;
            // A run of n >= 5 modules scores 3 + (n - 5) = n - 2, so a run of 7 scores 5.
            if (run >= 5)
                score += run - 2;
            start = j + 1;
        }
    }
    // The last run reaches the line's end and has no change bit, so it is scored here.
    if (n - start >= 5)
        score += n - start - 2;
    // Rule 3: dark-light-dark-dark-dark-light-dark beginning at j.
    const TLineBits light = ~dark;
    // Bit j of match is set when modules j to j + 6 read dark, light, dark, dark, dark, light,
    // dark; LowBits(n - 6) keeps only starts whose seven modules lie inside the line, needed
    // because positions past n are light in ~dark.
    TLineBits match = dark & light.Shr(1) & dark.Shr(2) & dark.Shr(3) & dark.Shr(4) & light.Shr(5) & dark.Shr(6) &
                      LowBits(n - 6);
    for (int i = 0; i < 3; ++i) {
        uint64_t v = match.w[i];
        while (v != 0) {
            const int j = 64 * i + __builtin_ctzll(v);
            v &= v - 1;
            // The 40 points need four light modules after the pattern inside the line, or failing
            // that four before it, so one pattern scores at most once.
            bool after = j + 11 <= n;
            for (int k = j + 7; after && k < j + 11; ++k)
                after = !dark.Get(k);
            bool before = !after && j >= 4;
            for (int k = j - 4; before && k < j; ++k)
                before = !dark.Get(k);
            if (after || before)
                score += 40;
        }
    }
    return score;
}

} // namespace

int TEncoder::MaskPenalty(const TByteMatrix& Matrix)
{
    {
        // Fast path for a complete matrix of up to 192 modules a side: the
        // rows and columns as bit sets.
        const int w = Matrix.Width(), h = Matrix.Height();
        const uint8_t* cells = Matrix.GetArray().data();
        bool simple = w > 0 && h > 0 && w <= 192 && h <= 192;
        std::vector<TLineBits> rows, columns;
        if (simple) {
            rows.resize(h);
            columns.resize(w);
            unsigned any = 0;
            for (int y = 0; y < h; ++y) {
                const uint8_t* row = cells + static_cast<size_t>(y) * w;
                uint64_t* rw = rows[y].w;
                const int yw = y >> 6;
                const int yb = y & 63;
                for (int x = 0; x < w; ++x) {
                    const uint8_t c = row[x];
                    any |= c;
                    const uint64_t bit = c & 1u;
                    rw[x >> 6] |= bit << (x & 63);
                    // Column x gets row y's cell as bit y, so columns go through the same line
                    // scorer as rows.
                    columns[x].w[yw] |= bit << yb;
                }
            }
            // The OR of all cells is at most 1 only when every cell is 0 or 1; any other value
            // sends the matrix to MaskPenaltyByCells.
            simple = any <= 1;
        }
        if (simple) {
            int penalty = 0;
            int dark = 0;
            for (int y = 0; y < h; ++y) {
                penalty += LinePenaltyBits(rows[y], w);
                dark += rows[y].Count();
            }
            for (int x = 0; x < w; ++x)
                penalty += LinePenaltyBits(columns[x], h);
            // Rule 2: a[x] = a[x+1], b[x] = b[x+1] and a[x] = b[x].
            const TLineBits inner = LowBits(w - 1);
            for (int y = 0; y + 1 < h; ++y) {
                const TLineBits& a = rows[y];
                const TLineBits& b = rows[y + 1];
                // Bit x of same is set when rows y and y + 1 each agree between x and x + 1 and
                // agree with each other at x, so all four cells of the 2 x 2 block at (x, y) share
                // one colour; inner keeps x + 1 inside the row. Overlapping blocks each score 3.
                const TLineBits same = ~(a ^ a.Shr(1)) & ~(b ^ b.Shr(1)) & ~(a ^ b) & inner;
                penalty += 3 * same.Count();
            }
            const long long total = static_cast<long long>(w) * h;
            // Integer division gives whole 5 % steps: for 21 x 21 = 441 modules with 250 dark,
            // |500 - 441| * 10 / 441 = 1, so 10 points.
            penalty += static_cast<int>(std::llabs(2LL * dark - total) * 10 / total) * 10;
            return penalty;
        }
    }
    return MaskPenaltyByCells(Matrix);
}

int TEncoder::MaskPenaltyByCells(const TByteMatrix& Matrix)
{

    const int w = Matrix.Width(), h = Matrix.Height();
    // An empty matrix scores 0, which also keeps the division by total below away from zero.
    if (w == 0 || h == 0)
        return 0;
    const uint8_t* cells = Matrix.GetArray().data();
    auto at = [&](int x, int y) { return cells[static_cast<size_t>(y) * w + x]; };
    // The newest cell is shifted in at bit 0, so the oldest of seven lands in bit 6; this pattern
    // reads the same both ways, so the order does not matter.
    constexpr unsigned FinderLike = 0b1011101; // dark-light-dark-dark-dark-light-dark
    int penalty = 0;
    long long dark = 0;

    // One pass over the rows keeps the state of every column as well:
    // rule 1 (runs of n >= 5 modules of one colour score 3 + (n - 5)),
    // rule 2 (each 2 x 2 block of one colour scores 3), rule 3 (the finder-like
    // pattern with four light modules after it or, failing that, before it,
    // all inside the matrix, scores 40) and the dark count of rule 4.
    std::vector<int> vRun(w, 0);
    std::vector<uint8_t> vPrev(w, 0);
    std::vector<unsigned> vDark(w, 0), vValid(w, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = cells + static_cast<size_t>(y) * w;
        const uint8_t* above = y > 0 ? row - w : nullptr;
        int hRun = 0;
        uint8_t hPrev = 0;
        unsigned hDark = 0, hValid = 0;
        for (int x = 0; x < w; ++x) {
            const uint8_t c = row[x];
            dark += c == 1;

            // A cell of the run's colour extends it; otherwise the finished run is scored and a
            // new one starts. Cells other than 0 and 1 form runs of their own value.
            if (hRun > 0 && c == hPrev) {
                ++hRun;
            } else {
                if (hRun >= 5)
                    penalty += hRun - 2;
                hRun = 1;
                hPrev = c;
            }
            if (vRun[x] > 0 && c == vPrev[x]) {
                ++vRun[x];
            } else {
                if (vRun[x] >= 5)
                    penalty += vRun[x] - 2;
                vRun[x] = 1;
                vPrev[x] = c;
            }

            // Each cell closes the 2 x 2 block with its left, upper and upper-left neighbours, so
            // every block is counted once, at its lower-right cell.
            if (above && x > 0 && c == row[x - 1] && c == above[x] && c == above[x - 1])
                penalty += 3;

            hDark = (hDark << 1) | (c == 1);
            // hValid keeps the window matching only when all seven cells are 0 or 1, so any other
            // cell value never forms the pattern.
            hValid = (hValid << 1) | (c <= 1);
            // s is the column where the seven-module window begins.
            if (x >= 6 && (hDark & 0x7F) == FinderLike && (hValid & 0x7F) == 0x7F) {
                const int s = x - 6;
                const bool after =
                    s + 11 <= w && row[s + 7] == 0 && row[s + 8] == 0 && row[s + 9] == 0 && row[s + 10] == 0;
                const bool before =
                    !after && s >= 4 && row[s - 4] == 0 && row[s - 3] == 0 && row[s - 2] == 0 && row[s - 1] == 0;
                if (after || before)
                    penalty += 40;
            }
            vDark[x] = (vDark[x] << 1) | (c == 1);
            vValid[x] = (vValid[x] << 1) | (c <= 1);
            if (y >= 6 && (vDark[x] & 0x7F) == FinderLike && (vValid[x] & 0x7F) == 0x7F) {
                const int s = y - 6;
                const bool after = s + 11 <= h && at(x, s + 7) == 0 && at(x, s + 8) == 0 && at(x, s + 9) == 0 &&
                                   at(x, s + 10) == 0;
                const bool before = !after && s >= 4 && at(x, s - 4) == 0 && at(x, s - 3) == 0 &&
                                    at(x, s - 2) == 0 && at(x, s - 1) == 0;
                if (after || before)
                    penalty += 40;
            }
        }
        // A run reaching the row's end was never closed by a differing cell, so it is scored here;
        // column runs reaching the bottom are scored after the loop the same way.
        if (hRun >= 5)
            penalty += hRun - 2;
    }
    for (int x = 0; x < w; ++x)
        if (vRun[x] >= 5)
            penalty += vRun[x] - 2;

    // Rule 4: share of dark modules, 10 points per whole 5 % away from 50 %.
    const long long total = static_cast<long long>(w) * h;
    // The same integer formula as the bit path, with dark counting only cells equal to 1.
    penalty += static_cast<int>(std::llabs(dark * 2 - total) * 10 / total) * 10;
    return penalty;
}

int TEncoder::SelectMaskPattern(const TBitArray& DataBits, const TErrorCorrectionLevel& ECLevel, int Version,
                                TByteMatrix& Matrix)
{
    // The eight candidates differ only in their data cells (inverted by the
    // mask) and their format information, so the matrix is built once with
    // mask 0 and turned into each candidate from there; every candidate is
    // the very matrix BuildMatrix gives for its mask.
    const int w = 17 + 4 * Version;
    // w = 17 + 4 * Version, 21 for version 1 and 177 for version 40; a version outside 1..40 or a
    // matrix of another size returns mask 0 and leaves Matrix as it was.
    if (Version < 1 || Version > 40 || Matrix.Width() != w || Matrix.Height() != w)
        return 0;
    TByteMatrix functions(w, w);
    TMatrixUtil patterns;
    // functions holds only the function patterns; the cells it leaves Empty are taken as the data
    // cells the masks act on.
    patterns.BuildFunctionPatterns(ECLevel, Version, 0, functions);
    TByteMatrix base(w, w);
    TMatrixUtil builder;
    // base is the whole matrix with mask 0 applied and mask 0's format information.
    builder.BuildMatrix(DataBits, ECLevel, Version, 0, base);

    // For each data cell, bit m tells whether mask m inverts it.
    std::vector<std::pair<int, uint8_t>> dataCells;
    dataCells.reserve(static_cast<size_t>(w) * w);
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x)
            if (functions.Raw(x, y) == TByteMatrix::Empty) {
                uint8_t bits = 0;
                // Bit m of bits is set when mask m inverts this cell.
                for (int m = 0; m < 8; ++m)
                    bits |= static_cast<uint8_t>(TMaskUtil::GetDataMaskBit(m, x, y)) << m;
                dataCells.emplace_back(y * w + x, bits);
            }

    int minPenalty = INT_MAX;
    int bestMask = -1;
    for (int mask = 0; mask < 8; ++mask) {
        Matrix.Assign(base);
        if (mask != 0) {
            for (const auto& [index, bits] : dataCells)
                if (((bits ^ (bits >> mask)) & 1) != 0)
                    Matrix.SetInteger(index % w, index / w, Matrix.Raw(index % w, index / w) ^ 1);
            TMatrixUtil util;
            // The format information depends on the mask, so it is written again; for mask 0 base
            // already holds the right one.
            util.EmbedFormatInfo(Matrix, ECLevel.Bits(), mask);
        }
        const int penalty = MaskPenalty(Matrix);
        // Strict < keeps the lowest mask among equal penalties. When the loop ends Matrix holds
        // mask 7's candidate, not the winner.
        if (penalty < minPenalty) {
            minPenalty = penalty;
            bestMask = mask;
        }
    }
    return bestMask < 0 ? 0 : bestMask;
}

// ---- TEncoder: the whole encoding ---------------------------------------------------

void TEncoder::EncodeText(const QString& Text, TQRCodeEncoding Encoding, const TErrorCorrectionLevel& ECLevel,
                          TQRCode& QRCode)
{
    TQRCodeEncoding encoding = Encoding;
    // Under qrAuto SelectMode may rewrite encoding, and every later step uses that resolved value.
    const TMode mode = SelectMode(Text, encoding);
    const QString content = FilterText(Text, mode, encoding);

    TBitArray dataBits;
    AppendSegmentData(content, mode, dataBits, encoding);
    TBitArray headerBits;
    AppendModeIndicator(mode, headerBits);

    // The count field's width depends on the version, which depends on the total length, so a
    // version is chosen first with version 1's count width and then again with the width of that
    // provisional version. A text that fits no version returns here, leaving QRCode without a
    // matrix.
    const TVersion* provisional = TVersion::ChooseVersion(
        headerBits.GetSize() + CharacterCountBits(mode, 1) + dataBits.GetSize(), ECLevel);
    if (!provisional)
        return;
    const TVersion* version = TVersion::ChooseVersion(
        headerBits.GetSize() + CharacterCountBits(mode, provisional->GetVersionNumber()) + dataBits.GetSize(),
        ECLevel);
    if (!version)
        return;
    const int versionNumber = version->GetVersionNumber();

    TBitArray bits;
    bits.AppendBitArray(headerBits);
    // Byte mode counts the encoded bytes in dataBits; the other modes count characters of the
    // filtered content.
    const int count = mode == qmByte ? dataBits.GetSizeInBytes() : static_cast<int>(content.size());
    AppendCharacterCount(count, versionNumber, mode, bits);
    bits.AppendBitArray(dataBits);

    const TECBlocks& ecBlocks = version->GetECBlocksForLevel(ECLevel);
    const int totalBytes = version->GetTotalCodewords();
    // The data capacity is the version's codewords less its EC codewords at this level.
    const int numDataBytes = totalBytes - ecBlocks.GetTotalECCodewords();
    PadDataBits(numDataBytes, bits);

    TBitArray finalBits;
    InterleaveBlocks(bits, totalBytes, numDataBytes, ecBlocks.GetNumBlocks(), finalBits);

    QRCode.SetECLevel(ECLevel);
    QRCode.SetMode(mode);
    QRCode.SetVersion(versionNumber);

    const int dimension = version->GetDimensionForVersion();
    // work is only scratch for the mask trial and does not end up holding the chosen candidate, so
    // the final matrix is built fresh below with the winning mask.
    TByteMatrix work(dimension, dimension);
    const int mask = SelectMaskPattern(finalBits, ECLevel, versionNumber, work);
    QRCode.SetMaskPattern(mask);

    auto matrix = std::make_unique<TByteMatrix>(dimension, dimension);
    TMatrixUtil util;
    util.BuildMatrix(finalBits, *QRCode.ECLevel(), versionNumber, mask, *matrix);
    QRCode.SetMatrix(std::move(matrix));
}

TQRModules EncodeQRCodeMatrix(const QString& Text, TQRCodeEncoding Encoding)
{
    const TErrorCorrectionLevel level(1);
    TEncoder encoder;
    TQRCode code;
    encoder.EncodeText(Text, Encoding, level, code);
    TQRModules modules;
    const TByteMatrix* m = code.Matrix();
    // No matrix, as when the text fits no version, or a zero-width one gives default-constructed
    // modules.
    if (!m || m->Width() == 0)
        return modules;
    modules.Width = m->Width();
    modules.Dark.resize(static_cast<size_t>(modules.Width) * modules.Width);
    const auto& cells = m->GetArray();
    for (size_t i = 0; i < cells.size(); ++i)
        modules.Dark[i] = cells[i] == 1 ? 1 : 0;
    return modules;
}
