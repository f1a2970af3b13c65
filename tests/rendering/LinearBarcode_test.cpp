// Code 128 bar codes: symbol values, widths, property behaviour, and bitmaps
// read back by an independent decoder (zbarimg).

#include "ZbarDecoder.h"
#include "common/Format.h"
#include "rendering/LinearBarcode.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The element widths of a pattern as digits (Modul 1, Ratio 2: "5" -> 1 ...).
std::string Widths(const QByteArray& pattern)
{
    std::string s;
    for (char e : pattern)
        s += static_cast<char>('1' + (e >= '5' ? e - '5' : e - '0'));
    return s;
}

TLinearBarcode Code128B(const QString& text, int height = 40)
{
    TLinearBarcode b;
    b.SetTyp(bcCode128B);
    b.SetModul(1);
    b.SetRatio(2.0);
    b.SetHeight(height);
    b.SetText(text);
    return b;
}

TEST(Code128, SymbolTable)
{
    for (int v = 0; v <= 105; ++v) {
        const std::string p = Code128Pattern(v);
        ASSERT_EQ(p.size(), 6u) << v;
        int sum = 0;
        for (char c : p)
            sum += c - '0';
        EXPECT_EQ(sum, 11) << v;
        for (int w = 0; w < v; ++w)
            EXPECT_NE(p, std::string(Code128Pattern(w))) << v << " " << w;
    }
    EXPECT_STREQ(Code128Pattern(106), "2331112");
    EXPECT_STREQ(Code128Pattern(107), "");
}

TEST(Code128, PatternsAndWidths)
{
    // "A" in code set B: start 104, 33, check 34, stop: 46 modules.
    TLinearBarcode a = Code128B(QStringLiteral("A"));
    EXPECT_EQ(Widths(a.Pattern()), "211214" "111323" "131123" "2331112");
    EXPECT_EQ(a.Pattern().left(6), QByteArray("605153"));
    EXPECT_EQ(a.Width(), 46);
    // Empty text: start, check 1, stop: 35 modules.
    TLinearBarcode e = Code128B(QString());
    EXPECT_EQ(Widths(e.Pattern()), "211214" "222122" "2331112");
    EXPECT_EQ(e.Width(), 35);
    // DEL and line feed are encoded as a blank.
    EXPECT_EQ(Code128B(QStringLiteral("a\x7f")).Pattern(), Code128B(QStringLiteral("a ")).Pattern());
    EXPECT_EQ(Code128B(QStringLiteral("\nb")).Pattern(), Code128B(QStringLiteral(" b")).Pattern());
    // Ten characters: 145 pixels, canvas 146 (rounded up to even); height 41
    // rounds to 42.
    TLinearBarcode ten = Code128B(QStringLiteral("0123456789"), 41);
    EXPECT_EQ(ten.Width(), 145);
    EXPECT_EQ(ten.CanvasWidth(), 146);
    EXPECT_EQ(ten.CanvasHeight(), 42);
    // Rotated by 90 degrees the canvas swaps sides.
    ten.SetAngle(90);
    EXPECT_EQ(ten.CanvasWidth(), 42);
    EXPECT_EQ(ten.CanvasHeight(), 146);
    // Element widths follow Modul and Ratio: m2 = Round(Modul x Ratio).
    TLinearBarcode wide = Code128B(QStringLiteral("A"));
    wide.SetModul(2);
    EXPECT_EQ(wide.Width(), 92);

    // Code set A: control characters have their own values (LF = 74).
    TLinearBarcode ca;
    ca.SetTyp(bcCode128A);
    ca.SetText(QStringLiteral("\n"));
    EXPECT_EQ(Widths(ca.Pattern()).substr(6, 6), Code128Pattern(74));
}

TEST(Code128, SizeQueriesNeverChangeTheText)
{
    // Code set C: an odd text gets a leading "0", once.
    TLinearBarcode c;
    c.SetTyp(bcCode128C);
    c.SetText(QStringLiteral(" 123 "));
    EXPECT_EQ(c.Width(), 11 * 4 + 13);
    EXPECT_EQ(c.Text(), QStringLiteral("0123"));
    EXPECT_EQ(c.Width(), 11 * 4 + 13);
    EXPECT_EQ(c.Text(), QStringLiteral("0123"));
    EXPECT_EQ(Widths(c.Pattern()).substr(6, 12), std::string(Code128Pattern(1)) + Code128Pattern(23));

    // EAN-128 with a check digit: the digit is in the symbol, not in Text,
    // however often the size is asked.
    TLinearBarcode ean;
    ean.SetTyp(bcCodeEAN128B);
    ean.SetChecksum(true);
    ean.SetText(QStringLiteral("1234"));
    const int w = ean.Width();
    EXPECT_EQ(w, 11 * (1 + 5 + 2) + 13); // FNC1, four digits and the check digit
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ean.Width(), w);
        EXPECT_EQ(ean.CanvasWidth(), w + (w % 2));
        EXPECT_EQ(ean.CanvasHeight(), 0);
    }
    EXPECT_EQ(ean.Text(), QStringLiteral("1234"));
    EXPECT_EQ(AppendModulo10CheckDigit(QStringLiteral("1234")), QStringLiteral("12348"));
    EXPECT_EQ(AppendModulo10CheckDigit(QStringLiteral("400638133393")), QStringLiteral("4006381333931"));
    EXPECT_THROW(AppendModulo10CheckDigit(QStringLiteral("12a")), EConvertError);
    // EAN-128 C: check digit first, then the "0" for an odd length; Text keeps
    // its digits.
    TLinearBarcode eanC;
    eanC.SetTyp(bcCodeEAN128C);
    eanC.SetChecksum(true);
    eanC.SetText(QStringLiteral("12"));
    const QByteArray p1 = eanC.Pattern();
    EXPECT_EQ(eanC.Pattern(), p1);
    EXPECT_EQ(eanC.Text(), QStringLiteral("12"));
}

