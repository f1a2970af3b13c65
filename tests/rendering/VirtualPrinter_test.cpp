// The virtual printer: bands, text lines, pictures, bar codes, QR codes and
// stripes on the 1-bit paper, and a whole synthetic printout against a
// committed reference picture (ORM_REGENERATE_REFERENCE=1 writes it anew).

#include "ZbarDecoder.h"
#include "rendering/Fonts.h"
#include "rendering/VirtualPrinter.h"
#include "support/BitmapText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class VirtualPrinterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadFonts(); }
    static void TearDownTestSuite() { FreeFonts(); }
};

TEST_F(VirtualPrinterTest, ClearPaperAndBands)
{
    TMonoBitmap paper(400, 5);
    paper.Fill(true);
    TVirtualPrinter printer(&paper);
    EXPECT_EQ(paper.Width(), 400);
    EXPECT_EQ(paper.Height(), 1000);
    EXPECT_EQ(paper.CountBlack(), 0);
    EXPECT_EQ(printer.PaperWidth(), 400);
    EXPECT_EQ(printer.PrintableWidth(), 400);
    printer.IncPrintoutLength(990);
    EXPECT_EQ(paper.Height(), 1000);
    printer.IncPrintoutLength(20);
    EXPECT_EQ(paper.Height(), 2000);
    printer.AdjustPaperLength();
    EXPECT_EQ(paper.Height(), 1010);
    printer.ClearPaper();
    EXPECT_EQ(paper.Height(), 1000);
    EXPECT_EQ(printer.PrintoutLength(), 0);
    printer.AdjustPaperLength();
    EXPECT_EQ(paper.Height(), 0);
}

TEST_F(VirtualPrinterTest, TextLines)
{
    TMonoBitmap paper(576, 1);
    TVirtualPrinter printer(&paper);
    // An empty line: a band of the glyph height and an empty text line.
    printer.PrintLine(0, QByteArray(), 0, 0);
    EXPECT_EQ(printer.PrintoutLength(), 28);
    ASSERT_EQ(printer.Lines().size(), 1);
    EXPECT_EQ(printer.Lines()[0], QString());
    // Hidden and underline lines.
    printer.PrintLine(0, "ABC", paHidden, 0);
    EXPECT_EQ(printer.PrintoutLength(), 28);
    printer.PrintLine(0, "ABC", paUnderline, 0);
    EXPECT_EQ(printer.PrintoutLength(), 36);
    EXPECT_EQ(printer.Lines().size(), 1);
    EXPECT_GT(paper.CountBlack(QRect(0, 28, 576, 8)), 0);
    // No sheet for font set 5: nothing.
    printer.PrintLine(0, "ABC", 0, 5);
    EXPECT_EQ(printer.PrintoutLength(), 36);

    // Forced to 400 pixels: the line stops after the glyph that reaches 400
    // (the 45th at 396..404), which is drawn in full.
    printer.ForcePaperWidth(400);
    printer.PrintLine(0, QByteArray(82, 'H'), 0, 0);
    printer.RestorePaperWidth();
    EXPECT_EQ(printer.Lines().last(), QString(45, u'H'));
    EXPECT_GT(paper.CountBlack(QRect(396, 36, 9, 28)), 0);
    EXPECT_EQ(paper.CountBlack(QRect(405, 36, 171, 28)), 0);
    // Unforced on 576-pixel paper: 64 glyphs; the 65th does not fit but is in
    // the text.
    printer.PrintLine(0, QByteArray(82, 'H'), 0, 0);
    EXPECT_EQ(printer.Lines().last(), QString(64, u'H'));
    printer.PrintLine(570, "HI", 0, 0);
    EXPECT_EQ(printer.Lines().last(), QStringLiteral("H"));
    EXPECT_EQ(paper.CountBlack(QRect(570, 92, 6, 28)), 0);
    // Control characters become blanks; Polish letters come from Windows-1250.
    printer.PrintLine(0, QByteArray("A\x01" "B"), 0, 0);
    EXPECT_EQ(printer.Lines().last(), QStringLiteral("A B"));
    // Double height stands on the band's bottom row.
    printer.StorePrintoutLength();
    printer.PrintLine(0, "I", paDoubleHeight, 0);
    EXPECT_EQ(printer.PrintoutLength() - printer.StoredPrintoutLength(), 56);
}

