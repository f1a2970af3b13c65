// The QR symbol: property behaviour, mode choice, filtering, capacities and
// the pad codewords.

#include "rendering/QRCodeSymbol.h"

#include <gtest/gtest.h>

namespace {

// Works the version back out of the size: the symbol is 17 + 4 × version modules wide plus a quiet
// zone on each side. For example, 37 rows with quiet zone 8 leave 21, so (21 − 17) / 4 = 1. A
// symbol that failed to encode has rows equal to twice the quiet zone, so w is 0 and the result is
// 0.
int VersionOf(const TQRCodeSymbol& s)
{
    const int w = s.Rows() - 2 * s.QuietZone();
    return w <= 0 ? 0 : (w - 17) / 4;
}

TEST(QRCodeSymbol, NewSymbolIsEmptyUntilAPropertyChanges)
{
    TQRCodeSymbol s;
    EXPECT_EQ(s.Rows(), 0);
    EXPECT_EQ(s.Columns(), 0);
    EXPECT_EQ(s.QuietZone(), 4);
    EXPECT_EQ(s.Encoding(), qrAuto);
    EXPECT_FALSE(s.IsBlack(4, 4));
    // Neither call changes a property, so neither one starts an encoding and the size stays 0.
    s.SetData(QString()); // the text it already holds: no encoding
    s.SetEncoding(qrAuto);
    EXPECT_EQ(s.Rows(), 0);
    // Both quiet zones are outside the accepted range and are ignored, so the zone stays 4 and
    // nothing is encoded.
    s.SetQuietZone(101);
    s.SetQuietZone(-1);
    EXPECT_EQ(s.QuietZone(), 4);
    EXPECT_EQ(s.Rows(), 0);
    // An empty text is encoded when the quiet zone changes: version 1.
    s.SetQuietZone(0);
    EXPECT_EQ(s.Rows(), 21);
    EXPECT_EQ(s.Columns(), 21);
}

TEST(QRCodeSymbol, NumericVersionOneWithQuietZoneEight)
{
    TQRCodeSymbol s;
    s.SetData(QStringLiteral("0123456789"));
    // With the default quiet zone of 4, version 1 gives 21 + 2 × 4 = 29 rows.
    EXPECT_EQ(s.Rows(), 29);
    s.SetEncoding(qrAuto);
    s.SetQuietZone(8);
    EXPECT_EQ(s.Rows(), 37);
    EXPECT_EQ(s.Columns(), 37);
    // Offset by the quiet zone of 8, (8, 8) is the outer ring of the top-left finder, (9, 9) its
    // light ring and (11, 11) its centre.
    EXPECT_TRUE(s.IsBlack(8, 8));
    EXPECT_FALSE(s.IsBlack(9, 9));
    EXPECT_TRUE(s.IsBlack(11, 11));
    EXPECT_FALSE(s.IsBlack(7, 7));
    EXPECT_FALSE(s.IsBlack(36, 36));
    EXPECT_FALSE(s.IsBlack(-1, 10));
    EXPECT_FALSE(s.IsBlack(10, 1000));
    // Less the quiet zone this is module (13, 8), which is 4 × version + 9 = 13 for version 1.
    EXPECT_TRUE(s.IsBlack(21, 16)); // the dark module
    // Top-right and bottom-left finders, in the standard orientation.
    EXPECT_TRUE(s.IsBlack(8, 28));
    EXPECT_FALSE(s.IsBlack(9, 27));
    EXPECT_TRUE(s.IsBlack(28, 8));
    EXPECT_FALSE(s.IsBlack(27, 9));

    TEncoder encoder;
    TQRCode code;
    encoder.EncodeText(s.Data(), qrAuto, TErrorCorrectionLevel(1), code);
    EXPECT_EQ(code.Mode(), qmNumeric);
    EXPECT_EQ(code.Version(), 1);
    EXPECT_FALSE(encoder.EncoderError());
    // The same dark module as IsBlack(21, 16), with the quiet zone removed and the two coordinates
    // given in the other order.
    EXPECT_EQ(code.At(8, 13), 1);
    EXPECT_FALSE(code.QRCodeError());
    // An out-of-range read does not fail; it sets the sticky QRCodeError flag instead.
    code.At(-1, 0);
    EXPECT_TRUE(code.QRCodeError());
}

TEST(QREncoder, ModeChoice)
{
    struct Case {
        QString text;
        TQRCodeEncoding in;
        TMode mode;
        TQRCodeEncoding out;
    } cases[] = {
        {QStringLiteral("0123"), qrAuto, qmNumeric, qrAuto},
        {QStringLiteral("HELLO WORLD 42 $%*+-./:"), qrAuto, qmAlphanumeric, qrAuto},
        {QStringLiteral("HELLO wORLD"), qrAuto, qmByte, qrISO88591},
        {QStringLiteral("caf\u00e9"), qrAuto, qmByte, qrISO88591},
        {QStringLiteral("\u0105"), qrAuto, qmByte, qrUTF8NoBOM},
        {QString(), qrAuto, qmByte, qrUTF8NoBOM},
        {QStringLiteral("abc"), qrNumeric, qmNumeric, qrNumeric},
        {QStringLiteral("abc"), qrAlphanumeric, qmAlphanumeric, qrAlphanumeric},
        {QStringLiteral("123"), qrISO88591, qmByte, qrISO88591},
        {QStringLiteral("123"), qrUTF8NoBOM, qmByte, qrUTF8NoBOM},
        {QStringLiteral("123"), qrUTF8BOM, qmByte, qrUTF8BOM},
    };
    for (const Case& c : cases) {
        TEncoder encoder;
        TQRCodeEncoding e = c.in;
        // With qrAuto, the mode follows the narrowest set that holds the whole text, and byte mode
        // also picks the encoding. It is ISO-8859-1 when every character fits it, and UTF-8
        // without BOM otherwise, including the empty text. An explicit encoding fixes the mode
        // whatever the text holds.
        EXPECT_EQ(encoder.SelectMode(c.text, e), c.mode) << c.text.toStdString();
        EXPECT_EQ(e, c.out) << c.text.toStdString();
    }
    EXPECT_EQ(TEncoder::AlphanumericCode(u'a'), -1);
    EXPECT_EQ(TEncoder::AlphanumericCode(u'`'), -1);
    // ':' is the last of the 45 alphanumeric characters. Characters outside the set, lowercase
    // included, give -1.
    EXPECT_EQ(TEncoder::AlphanumericCode(u':'), 44);
}

TEST(QREncoder, FilteringAndByteForms)
{
    TEncoder e;
    // Characters outside the mode's set are dropped. Under qrUTF8BOM every character is kept.
    EXPECT_EQ(e.FilterText(QStringLiteral("12a3"), qmNumeric, qrNumeric), QStringLiteral("123"));
    EXPECT_EQ(e.FilterText(QStringLiteral("ab12"), qmAlphanumeric, qrAlphanumeric), QStringLiteral("12"));
    EXPECT_EQ(e.FilterText(QStringLiteral("\u0105x"), qmByte, qrISO88591), QStringLiteral("x"));
    EXPECT_EQ(e.FilterText(QStringLiteral("\u0105x"), qmByte, qrUTF8BOM), QStringLiteral("\u0105x"));

    // qrUTF8NoBOM writes the byte-order mark, qrUTF8BOM does not.
    EXPECT_EQ(TEncoder::ByteModeBytes(QStringLiteral("\u0105"), qrUTF8NoBOM), QByteArray("\xEF\xBB\xBF\xC4\x85"));
    EXPECT_EQ(TEncoder::ByteModeBytes(QStringLiteral("\u0105"), qrUTF8BOM), QByteArray("\xC4\x85"));
    EXPECT_EQ(TEncoder::ByteModeBytes(QStringLiteral("\u00e9A"), qrISO88591), QByteArray("\xE9" "A"));
    // The byte-order mark is written even for an empty text.
    EXPECT_EQ(TEncoder::ByteModeBytes(QString(), qrUTF8NoBOM), QByteArray("\xEF\xBB\xBF"));
    // An unpaired surrogate is written as U+FFFD.
    EXPECT_EQ(TEncoder::ByteModeBytes(QString(QChar(0xD800)), qrUTF8BOM), QByteArray("\xEF\xBF\xBD"));

    // Data bits of each mode.
    TBitArray bits;
    e.AppendAlphanumeric(QStringLiteral("AC-42"), bits);
    // (10*45+12) = 462 in 11 bits, (41*45+4) = 1849, then 2 in 6 bits.
    TBitArray expected;
    expected.AppendBits(462, 11);
    expected.AppendBits(1849, 11);
    expected.AppendBits(2, 6);
    // Three fields: 11 + 11 + 6 bits.
    ASSERT_EQ(bits.GetSize(), 28);
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(bits.Get(i), expected.Get(i)) << i;
    EXPECT_FALSE(e.EncoderError());
    TBitArray bad;
    // Lowercase 'b' has no alphanumeric code, so the encoder's error flag is set.
    e.AppendAlphanumeric(QStringLiteral("Ab"), bad);
    EXPECT_TRUE(e.EncoderError());

    TEncoder e2;
    TBitArray none;
    // Kanji segments are refused: the error is set and no bits are appended.
    e2.AppendSegmentData(QStringLiteral("1"), qmKanji, none, qrAuto);
    EXPECT_TRUE(e2.EncoderError());
    EXPECT_EQ(none.GetSize(), 0);

    TEncoder e3;
    TBitArray count;
    // A count of 256 overflows the 8-bit field, so nothing is written and the error is set.
    e3.AppendCharacterCount(256, 1, qmByte, count); // 8-bit field
    EXPECT_TRUE(e3.EncoderError());
    EXPECT_EQ(count.GetSize(), 0);
}

TEST(QREncoder, PadCodewordsAndBlocks)
{
    TEncoder e;
    TBitArray bits;
    bits.AppendBits(0b101, 3);
    // 3 data bits plus a 4-bit zero terminator make 7 bits. One more zero reaches the byte:
    // 10100000 is 0xA0.
    e.PadDataBits(4, bits);
    EXPECT_FALSE(e.EncoderError());
    std::vector<uint8_t> bytes(4);
    bits.ToBytes(0, bytes, 0, 4);
    // Terminator and zero bits to the byte, then 0xEC, 0x11, 0xEC.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xA0, 0xEC, 0x11, 0xEC}));

    TBitArray full;
    full.AppendBits(0xFFFF, 14);
    // Only 2 of the 4 terminator bits fit in the 16-bit capacity.
    e.PadDataBits(2, full); // terminator cut short at the capacity
    EXPECT_EQ(full.GetSize(), 16);
    EXPECT_FALSE(e.EncoderError());
    TBitArray over;
    over.AppendBits(0x1FFFF, 17);
    // 17 bits already exceed a 2-byte capacity.
    e.PadDataBits(2, over);
    EXPECT_TRUE(e.EncoderError());

    // Version 5-Q: 134 codewords, 62 data, 4 blocks: 15, 15, 16, 16 data
    // codewords with 18 error-correction codewords each.
    TEncoder b;
    // 62 / 4 is 15 remainder 2, so the last two blocks take one more data codeword each. (134 −
    // 62) / 4 = 18 error-correction codewords per block.
    EXPECT_EQ(b.BlockSizes(134, 62, 4, 0).DataBytes, 15);
    EXPECT_EQ(b.BlockSizes(134, 62, 4, 1).DataBytes, 15);
    EXPECT_EQ(b.BlockSizes(134, 62, 4, 2).DataBytes, 16);
    EXPECT_EQ(b.BlockSizes(134, 62, 4, 3).DataBytes, 16);
    EXPECT_EQ(b.BlockSizes(134, 62, 4, 3).ECBytes, 18);
    EXPECT_FALSE(b.EncoderError());
    // Block index 4 is past the last of 4 blocks.
    b.BlockSizes(134, 62, 4, 4);
    EXPECT_TRUE(b.EncoderError());

    // Interleaving: data codewords column by column, then the error-correction
    // codewords.
    TEncoder i;
    TBitArray data;
    // Each data codeword holds its own index, so the output shows where each one went.
    for (int k = 0; k < 62; ++k)
        data.AppendBits(k, 8);
    TBitArray result;
    i.InterleaveBlocks(data, 134, 62, 4, result);
    EXPECT_FALSE(i.EncoderError());
    ASSERT_EQ(result.GetSizeInBytes(), 134);
    std::vector<uint8_t> out(134);
    result.ToBytes(0, out, 0, 134);
    // The first column takes codeword 0 of each block, and the blocks start at 0, 15, 30 and 46.
    const std::vector<uint8_t> head{0, 15, 30, 46, 1, 16, 31, 47};
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 8), head);
    // After 15 full columns (60 codewords), only the two 16-codeword blocks remain, ending at 45
    // and 61.
    EXPECT_EQ(out[60], 45);
    EXPECT_EQ(out[61], 61); // the longer blocks' last codewords
    TEncoder wrong;
    TBitArray short1, r2;
    short1.AppendBits(1, 8);
    // One byte of data against 62 expected sets the error and leaves the result empty.
    wrong.InterleaveBlocks(short1, 134, 62, 4, r2);
    EXPECT_TRUE(wrong.EncoderError());
    EXPECT_EQ(r2.GetSize(), 0);
}

