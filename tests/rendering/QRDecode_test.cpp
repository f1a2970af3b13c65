// QR symbols of many lengths and every encoding, drawn with a quiet zone and
// read back by an independent decoder (zbarimg), must give exactly the bytes
// the encoding promises.

#include "ZbarDecoder.h"
#include "rendering/QRCodeSymbol.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// Draws each dark module as a solid moduleSize by moduleSize black square on a white
// one-byte-per-pixel image, so scanLine offsets count pixels directly; for example, module row 2,
// column 3 at size 4 fills image rows 8 to 11, columns 12 to 15.
QImage Render(const TQRCodeSymbol& s, int moduleSize)
{
    QImage image(s.Columns() * moduleSize, s.Rows() * moduleSize, QImage::Format_Grayscale8);
    image.fill(255);
    for (int r = 0; r < s.Rows(); ++r) {
        for (int c = 0; c < s.Columns(); ++c) {
            if (!s.IsBlack(r, c))
                continue;
            for (int y = 0; y < moduleSize; ++y) {
                uchar* line = image.scanLine(r * moduleSize + y);
                std::fill(line + c * moduleSize, line + (c + 1) * moduleSize, 0);
            }
        }
    }
    return image;
}

// Appends whole copies of unit until the string is at least length long, then cuts it; for
// example, unit "ab" with length 5 grows to "ababab" and returns "ababa", and length 0 returns an
// empty string.
QString Repeat(const QString& unit, int length)
{
    QString s;
    while (s.size() < length)
        s += unit;
    return s.left(length);
}

struct Payload {
    QString text;
    TQRCodeEncoding encoding;
    QByteArray expected;
};

std::vector<Payload> Payloads()
{
    std::vector<Payload> p;
    const QString digits = QStringLiteral("31415926535897932384626433832795028841971693993751");
    const QString alnum = QStringLiteral("PARAGON FISKALNY NR 123/45: SUMA PLN 99.50 $%*+-");
    const QString latin = QStringLiteral("Receipt caf\u00e9 na\u00efve \u00bd price; lower case & symbols #!");
    const QString polish = QStringLiteral("\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144 \u20ac 12,50 Za");
    for (int len : {1, 7, 41, 42, 150, 700, 3000, 7089})
        p.push_back({Repeat(digits, len), qrAuto, Repeat(digits, len).toLatin1()});
    for (int len : {1, 25, 26, 120, 800, 4296})
        p.push_back({Repeat(alnum, len), qrAuto, Repeat(alnum, len).toLatin1()});
    for (int len : {1, 17, 18, 100, 400, 1200, 2953})
        p.push_back({Repeat(latin, len), qrAuto, Repeat(latin, len).toLatin1()});
    for (int len : {1, 7, 60, 500, 1100})
        p.push_back({Repeat(polish, len), qrAuto, "\xEF\xBB\xBF" + Repeat(polish, len).toUtf8()});
    // Explicit encodings, with the characters they cannot hold dropped.
    p.push_back({QStringLiteral("12a3 4"), qrNumeric, "1234"});
    p.push_back({QStringLiteral("ab12 CD"), qrAlphanumeric, "12 CD"});
    p.push_back({QStringLiteral("\u0105x\u00e9"), qrISO88591, "x\xE9"});
    p.push_back({QStringLiteral("ABC"), qrISO88591, "ABC"});
    p.push_back({polish, qrUTF8NoBOM, "\xEF\xBB\xBF" + polish.toUtf8()}); // writes the BOM
    p.push_back({polish, qrUTF8BOM, polish.toUtf8()});                   // writes none
    p.push_back({QStringLiteral("0123"), qrUTF8BOM, "0123"});
    p.push_back({QString(), qrAuto, "\xEF\xBB\xBF"}); // empty text: the three bytes alone
    return p;
}

TEST(QRDecode, ZbarReadsExactlyTheEncodedBytes)
{
    if (!ZbarDecoder::Available())
        GTEST_SKIP() << ZbarDecoder::MissingMessage();
    // All payloads run inside one test, so a failed ASSERT ends the loop at that payload and the
    // rest are not checked.
    for (const Payload& p : Payloads()) {
        TQRCodeSymbol s;
        s.SetData(p.text);
        s.SetEncoding(p.encoding);
        s.SetQuietZone(5); // an empty text is encoded only here
        s.SetQuietZone(4);
        // Rows counts the quiet zone, which adds 8 rows with 4 modules on each side, so more than
        // 8 rows shows that a symbol was drawn.
        ASSERT_GT(s.Rows(), 8) << p.text.size();
        // A symbol of 101 rows is drawn at 3 pixels per module, giving 303 pixels, while one of
        // 100 rows uses 4, giving 400.
        const int moduleSize = s.Rows() > 100 ? 3 : 4;
        const ZbarDecoder::Result r = ZbarDecoder::Decode(Render(s, moduleSize));
        ASSERT_TRUE(r.Ok) << "length " << p.text.size() << " encoding " << int(p.encoding) << ": "
                          << r.Error.toStdString();
        EXPECT_EQ(r.Data, p.expected) << "length " << p.text.size() << " encoding " << int(p.encoding);
    }
}

} // namespace
