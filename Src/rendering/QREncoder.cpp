#include "rendering/QREncoder.h"

#include "rendering/ReedSolomon.h"

#include <climits>
#include <cstdlib>

// ---- modes -------------------------------------------------------------------

int ModeIndicatorBits(TMode Mode)
{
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
    return FECLevel.has_value() && FVersion != -1 && FMatrixWidth != -1 && FMaskPattern != -1 &&
           FNumTotalBytes != -1 && FNumDataBytes != -1 && FNumECBytes != -1 && FNumRSBlocks != -1 &&
           IsValidMaskPattern(FMaskPattern) && FNumTotalBytes == FNumDataBytes + FNumECBytes && FMatrix &&
           FMatrixWidth == FMatrix->Width() && FMatrix->Width() == FMatrix->Height();
}

// ---- TEncoder: mode and data ----------------------------------------------------

int TEncoder::AlphanumericCode(char16_t c)
{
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
        if (digits)
            return qmNumeric;
        if (alnum)
            return qmAlphanumeric;
        Encoding = latin1 ? qrISO88591 : qrUTF8NoBOM;
        return qmByte;
    }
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
        QByteArray bytes(Content.size(), '\0');
        for (qsizetype i = 0; i < Content.size(); ++i)
            bytes[i] = static_cast<char>(Content[i].unicode() & 0xFF);
        return bytes;
    }
    // An unpaired surrogate is written as U+FFFD, the replacement character.
    QString text = Content;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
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
    if (numBits <= 0 || NumLetters < 0 || NumLetters >= (1 << numBits)) {
        FEncoderError = true;
        return;
    }
    Bits.AppendBits(static_cast<uint32_t>(NumLetters), numBits);
}

void TEncoder::PadDataBits(int NumDataBytes, TBitArray& Bits)
{
    const int capacity = NumDataBytes * 8;
    if (Bits.GetSize() > capacity) {
        FEncoderError = true;
        return;
    }
    for (int i = 0; i < 4 && Bits.GetSize() < capacity; ++i)
        Bits.AppendBit(false);
    const int rest = Bits.GetSize() % 8;
    if (rest > 0)
        for (int i = rest; i < 8; ++i)
            Bits.AppendBit(false);
    const int padBytes = NumDataBytes - Bits.GetSizeInBytes();
    for (int i = 0; i < padBytes; ++i)
        Bits.AppendBits(i % 2 == 0 ? 0xEC : 0x11, 8);
    if (Bits.GetSize() != capacity)
        FEncoderError = true;
}

// ---- TEncoder: blocks -------------------------------------------------------------