TEST(QREncoder, VersionTable)
{
    const TErrorCorrectionLevel l(1);
    const TVersion* v1 = TVersion::GetVersionForNumber(1);
    ASSERT_NE(v1, nullptr);
    EXPECT_EQ(v1->GetTotalCodewords(), 26);
    // 26 − 7 leaves 19 data codewords, which the ChooseVersion checks below rely on.
    EXPECT_EQ(v1->GetECBlocksForLevel(l).GetTotalECCodewords(), 7);
    EXPECT_TRUE(v1->GetAlignmentPatternCenters().empty());
    const TVersion* v40 = TVersion::GetVersionForNumber(40);
    EXPECT_EQ(v40->GetTotalCodewords(), 3706);
    EXPECT_EQ(v40->GetTotalCodewords() - v40->GetECBlocksForLevel(l).GetTotalECCodewords(), 2956);
    EXPECT_EQ(v40->GetECBlocksForLevel(l).GetNumBlocks(), 25);
    EXPECT_EQ(v40->GetDimensionForVersion(), 177);
    EXPECT_EQ(TVersion::GetVersionForNumber(0), nullptr);
    EXPECT_EQ(TVersion::GetVersionForNumber(41), nullptr);
    // Every level of every version adds up to the version's codewords, which
    // are the data modules of the symbol divided by 8.
    for (int n = 1; n <= 40; ++n) {
        const TVersion* v = TVersion::GetVersionForNumber(n);
        // The data modules are the square minus three finders with separators and format areas (64
        // each). Then come two timing patterns of dim − 16, 31 more fixed modules, and the
        // 25-module alignment patterns that do not overlap a finder. Timing modules shared with
        // alignment patterns are added back. For version 2: 625 − 192 − 18 − 31 − 25 = 359, and
        // 359 / 8 = 44.
        const int dim = 17 + 4 * n;
        const int align = n == 1 ? 0 : static_cast<int>(v->GetAlignmentPatternCenters().size());
        const int alignPatterns = align == 0 ? 0 : align * align - 3;
        int modules = dim * dim - 3 * 64 - 2 * (dim - 16) - 31 - alignPatterns * 25 + (align > 2 ? 2 * (align - 2) * 5 : 0);
        if (n >= 7)
            modules -= 36;
        EXPECT_EQ(v->GetTotalCodewords(), modules / 8) << n;
        for (int bitsOfLevel : {1, 0, 3, 2}) {
            const TECBlocks& b = v->GetECBlocksForLevel(TErrorCorrectionLevel(bitsOfLevel));
            int total = 0;
            for (const TECB& g : b.GetECBlocks())
                total += g.GetCount() * (g.GetDataCodewords() + b.GetECCodewordsPerBlock());
            EXPECT_EQ(total, v->GetTotalCodewords()) << n << " " << bitsOfLevel;
        }
    }
    // 19 data codewords hold exactly 152 bits, and one more bit needs version 2. Past version 40's
    // 2956 codewords, no version fits.
    EXPECT_EQ(TVersion::ChooseVersion(19 * 8, l)->GetVersionNumber(), 1);
    EXPECT_EQ(TVersion::ChooseVersion(19 * 8 + 1, l)->GetVersionNumber(), 2);
    EXPECT_EQ(TVersion::ChooseVersion(2956 * 8 + 1, l), nullptr);
}