TEST_F(VirtualPrinterTest, PicturesAndBarCodes)
{
    TMonoBitmap paper(400, 1);
    TVirtualPrinter printer(&paper);
    printer.SetPrintableWidth(378);
    // Exactly the free width: placed at the left margin.
    TMonoBitmap full(378 - 64, 3, true);
    printer.PrintBitmap(64, full);
    EXPECT_EQ(paper.CountBlack(QRect(64, 0, 378 - 64, 3)), (378 - 64) * 3);
    EXPECT_EQ(paper.CountBlack(QRect(0, 0, 64, 3)), 0);
    // An odd leftover puts the extra pixel on the right: (378 - 0 - 377) div 2 = 0.
    TMonoBitmap odd(377, 2, true);
    printer.PrintBitmap(0, odd);
    EXPECT_TRUE(paper.Pixel(0, 3));
    EXPECT_FALSE(paper.Pixel(377, 3));
    // A wider picture is cut white beyond the printable width and the margin.
    TMonoBitmap wide(400, 2, true);
    printer.PrintBitmap(10, wide);
    EXPECT_EQ(paper.CountBlack(QRect(0, 5, 10, 2)), 0);
    EXPECT_EQ(paper.CountBlack(QRect(378, 5, 22, 2)), 0);
    EXPECT_EQ(printer.PrintoutLength(), 7);

    // A byte of 0x80 or above: no bar code, no band.
    printer.PrintBarCode(0, QByteArray("12\x80"), 2, 50);
    EXPECT_EQ(printer.PrintoutLength(), 7);
    // Symbol height 50 -> canvas 50 + 8 rows.
    printer.PrintBarCode(0, "1234567890", 2, 50);
    EXPECT_EQ(printer.PrintoutLength(), 7 + 58);
    // A tall bar code below 1000 rows of paper is drawn in full.
    printer.StorePrintoutLength();
    printer.PrintBarCode(0, "A", 2, 999);
    EXPECT_EQ(printer.PrintoutLength(), 65 + 1008);
    EXPECT_GT(paper.CountBlack(QRect(0, 65 + 1000, 400, 3)), 0);
    // PixelSize 0 gives an empty picture and no band.
    printer.PrintQRCode(0, "TEST", 0);
    EXPECT_EQ(printer.PrintoutLength(), 65 + 1008);
    // A QR code: version 1 with a quiet zone of 8 modules, 37 modules of 3.
    printer.PrintQRCode(0, "TEST", 3);
    EXPECT_EQ(printer.PrintoutLength(), 65 + 1008 + 111);
    // The module size is limited by the paper width: 400 div 37 = 10.
    printer.PrintQRCode(0, "TEST", 50);
    EXPECT_EQ(printer.PrintoutLength(), 65 + 1008 + 111 + 370);
}