TBlockSize TEncoder::BlockSizes(int NumTotalBytes, int NumDataBytes, int NumRSBlocks, int BlockID)
{
    TBlockSize size;
    if (NumRSBlocks <= 0 || BlockID >= NumRSBlocks) {
        FEncoderError = true;
        return size;
    }
    const int numRsBlocksInGroup2 = NumTotalBytes % NumRSBlocks;
    const int numRsBlocksInGroup1 = NumRSBlocks - numRsBlocksInGroup2;
    const int numTotalBytesInGroup1 = NumTotalBytes / NumRSBlocks;
    const int numTotalBytesInGroup2 = numTotalBytesInGroup1 + 1;
    const int numDataBytesInGroup1 = NumDataBytes / NumRSBlocks;
    const int numDataBytesInGroup2 = numDataBytesInGroup1 + 1;
    const int numEcBytesInGroup1 = numTotalBytesInGroup1 - numDataBytesInGroup1;
    const int numEcBytesInGroup2 = numTotalBytesInGroup2 - numDataBytesInGroup2;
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
    if (Bits.GetSizeInBytes() != NumDataBytes || NumRSBlocks <= 0) {
        FEncoderError = true;
        return;
    }
    int dataBytesOffset = 0;
    int maxNumDataBytes = 0;
    int maxNumEcBytes = 0;
    std::vector<TBlockPair> blocks;
    blocks.reserve(NumRSBlocks);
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

int TEncoder::MaskPenalty(const TByteMatrix& Matrix)
{
    const int w = Matrix.Width(), h = Matrix.Height();
    if (w == 0 || h == 0)
        return 0;
    const uint8_t* cells = Matrix.GetArray().data();
    auto at = [&](int x, int y) { return cells[static_cast<size_t>(y) * w + x]; };
    int penalty = 0;

    // Rule 1: runs of five or more modules of one colour, in rows and columns.
    auto runs = [&](bool horizontal) {
        const int outer = horizontal ? h : w, inner = horizontal ? w : h;
        int score = 0;
        for (int i = 0; i < outer; ++i) {
            int run = 0;
            int prev = -1;
            for (int j = 0; j < inner; ++j) {
                const int v = horizontal ? at(j, i) : at(i, j);
                if (v == prev) {
                    ++run;
                } else {
                    if (run >= 5)
                        score += 3 + (run - 5);
                    run = 1;
                    prev = v;
                }
            }
            if (run >= 5)
                score += 3 + (run - 5);
        }
        return score;
    };
    penalty += runs(true) + runs(false);

    // Rule 2: 2 x 2 blocks of one colour.
    for (int y = 0; y + 1 < h; ++y) {
        const uint8_t* r0 = cells + static_cast<size_t>(y) * w;
        const uint8_t* r1 = r0 + w;
        for (int x = 0; x + 1 < w; ++x) {
            const uint8_t v = r0[x];
            if (v == r0[x + 1] && v == r1[x] && v == r1[x + 1])
                penalty += 3;
        }
    }

    // Rule 3: dark-light-dark-dark-dark-light-dark with four light modules
    // after it or, failing that, before it, all inside the matrix.
    auto finderLike = [&](bool horizontal) {
        const int outer = horizontal ? h : w, inner = horizontal ? w : h;
        int score = 0;
        for (int i = 0; i < outer; ++i) {
            auto v = [&](int j) { return horizontal ? at(j, i) : at(i, j); };
            for (int j = 0; j + 7 <= inner; ++j) {
                if (!(v(j) == 1 && v(j + 1) == 0 && v(j + 2) == 1 && v(j + 3) == 1 && v(j + 4) == 1 &&
                      v(j + 5) == 0 && v(j + 6) == 1))
                    continue;
                bool after = j + 11 <= inner;
                for (int k = j + 7; after && k < j + 11; ++k)
                    after = v(k) == 0;
                bool before = false;
                if (!after) {
                    before = j - 4 >= 0;
                    for (int k = j - 4; before && k < j; ++k)
                        before = v(k) == 0;
                }
                if (after || before)
                    score += 40;
            }
        }
        return score;
    };
    penalty += finderLike(true) + finderLike(false);

    // Rule 4: share of dark modules, 10 points per whole 5 % away from 50 %.
    long long dark = 0;
    for (uint8_t v : Matrix.GetArray())
        if (v == 1)
            ++dark;
    const long long total = static_cast<long long>(w) * h;
    penalty += static_cast<int>(std::llabs(dark * 2 - total) * 10 / total) * 10;
    return penalty;
}

int TEncoder::SelectMaskPattern(const TBitArray& DataBits, const TErrorCorrectionLevel& ECLevel, int Version,
                                TByteMatrix& Matrix)
{
    int minPenalty = INT_MAX;
    int bestMask = -1;
    for (int mask = 0; mask < 8; ++mask) {
        TMatrixUtil util;
        util.BuildMatrix(DataBits, ECLevel, Version, mask, Matrix);
        const int penalty = MaskPenalty(Matrix);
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
    const TMode mode = SelectMode(Text, encoding);
    const QString content = FilterText(Text, mode, encoding);

    TBitArray dataBits;
    AppendSegmentData(content, mode, dataBits, encoding);
    TBitArray headerBits;
    AppendModeIndicator(mode, headerBits);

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
    const int count = mode == qmByte ? dataBits.GetSizeInBytes() : static_cast<int>(content.size());
    AppendCharacterCount(count, versionNumber, mode, bits);
    bits.AppendBitArray(dataBits);

    const TECBlocks& ecBlocks = version->GetECBlocksForLevel(ECLevel);
    const int totalBytes = version->GetTotalCodewords();
    const int numDataBytes = totalBytes - ecBlocks.GetTotalECCodewords();
    PadDataBits(numDataBytes, bits);

    TBitArray finalBits;
    InterleaveBlocks(bits, totalBytes, numDataBytes, ecBlocks.GetNumBlocks(), finalBits);

    QRCode.SetECLevel(ECLevel);
    QRCode.SetMode(mode);
    QRCode.SetVersion(versionNumber);

    const int dimension = version->GetDimensionForVersion();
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
    if (!m || m->Width() == 0)
        return modules;
    modules.Width = m->Width();
    modules.Dark.resize(static_cast<size_t>(modules.Width) * modules.Width);
    const auto& cells = m->GetArray();
    for (size_t i = 0; i < cells.size(); ++i)
        modules.Dark[i] = cells[i] == 1 ? 1 : 0;
    return modules;
}