TEST(QRCodeSymbol, Capacities)
{
    struct Case {
        QString text;
        int version; // 0: does not fit
    } cases[] = {
        {QString(17, u'a'), 1},
        {QString(18, u'a'), 2},
        {QString(41, u'7'), 1},
        {QString(42, u'7'), 2},
        {QString(25, u'Z'), 1},
        {QString(26, u'Z'), 2},
        {QString(2953, u'a'), 40},
        {QString(2954, u'a'), 0},
        {QString(1475, u'\u0105'), 40}, // 3 + 2 x 1475 = 2953 bytes
        {QString(1476, u'\u0105'), 0},
        {QString(7089, u'1'), 40},
        {QString(7090, u'1'), 0},
        {QString(4296, u'A'), 40},
        {QString(4297, u'A'), 0},
    };
    for (const Case& c : cases) {
        TQRCodeSymbol s;
        s.SetQuietZone(8);
        s.SetData(c.text);
        if (c.version == 0) {
            // A text that does not fit leaves only the two quiet zones, 2 × 8 = 16, with no
            // modules and every cell light.
            EXPECT_EQ(s.Rows(), 16) << c.text.size();
            EXPECT_EQ(s.Columns(), 16);
            EXPECT_TRUE(s.Modules().IsEmpty());
            for (int r = 0; r < 16; ++r)
                for (int col = 0; col < 16; ++col)
                    ASSERT_FALSE(s.IsBlack(r, col));
        } else {
            EXPECT_EQ(VersionOf(s), c.version) << c.text.size() << " " << c.text.left(1).toStdString();
        }
    }
}

} // namespace
