#pragma once
// The QR Code (model 2) encoder at error-correction level L: mode and
// character encoding, data bit stream, version, pad codewords, blocks with
// their error-correction codewords, interleaving and the mask choice.

#include "rendering/QRMatrix.h"
#include "rendering/QRVersion.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// How a text goes into the symbol. Note the names of the two UTF-8 values:
// qrUTF8NoBOM is the one that writes the byte-order mark EF BB BF before the
// text, qrUTF8BOM writes the UTF-8 form alone. Stored printouts rely on
// this, so the values keep their meaning.
enum TQRCodeEncoding : uint8_t {
    qrAuto = 0,
    qrNumeric = 1,
    qrAlphanumeric = 2,
    qrISO88591 = 3,
    qrUTF8NoBOM = 4,
    qrUTF8BOM = 5,
};

// The segment modes of the standard.
enum TMode : uint8_t {
    qmTerminator,
    qmNumeric,
    qmAlphanumeric,
    qmStructuredAppend,
    qmByte,
    qmECI,
    qmKanji,
    qmFNC1FirstPosition,
    qmFNC1SecondPosition,
    qmHanzi,
};

int ModeIndicatorBits(TMode Mode);
// Width of the character count field of the mode at a version.
int CharacterCountBits(TMode Mode, int Version);

// The result of one encoding.
class TQRCode {
public:
    TMode Mode() const { return FMode; }
    void SetMode(TMode Value) { FMode = Value; }
    int Version() const { return FVersion; }
    void SetVersion(int Value) { FVersion = Value; }
    int MaskPattern() const { return FMaskPattern; }
    void SetMaskPattern(int Value) { FMaskPattern = Value; }
    const std::optional<TErrorCorrectionLevel>& ECLevel() const { return FECLevel; }
    void SetECLevel(const TErrorCorrectionLevel& NewECLevel) { FECLevel = NewECLevel; }
    int MatrixWidth() const { return FMatrixWidth; }
    int NumDataBytes() const { return FNumDataBytes; }
    int NumTotalBytes() const { return FNumTotalBytes; }
    int NumECBytes() const { return FNumECBytes; }
    int NumRSBlocks() const { return FNumRSBlocks; }
    bool QRCodeError() const { return FQRCodeError; }
    const TByteMatrix* Matrix() const { return FMatrix.get(); }
    void SetMatrix(std::unique_ptr<TByteMatrix> NewMatrix) { FMatrix = std::move(NewMatrix); }
    void SetAll(int VersionNum, int NumBytes, int NumDataBytes, int NumRSBlocks, int NumECBytes, int MatrixWidth);
    // Matrix value at column X, row Y; a value other than 0 and 1 sets
    // QRCodeError.
    int At(int X, int Y);
    static bool IsValidMaskPattern(int MaskPattern) { return MaskPattern >= 0 && MaskPattern < 8; }
    bool IsValid() const;

private:
    TMode FMode = qmTerminator;
    std::optional<TErrorCorrectionLevel> FECLevel;
    int FVersion = -1;
    int FMatrixWidth = -1;
    int FMaskPattern = -1;
    int FNumTotalBytes = -1;
    int FNumDataBytes = -1;
    int FNumECBytes = -1;
    int FNumRSBlocks = -1;
    std::unique_ptr<TByteMatrix> FMatrix;
    bool FQRCodeError = false;
};

// The data and error-correction codewords of one block.
class TBlockPair {
public:
    TBlockPair(std::vector<uint8_t> BA1, std::vector<uint8_t> BA2)
        : FDataBytes(std::move(BA1)), FErrorCorrectionBytes(std::move(BA2))
    {
    }
    const std::vector<uint8_t>& GetDataBytes() const { return FDataBytes; }
    const std::vector<uint8_t>& GetErrorCorrectionBytes() const { return FErrorCorrectionBytes; }

private:
    std::vector<uint8_t> FDataBytes;
    std::vector<uint8_t> FErrorCorrectionBytes;
};

struct TBlockSize {
    int DataBytes = 0;
    int ECBytes = 0;
};

class TEncoder {
public:
    // Value of an alphanumeric-set character, -1 for any other.
    static int AlphanumericCode(char16_t c);

    void EncodeText(const QString& Text, TQRCodeEncoding Encoding, const TErrorCorrectionLevel& ECLevel,
                    TQRCode& QRCode);
    TMode SelectMode(const QString& Text, TQRCodeEncoding& Encoding);
    QString FilterText(const QString& Text, TMode Mode, TQRCodeEncoding Encoding);
    void AppendSegmentData(const QString& Content, TMode Mode, TBitArray& Bits, TQRCodeEncoding Encoding);
    void AppendDigits(const QString& Content, TBitArray& Bits);
    void AppendAlphanumeric(const QString& Content, TBitArray& Bits);
    void AppendByteData(const QString& Content, TBitArray& Bits, TQRCodeEncoding Encoding);
    void AppendModeIndicator(TMode Mode, TBitArray& Bits);
    void AppendCharacterCount(int NumLetters, int VersionNum, TMode Mode, TBitArray& Bits);
    void PadDataBits(int NumDataBytes, TBitArray& Bits);
    TBlockSize BlockSizes(int NumTotalBytes, int NumDataBytes, int NumRSBlocks, int BlockID);
    void InterleaveBlocks(const TBitArray& Bits, int NumTotalBytes, int NumDataBytes, int NumRSBlocks,
                          TBitArray& Result);
    std::vector<uint8_t> BlockECBytes(const std::vector<uint8_t>& DataBytes, int NumECBytes);
    int SelectMaskPattern(const TBitArray& DataBits, const TErrorCorrectionLevel& ECLevel, int Version,
                          TByteMatrix& Matrix);
    static int MaskPenalty(const TByteMatrix& Matrix);
    // The same score worked out cell by cell; MaskPenalty uses it for
    // matrices with empty cells or more than 192 modules a side.
    static int MaskPenaltyByCells(const TByteMatrix& Matrix);

    // The bytes that byte mode writes for a text under an encoding.
    static QByteArray ByteModeBytes(const QString& Content, TQRCodeEncoding Encoding);

    bool EncoderError() const { return FEncoderError; }

private:
    bool FEncoderError = false;
};

// The dark modules of an encoded symbol without quiet zone, Width x Width.
struct TQRModules {
    int Width = 0;
    std::vector<uint8_t> Dark; // row after row, 1 for a dark module

    bool IsEmpty() const { return Width == 0; }
    bool At(int Column, int Row) const { return Dark[static_cast<size_t>(Row) * Width + Column] != 0; }
};

// The module array of a text at level L; empty when no version holds it.
TQRModules EncodeQRCodeMatrix(const QString& Text, TQRCodeEncoding Encoding);