TEST(Code128, PropertiesAndErrors)
{
    TLinearBarcode b;
    EXPECT_EQ(b.Typ(), bcCodeEAN13);
    EXPECT_EQ(b.Modul(), 1);
    int changes = 0;
    b.OnChange = [&] { ++changes; };
    b.SetHeight(0); // current value: no notification
    EXPECT_EQ(changes, 0);
    b.SetHeight(10);
    EXPECT_EQ(changes, 1);
    b.SetModul(1); // the Modul setter notifies every time
    EXPECT_EQ(changes, 2);
    b.SetModul(50);
    b.SetModul(0);
    EXPECT_EQ(b.Modul(), 1);
    EXPECT_EQ(changes, 2);

    TLinearBarcode copy;
    copy.Assign(b);
    EXPECT_EQ(copy.Height(), 10);
    EXPECT_EQ(changes, 2);

    // Numeric-only types refuse other characters; other symbologies are
    // refused with a clear message.
    TLinearBarcode c;
    c.SetTyp(bcCode128C);
    c.SetText(QStringLiteral("12a"));
    try {
        c.Width();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Barcode must be numeric"));
    }
    TLinearBarcode bad;
    bad.SetTyp(static_cast<TBarcodeType>(23));
    try {
        bad.Width();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TLinearBarcode: wrong BarcodeType"));
    }
    TLinearBarcode ean13;
    ean13.SetText(QStringLiteral("590123412345"));
    EXPECT_THROW(ean13.Width(), Exception);
    // Ratio is brought into the type's range when encoding.
    TLinearBarcode itf;
    itf.SetTyp(bcCode_2_5_interleaved);
    itf.SetRatio(5.0);
    EXPECT_THROW(itf.Width(), Exception);
    EXPECT_DOUBLE_EQ(itf.Ratio(), 3.0);
}

TEST(Code128, DrawingCoversTheElementColumns)
{
    TLinearBarcode b = Code128B(QStringLiteral("A"), 10);
    b.SetLeft(3);
    b.SetTop(2);
    TMonoBitmap bitmap(60, 20);
    b.DrawBarcode(bitmap);
    // Rows Top .. Top + Height, both included; first bar 2 wide at Left.
    for (int y = 0; y < 20; ++y) {
        const bool inside = y >= 2 && y <= 12;
        EXPECT_EQ(bitmap.Pixel(3, y), inside) << y;
        EXPECT_EQ(bitmap.Pixel(4, y), inside) << y;
        EXPECT_FALSE(bitmap.Pixel(5, y));
        EXPECT_FALSE(bitmap.Pixel(2, y));
    }
    // The same through a painter.
    QImage image(60, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        b.DrawBarcode(p);
    }
    EXPECT_EQ(TMonoBitmap::FromImage(image), bitmap);
}

TEST(Code128, ZbarReadsTheText)
{
    if (!ZbarDecoder::Available())
        GTEST_SKIP() << ZbarDecoder::MissingMessage();
    QString printable;
    for (char16_t c = 0x20; c <= 0x7E; ++c)
        printable += QChar(c);
    struct Case {
        TBarcodeType typ;
        QString text;
        QByteArray expected;
    };
    std::vector<Case> cases = {
        {bcCode128B, QStringLiteral("A"), "A"},
        {bcCode128B, QStringLiteral("PL 1234567890"), "PL 1234567890"},
        {bcCode128B, QStringLiteral("paragon#0042/2024-05-01"), "paragon#0042/2024-05-01"},
        {bcCode128A, QStringLiteral("HELLO 128A"), "HELLO 128A"},
        {bcCode128C, QStringLiteral("123"), "0123"},
        {bcCode128C, QStringLiteral("5901234123457"), "05901234123457"},
    };
    for (qsizetype i = 0; i < printable.size(); i += 19)
        cases.push_back({bcCode128B, printable.mid(i, 19), printable.mid(i, 19).toLatin1()});
    for (const Case& c : cases) {
        TLinearBarcode b;
        b.SetTyp(c.typ);
        b.SetHeight(60);
        b.SetText(c.text);
        b.SetLeft(30);
        b.SetTop(10);
        // Drawn at module 1 as on the paper, then enlarged for the camera-less
        // reader.
        TMonoBitmap bitmap(b.CanvasWidth() + 60, b.CanvasHeight() + 20);
        b.DrawBarcode(bitmap);
        const QImage image = bitmap.ToImage().scaled(bitmap.Width() * 3, bitmap.Height() * 3);
        const ZbarDecoder::Result r = ZbarDecoder::Decode(image, true);
        ASSERT_TRUE(r.Ok) << c.text.toStdString() << ": " << r.Error.toStdString();
        EXPECT_EQ(r.Data, c.expected) << c.text.toStdString();
    }
}

} // namespace