TEST_F(VirtualPrinterTest, BarCodeIsWholeAtEveryHeightAndGap)
{
    // The reference: Code 128 B of "A" written from the symbology's table
    // (start B 211214, "A" 111323, check value 34 131123, stop 2331112),
    // bars black, module 1, every bar Height + 1 rows high from (Gap, Gap).
    const char* widths = "211214" "111323" "131123" "2331112";
    auto reference = [&](int gap, int height, int bitmapWidth, int bitmapHeight) {
        TMonoBitmap b(bitmapWidth, bitmapHeight);
        int x = gap;
        bool bar = true;
        for (const char* w = widths; *w; ++w, bar = !bar) {
            if (bar)
                b.FillRect(QRect(x, gap, *w - '0', height + 1), true);
            x += *w - '0';
        }
        return b;
    };
    for (int height : {0, 1, 7, 8, 49, 50, 51, 120}) {
        for (int gap : {0, 2, 4, 7, 8, 9, 12, 20, 99}) {
            SCOPED_TRACE(testing::Message() << "height " << height << ", gap " << gap);
            TMonoBitmap paper(400, 1);
            TVirtualPrinter printer(&paper);
            printer.PrintBarCode(0, "A", gap, height);
            // 46 pixels of bars; the canvas is rounded up to an even size and
            // gets 8 pixels of margin, or the gap when that is larger, and
            // always room for the last bar row.
            const int canvasHeight = height + height % 2;
            const int bitmapWidth = 46 + std::max(8, gap);
            const int bitmapHeight = std::max(canvasHeight + std::max(8, gap), gap + height + 1);
            ASSERT_EQ(printer.PrintoutLength(), bitmapHeight);
            const TMonoBitmap expected = reference(gap, height, bitmapWidth, bitmapHeight);
            // Centred on the 400-pixel paper.
            const int left = (400 - bitmapWidth) / 2;
            EXPECT_EQ(paper.Copy(QRect(left, 0, bitmapWidth, bitmapHeight)), expected);
            EXPECT_EQ(paper.CountBlack(QRect(0, 0, 400, bitmapHeight)), expected.CountBlack());
            EXPECT_EQ(expected.CountBlack(), 20 * (height + 1)); // 20 pixels of bars a row
        }
    }
}

TEST_F(VirtualPrinterTest, NonFiscalStripes)
{
    TMonoBitmap paper(400, 1);
    TVirtualPrinter printer(&paper);
    int stripeY = 0;
    printer.StorePrintoutLength();
    printer.PrintNonFiscalStripes(0, stripeY);
    EXPECT_EQ(stripeY, 0);
    EXPECT_EQ(paper.CountBlack(), 0);

    const int rows[] = {28, 28, 40};
    const int after[] = {28, 56, 12};
    for (int i = 0; i < 3; ++i) {
        printer.StorePrintoutLength();
        printer.IncPrintoutLength(rows[i]);
        printer.PrintNonFiscalStripes(0, stripeY);
        EXPECT_EQ(stripeY, after[i]) << i;
        EXPECT_EQ(printer.StoredPrintoutLength(), printer.PrintoutLength());
    }
    // The stripes continue the pattern: paper rows 84..95 repeat stripe rows 0..11.
    const TMonoBitmap* left = LeftNonFiscalStripe();
    ASSERT_NE(left, nullptr);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 14; ++x)
            ASSERT_EQ(paper.Pixel(x, 84 + y), left->Pixel(x, y)) << x << "," << y;
    for (int y = 0; y < 84; ++y)
        for (int x = 0; x < 14; ++x)
            ASSERT_EQ(paper.Pixel(386 + x, y), RightNonFiscalStripe()->Pixel(x, y));
}

TEST_F(VirtualPrinterTest, PrintedCodesDecode)
{
    if (!ZbarDecoder::Available())
        GTEST_SKIP() << ZbarDecoder::MissingMessage();
    // A QR code of Windows-1250 text: Polish letters go in as UTF-8 with the
    // byte-order mark (automatic encoding).
    TMonoBitmap paper(576, 1);
    TVirtualPrinter printer(&paper);
    const QByteArray text("https://example.invalid/e-paragon?id=12345&sum=99,50 \xB9\xE6\xEA");
    printer.PrintQRCode(0, text, 4);
    printer.AdjustPaperLength();
    const ZbarDecoder::Result qr = ZbarDecoder::Decode(paper.ToImage());
    ASSERT_TRUE(qr.Ok) << qr.Error.toStdString();
    EXPECT_EQ(qr.Data, QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("https://example.invalid/e-paragon?id=12345&sum=99,50 ąćę").toUtf8());

    printer.ClearPaper();
    printer.PrintBarCode(0, "NR 0042/2024", 2, 60);
    printer.AdjustPaperLength();
    const TMonoBitmap& p = paper;
    const ZbarDecoder::Result bar =
        ZbarDecoder::Decode(p.ToImage().scaled(p.Width() * 3, p.Height() * 3), true);
    ASSERT_TRUE(bar.Ok) << bar.Error.toStdString();
    EXPECT_EQ(bar.Data, QByteArray("NR 0042/2024"));
}

