// The picture of report printout lines, drawn with a tiny font sheet of 2 x 3
// glyph cells and a 5 x 2 underline tile, so every pixel can be told.

#include "viewers/PrintoutLinesPicture.h"

#include "support/BitmapText.h"

#include <gtest/gtest.h>

using BitmapText::Rows;

namespace {

// Sheet of 16 x 16 cells of 2 x 3 pixels with 1-pixel white lines between
// and around them (49 x 65). Glyph 'A' is a full block, 'B' only its
// top-left pixel, 0xA3 ("Ł" in Windows-1250) its left column; every other
// glyph is blank.
TMonoBitmap TinySheet()
{
    TMonoBitmap sheet(16 * 2 + 17, 16 * 3 + 17);
    auto cell = [](uint8_t code) { return QPoint(3 * (code % 16) + 1, 4 * (code / 16) + 1); };
    const QPoint a = cell('A');
    sheet.FillRect(QRect(a, QSize(2, 3)), true);
    const QPoint b = cell('B');
    sheet.SetPixel(b.x(), b.y(), true);
    const QPoint l = cell(0xA3);
    sheet.FillRect(QRect(l, QSize(1, 3)), true);
    return sheet;
}

TMonoBitmap Tile()
{
    TMonoBitmap tile(5, 2);
    tile.FillRect(QRect(0, 0, 3, 1), true); // "###.." over "....."
    return tile;
}

class PrintoutLinesPictureTest : public ::testing::Test {
protected:
    TMonoBitmap Sheet = TinySheet();
    TMonoBitmap Underline = Tile();
    // No sheet for the big font: such lines take no room and draw nothing.
    TPrintoutSheetSelector Select = [this](TPrintoutAttributes attrs) -> const TMonoBitmap* {
        return (attrs & paBigFont) ? nullptr : &Sheet;
    };
    TMonoBitmap Draw(const TPrintoutLines& lines) { return DrawPrintoutLines(lines, Select, &Underline); }
    static std::string Left(const TMonoBitmap& b, int y, int width) { return Rows(b)[y].substr(0, width); }
};

TEST_F(PrintoutLinesPictureTest, PlainAndInverseGlyphsSideBySide)
{
    const TMonoBitmap b = Draw({{0, "ABŁ"}, {paInverse, "AB"}});
    ASSERT_EQ(b.Width(), 384);
    ASSERT_EQ(b.Height(), 6);
    EXPECT_EQ(Left(b, 0, 8), "###.#...");
    EXPECT_EQ(Left(b, 1, 8), "##..#...");
    EXPECT_EQ(Left(b, 2, 8), "##..#...");
    // Inverse: white on black, and nothing beyond the glyphs.
    EXPECT_EQ(Left(b, 3, 6), "...#..");
    EXPECT_EQ(Left(b, 4, 6), "..##..");
    EXPECT_EQ(Left(b, 5, 6), "..##..");
    EXPECT_EQ(b.CountBlack(QRect(4, 3, 380, 3)), 0);
}

TEST_F(PrintoutLinesPictureTest, TheUnderlineTileCoversTheWholeWidth)
{
    const TMonoBitmap b = Draw({{paUnderline, "text not drawn"}});
    ASSERT_EQ(b.Height(), 2);
    // 77 tiles started below 384, the last one cut after 4 columns.
    EXPECT_EQ(b.CountBlack(QRect(0, 0, 384, 1)), 76 * 3 + 3);
    EXPECT_EQ(b.CountBlack(QRect(0, 1, 384, 1)), 0);
    EXPECT_EQ(Rows(b)[0].substr(375), "###..###.");
}

TEST_F(PrintoutLinesPictureTest, AHiddenLineCountsInTheHeightButDrawsNothing)
{
    const TMonoBitmap b = Draw({{0, "A"}, {paHidden, "AAAA"}, {0, "B"}});
    // 3 + 3 (hidden) + 3 rows; the hidden line's room stays blank at the bottom.
    ASSERT_EQ(b.Height(), 9);
    EXPECT_EQ(Left(b, 0, 2), "##");
    EXPECT_EQ(Left(b, 3, 2), "#.");
    EXPECT_EQ(b.CountBlack(QRect(0, 6, 384, 3)), 0);
}

TEST_F(PrintoutLinesPictureTest, GlyphsPastTheRightEdgeAreCutOff)
{
    // 100 double-width glyphs of 4 pixels: 400 pixels, 384 shown.
    const TMonoBitmap b = Draw({{paDoubleWidth | paDoubleHeight, QString(100, 'A')}});
    ASSERT_EQ(b.Height(), 6);
    EXPECT_EQ(b.CountBlack(), 384 * 6);
}

TEST_F(PrintoutLinesPictureTest, ALineWithoutASheetTakesNoRoom)
{
    const TMonoBitmap b = Draw({{paBigFont, "AAA"}, {0, "A"}});
    ASSERT_EQ(b.Height(), 3);
    EXPECT_EQ(Left(b, 0, 3), "##.");
    const TMonoBitmap none = DrawPrintoutLines({{0, "A"}, {paUnderline, ""}}, Select, nullptr);
    EXPECT_EQ(none.Height(), 3);
}

TEST_F(PrintoutLinesPictureTest, AWholePictureMatchesItsReference)
{
    const TMonoBitmap b = Draw({{0, "ABAB"},
                                {paUnderline, ""},
                                {paInverse | paDoubleWidth, "BAŁ"},
                                {paHidden, "A"},
                                {paQuadWidth | paQuadHeight, "AŁ"},
                                {paBigFont, "A"},
                                {0, QString(200, 'B')}});
    EXPECT_EQ(b.Height(), 3 + 2 + 3 + 3 + 12 + 3);
    BitmapText::ExpectSameAsReference(b, ORM_TEST_SOURCE_DIR "/viewers/data/PrintoutLinesPicture.png");
}

TEST_F(PrintoutLinesPictureTest, NoLinesNoRows)
{
    const TMonoBitmap b = Draw({});
    EXPECT_EQ(b.Width(), 384);
    EXPECT_EQ(b.Height(), 0);
}

} // namespace
