// Renders a sample of text in every sheet size and drawing attribute, the
// other font sets, the underline band and the stripes, and compares it pixel
// for pixel with the committed reference picture. After a deliberate change
// of the artwork or the glyph copy, regenerate the reference with
//     ORM_REGENERATE_REFERENCE=1 ctest -R FontSample
// and look at tests/rendering/data/FontSample.png before committing it.

#include "rendering/Fonts.h"
#include "support/BitmapText.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

namespace {

constexpr int KPaperWidth = 576;

class Page {
public:
    Page() : FPaper(KPaperWidth, 0) {}

    // One printout line: a band of the glyph height, glyphs on its bottom row.
    void Line(const QByteArray& text, TPrintoutAttributes attrs, int set = 0, int left = 0)
    {
        const TMonoBitmap* sheet = SelectFontSheet(attrs, set);
        ASSERT_NE(sheet, nullptr);
        TMonoBitmap band(KPaperWidth, GlyphHeight(*sheet, attrs));
        int x = left;
        for (char c : text)
            DrawGlyph(static_cast<uint8_t>(c), x, attrs, *sheet, band);
        Append(band);
    }

    void Underline(int left, int width)
    {
        TMonoBitmap band(KPaperWidth, 8);
        for (int x = left; x < width; x += 8)
            band.Blit(x, 0, *UnderlineBitmap());
        Append(band);
    }

    void Gap(int rows) { Append(TMonoBitmap(KPaperWidth, rows)); }

    // Stripes beside the rows from `top` down, continuing the pattern.
    void Stripes(int top, int right)
    {
        int stripeY = 0;
        for (int y = top; y < FPaper.Height(); ++y) {
            FPaper.Blit(0, y, *LeftNonFiscalStripe(), QRect(0, stripeY, 14, 1));
            FPaper.Blit(right - 14, y, *RightNonFiscalStripe(), QRect(0, stripeY, 14, 1));
            stripeY = (stripeY + 1) % LeftNonFiscalStripe()->Height();
        }
    }

    int Height() const { return FPaper.Height(); }
    const TMonoBitmap& Paper() const { return FPaper; }

private:
    void Append(const TMonoBitmap& band)
    {
        const int y = FPaper.Height();
        FPaper.SetHeight(y + band.Height());
        FPaper.Blit(0, y, band);
    }

    TMonoBitmap FPaper;
};

QByteArray Cp1250(const char* latin1Escaped)
{
    return QByteArray(latin1Escaped);
}

TMonoBitmap RenderSample()
{
    Page page;
    // "Zażółć gęślą jaźń" and friends in Windows-1250.
    const QByteArray polish = Cp1250("Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1 \xAF\xD3\xA3\xC6 \x80 12,34 zl");
    const QByteArray ascii = "PARAGON FISKALNY  Suma PLN 1234,56 #@&%";

    struct {
        TPrintoutAttributes attrs;
        const char* label;
    } sizes[] = {
        {0, "9x28 "},
        {paWideFont, "18x28 "},
        {paBigFont, "18x42 "},
        {paSmallFont, "7x19 small "},
        {paWideFamily, "13x28 "},
        {paWideFamily | paWideFont, "26x28 "},
        {paWideFamily | paBigFont, "26x42 "},
        {paNarrowFamily, "8x28 "},
        {paNarrowFamily | paWideFont, "16x28 "},
        {paNarrowFamily | paBigFont, "16x42 "},
    };
    for (const auto& s : sizes) {
        page.Line(QByteArray(s.label) + polish, s.attrs);
        page.Line(ascii, s.attrs);
    }
    page.Gap(4);
    page.Line("Inverse: " + polish, paInverse);
    page.Line("Double width", paDoubleWidth);
    page.Line("Double height", paDoubleHeight);
    page.Line("Quad W", paQuadWidth);
    page.Line("Quad H", paQuadHeight);
    page.Line("Big + inverse", paBigFont | paInverse | paDoubleHeight);
    page.Underline(0, 378);

    // Box-drawing pieces, symbols and the fuller set 1.
    page.Line("\x01\x0F\x0F\x07\x0F\x0F\x02 \x14\x15\x16\x17\x19\x1A\x1C", 0);
    page.Line("\x12 A\x12 B\x12 \x1D\x1E\x1F  set 1: \x8B\x9B\xA4\xA6\xA8\xAC\xB4\xB6\xB8\xBC\xBD\xBE\xFF", 0, 1);
    page.Line("\x05\x0F\x0F\x0E\x0F\x0F\x06 \x7F\x81\x83\x88\x90\x98", 0);
    page.Line("\x03\x0F\x0F\x0B\x0F\x0F\x04", 0);

    // Set 2 block elements: rising from the top and from the bottom.
    const QByteArray top = "\x83\x89\x8A\x8D\x8E\x90\x92\x96\x97\x98\x9A\x9D\x9E\xB5\xBA\xC1\xC2\xC3\xC4\xC5\xC7\xC8\xC9\xCB\xCC\xCD\xCE\xCF";
    const QByteArray bottom = "\x87\xFE\xFD\xFC\xFB\xFA\xF9\xF8\xF6\xF5\xF4\xF2\xF0\xEF\xEE\xED\xEC\xEB\xE9\xE8\xE7\xD9\xD8\xD6\xD5\xD2\xD0";
    page.Line(top + " " + bottom, 0, 2);
    page.Line(top, paSmallFont, 2);
    page.Line(bottom, paBigFont, 2);

    // A non-fiscal block with the stripes beside it (narrow family, margin 64).
    const int stripeTop = page.Height();
    page.Line("   NIEFISKALNY wydruk", paNarrowFamily, 0, 64);
    page.Line("   Linia druga", paNarrowFamily, 0, 64);
    page.Line("   Linia trzecia", paNarrowFamily | paDoubleHeight, 0, 64);
    page.Stripes(stripeTop, 400);
    return page.Paper();
}

} // namespace

TEST(FontSample, MatchesTheReferencePicture)
{
    LoadFonts();
    const TMonoBitmap sample = RenderSample();
    FreeFonts();

    BitmapText::ExpectSameAsReference(
        sample, QStringLiteral(ORM_TEST_SOURCE_DIR) + QStringLiteral("/rendering/data/FontSample.png"));
}