// A synthetic printout with every kind of item.
TMonoBitmap RenderReceipt()
{
    TMonoBitmap paper(400, 1);
    TVirtualPrinter printer(&paper);
    int stripeY = 0;
    auto item = [&](int printable) {
        printer.SetPrintableWidth(printable);
        printer.StorePrintoutLength();
    };
    auto line = [&](const QByteArray& text, TPrintoutAttributes attrs, int set = 0, int margin = 0) {
        item(396);
        printer.PrintLine(margin, text, attrs, set);
        if (attrs & paNonFiscal)
            printer.PrintNonFiscalStripes(margin, stripeY);
    };

    // A picture: a framed diamond.
    TMonoBitmap logo(96, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 96; ++x)
            if (x == 0 || y == 0 || x == 95 || y == 39 || std::abs(x - 48) + std::abs(y - 20) == 15)
                logo.SetPixel(x, y, true);
    item(396);
    printer.PrintBitmap(0, logo);

    line("  SKLEP \xA3\xA5KA SP. Z O.O.", paBigFont);
    line("ul. D\xB3uga 1, 00-001 Warszawa", 0);
    line("NIP 123-456-32-18", paSmallFont);
    line("PARAGON FISKALNY", paDoubleWidth | paDoubleHeight);
    line("", paUnderline);
    line("Chleb \xBFytni        1 x 4,50   4,50 A", 0);
    line("Mleko 2%          2 x 3,20   6,40 B", paWideFont);
    line("SUMA PLN", paQuadWidth | paQuadHeight);
    line(" 10,90 ", paInverse | paDoubleWidth);
    line("wide family text 13 px", paWideFamily);
    line("narrow family text", paNarrowFamily, 0, 64);
    line("set 1: \xE6\xF3\xB3\xF1", 0, 1);
    line("\x83\x87\x89\x8A\x8D\x8E\x90\x92\xCF\xD0", 0, 2);
    line("", paUnderline);

    item(396);
    printer.PrintBarCode(0, "NR 0042/2024", 2, 50);
    item(396);
    printer.PrintQRCode(0, "https://example.invalid/e-paragon?id=12345", 4);

    line("   NIEFISKALNY", paNonFiscal);
    line("   wydruk niefiskalny", paNonFiscal | paDoubleHeight);
    line("   koniec", paNonFiscal);
    line("hidden", paHidden);
    printer.AdjustPaperLength();
    return paper;
}

TEST_F(VirtualPrinterTest, ReceiptMatchesTheReferencePicture)
{
    const TMonoBitmap receipt = RenderReceipt();
    BitmapText::ExpectSameAsReference(
        receipt, QStringLiteral(ORM_TEST_SOURCE_DIR) + QStringLiteral("/rendering/data/VirtualPrinterReceipt.png"));
}

} // namespace

namespace {

TEST_F(VirtualPrinterTest, SavedTextHoldsPolishLettersAsLetters)
{
    TMonoBitmap paper(384, 1);
    TVirtualPrinter vp(&paper);
    vp.ClearPaper();
    vp.StorePrintoutLength();
    // "Łódź" in Windows-1250, then a tab
    vp.PrintLine(0, QByteArray("\xA3\xF3\x64\x9F\x09x"), 0, 0);
    ASSERT_EQ(vp.Lines().size(), 1);
    EXPECT_NE(vp.Lines()[0], QStringLiteral("Łódź x"));
    ASSERT_EQ(vp.TextLines().size(), 1);
    EXPECT_EQ(vp.TextLines()[0], QStringLiteral("Łódź x"));
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("p.txt"));
    vp.SavePrintoutLinesToFile(name);
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xA3\xF3\x64\x9F x\r\n"));
}

} // namespace
