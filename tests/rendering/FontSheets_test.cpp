/*
 * Checks the committed font sheet pictures and the Fonts calls that load, select and draw from
 * them. AllSheets lists the 31 sheet resources, and Expected says which of their 256 cells must
 * hold ink, using the code bitsets built by CodesOf. Each sheet is a 16 by 16 grid of w x h cells
 * with one-pixel white lines around and between them, so it is 16*w+17 pixels wide. The tests
 * using the FontsLoaded fixture run between LoadFonts and FreeFonts, because UnderlineBitmap, the
 * stripes and FontSheet hand out pointers that loading fills and freeing resets to null.
 */
#include "rendering/Fonts.h"
#include "support/BitmapText.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <bitset>
#include <gtest/gtest.h>

namespace {

using Codes = std::bitset<256>;

// Written from the table of glyph coverage of the 9 x 28 sheets.
Codes CodesOf(std::initializer_list<std::pair<int, int>> ranges)
{
    Codes c;
    // Both ends of a range are included, so {0x19, 0x1A} sets two codes and {a, a} sets one; a
    // pair with a > b sets nothing.
    for (auto [a, b] : ranges)
        for (int i = a; i <= b; ++i)
            c.set(static_cast<size_t>(i));
    return c;
}

// Code 0x00 and code 0x20 are in none of the three sets, so every sheet must leave those cells
// blank.
const Codes KSet0 = CodesOf({{0x01, 0x07}, {0x0B, 0x0B}, {0x0E, 0x0F}, {0x12, 0x12}, {0x14, 0x17},
    {0x19, 0x1A}, {0x1C, 0x1C}, {0x21, 0x8A}, {0x8C, 0x90}, {0x92, 0x92}, {0x96, 0x9A},
    {0x9C, 0x9F}, {0xA3, 0xA3}, {0xA5, 0xA5}, {0xA7, 0xA7}, {0xA9, 0xA9}, {0xAB, 0xAB},
    {0xAE, 0xB1}, {0xB3, 0xB3}, {0xB5, 0xB5}, {0xB7, 0xB7}, {0xB9, 0xBB}, {0xBF, 0xBF},
    {0xC1, 0xD3}, {0xD5, 0xFE}});
const Codes KSet1 = CodesOf({{0x01, 0x07}, {0x0B, 0x0B}, {0x0E, 0x0F}, {0x12, 0x12}, {0x14, 0x17},
    {0x19, 0x1A}, {0x1C, 0x1F}, {0x21, 0x7E}, {0x80, 0x8F}, {0x91, 0x97}, {0x99, 0x9F},
    {0xA1, 0xAC}, {0xAE, 0xFF}});
const Codes KSet2 = CodesOf({{0x83, 0x83}, {0x87, 0x87}, {0x89, 0x8A}, {0x8D, 0x8E}, {0x90, 0x90},
    {0x92, 0x92}, {0x96, 0x98}, {0x9A, 0x9A}, {0x9D, 0x9E}, {0xB5, 0xB5}, {0xBA, 0xBA},
    {0xC1, 0xC5}, {0xC7, 0xC9}, {0xCB, 0xD0}, {0xD2, 0xD2}, {0xD5, 0xD6}, {0xD8, 0xE5},
    {0xE7, 0xE9}, {0xEB, 0xF0}, {0xF2, 0xF2}, {0xF4, 0xF6}, {0xF8, 0xFE}});
// These twelve codes are the stripe pieces that BuildStripeBitmap assembles in
// UnderlineTileAndStripes; they lie inside KSet2's {0xD8, 0xE5} range.
const Codes KStripeCodes = CodesOf({{0xDA, 0xE5}});

struct SheetCase {
    std::string name;
    int w, h;
    int set;
};

// Builds ten sizes for each of sets 0 to 2, then one extra set-2 sheet: 10 * 3 + 1 = 31, the count
// asserted by EveryCommittedSheetMatchesItsKind.
std::vector<SheetCase> AllSheets()
{
    const struct {
        const char* prefix;
        int w, h;
    } kinds[] = {{"Thin07x19_", 7, 19}, {"Thin09x28_", 9, 28}, {"Thin18x28_", 18, 28},
                 {"Thin18x42_", 18, 42}, {"Thin13x28_", 13, 28}, {"Thin26x28_", 26, 28},
                 {"Thin26x42_", 26, 42}, {"Font08x28_", 8, 28}, {"Font16x28_", 16, 28},
                 {"Font16x42_", 16, 42}};
    std::vector<SheetCase> cases;
    for (int set = 0; set < 3; ++set)
        for (const auto& k : kinds)
            cases.push_back({k.prefix + std::to_string(set), k.w, k.h, set});
    cases.push_back({"Font09x28_2", 9, 28, 2});
    return cases;
}

// Which codes the sheet must hold: the table's set, with the stripe pieces
// only in the 8 x 28 and 9 x 28 sheets of set 2.
Codes Expected(const SheetCase& c)
{
    if (c.set == 0)
        return KSet0;
    if (c.set == 1)
        return KSet1;
    // Only Font08x28_2, Thin09x28_2 and Font09x28_2 keep the stripe codes; for example,
    // Thin18x28_2 must have cells 0xDA to 0xE5 blank.
    if (c.h == 28 && (c.w == 8 || c.w == 9))
        return KSet2;
    return KSet2 & ~KStripeCodes;
}

// Pairs each test with LoadFonts and FreeFonts so the shared font state is filled for the test and
// emptied after it.
class FontsLoaded : public testing::Test {
protected:
    void SetUp() override { LoadFonts(); }
    void TearDown() override { FreeFonts(); }
};

} // namespace

TEST(FontSheets, EveryCommittedSheetMatchesItsKind)
{
    const auto cases = AllSheets();
    ASSERT_EQ(cases.size(), 31u);
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The sheets are read as Qt resources named ":/fonts/<name>.png", bypassing the loaded
        // font state.
        const QImage image(QStringLiteral(":/fonts/%1.png").arg(QString::fromStdString(c.name)));
        // A failed ASSERT inside the loop ends the whole test, so the sheets after a missing one
        // go unchecked.
        ASSERT_FALSE(image.isNull());
        // 1 bit a pixel, palette index 0 black, index 1 white.
        EXPECT_EQ(image.depth(), 1);
        ASSERT_EQ(image.colorCount(), 2);
        EXPECT_EQ(qGray(image.color(0)), 0);
        EXPECT_EQ(qGray(image.color(1)), 255);
        const TMonoBitmap sheet = TMonoBitmap::FromImage(image);
        // For 9 x 28 this is 16 * 9 + 17 = 161, the width also expected from THIN09X28_1 in
        // MissingResourceIsAClearError.
        ASSERT_EQ(sheet.Width(), 16 * c.w + 17);
        ASSERT_EQ(sheet.Height(), 16 * c.h + 17);
        EXPECT_EQ(GlyphCellWidth(sheet), c.w);
        EXPECT_EQ(GlyphCellHeight(sheet), c.h);
        // White grid lines around and between the cells.
        for (int k = 0; k <= 16; ++k) {
            EXPECT_EQ(sheet.CountBlack(QRect(k * (c.w + 1), 0, 1, sheet.Height())), 0) << "column line " << k;
            EXPECT_EQ(sheet.CountBlack(QRect(0, k * (c.h + 1), sheet.Width(), 1)), 0) << "row line " << k;
        }
        const Codes expected = Expected(c);
        std::string wrong;
        for (int code = 0; code < 256; ++code) {
            // Code 0x41 (65) is column 1, row 4; in a 9 x 28 sheet its cell starts at x = 1 + 10 =
            // 11, y = 1 + 4 * 29 = 117.
            const QRect cell(1 + (code % 16) * (c.w + 1), 1 + (code / 16) * (c.h + 1), c.w, c.h);
            EXPECT_EQ(GlyphCell(sheet, static_cast<uint8_t>(code)), cell);
            const bool has = sheet.CountBlack(cell) > 0;
            // Mismatches are gathered as hex codes so one failure lists every wrong cell at once.
            if (has != expected.test(static_cast<size_t>(code)))
                wrong += QStringLiteral(" %1").arg(code, 2, 16, QLatin1Char('0')).toStdString();
        }
        EXPECT_EQ(wrong, "") << "cells whose glyph presence is wrong";
    }
}

// Uses LoadFontResource directly, so it needs no LoadFonts and runs without the fixture.
TEST(FontSheets, BlockElementsOfSet2AreGradedBars)
{
    // From the top edge down: 0x83 one row ... 0xCF the whole cell; from the
    // bottom edge up: 0x87 one row, 0xFE ... 0xD0 growing.
    const int topDown[] = {0x83, 0x89, 0x8A, 0x8D, 0x8E, 0x90, 0x92, 0x96, 0x97, 0x98,
                           0x9A, 0x9D, 0x9E, 0xB5, 0xBA, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5,
                           0xC7, 0xC8, 0xC9, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF};
    const int bottomUp[] = {0x87, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8, 0xF6,
                            0xF5, 0xF4, 0xF2, 0xF0, 0xEF, 0xEE, 0xED, 0xEC, 0xEB,
                            0xE9, 0xE8, 0xE7, 0xD9, 0xD8, 0xD6, 0xD5, 0xD2, 0xD0};
    for (const SheetCase& c : AllSheets()) {
        if (c.set != 2)
            continue;
        SCOPED_TRACE(c.name);
        const TMonoBitmap sheet = LoadFontResource(QString::fromStdString(c.name));
        int previous = 0;
        for (int i = 0; i < 28; ++i) {
            const QRect cell = GlyphCell(sheet, static_cast<uint8_t>(topDown[i]));
            const int black = sheet.CountBlack(cell);
            // A bar fills whole rows, so its ink count must be a multiple of the cell width.
            ASSERT_EQ(black % c.w, 0);
            const int rows = black / c.w;
            // All the ink lies in the first rows rows of the cell, which means the bar is unbroken
            // and hangs from the top edge.
            EXPECT_EQ(sheet.CountBlack(QRect(cell.x(), cell.y(), c.w, rows)), black); // from the top
            EXPECT_GE(rows, previous);
            if (i == 0) {
                EXPECT_EQ(rows, 1);
            }
            if (i == 27) {
                // The last code must fill the cell, whether it is 19, 28 or 42 rows tall.
                EXPECT_EQ(rows, c.h);
            }
            previous = rows;
        }
        previous = 0;
        for (int i = 0; i < 27; ++i) {
            const QRect cell = GlyphCell(sheet, static_cast<uint8_t>(bottomUp[i]));
            // No multiple-of-width check here; the rectangle test below still fails if the bar has
            // gaps or ragged rows.
            const int rows = sheet.CountBlack(cell) / c.w;
            // QRect::bottom() is the last row, so for h = 28 and rows = 3 the checked band is the
            // cell's rows 25 to 27.
            EXPECT_EQ(sheet.CountBlack(QRect(cell.x(), cell.bottom() - rows + 1, c.w, rows)), rows * c.w);
            EXPECT_GE(rows, previous);
            if (i == 0) {
                EXPECT_EQ(rows, 1);
            }
            // No bottom-up bar may reach the full cell height.
            EXPECT_LT(rows, c.h);
            previous = rows;
        }
    }
}

TEST(FontSheets, MissingResourceIsAClearError)
{
    try {
        LoadFontResource(QStringLiteral("Thin99x99_0"));
        FAIL() << "no error";
    } catch (const EFontResourceError& e) {
        // The error must name the resource that was asked for.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Thin99x99_0"))) << e.Message().toStdString();
    }
    // Names are matched without regard to case.
    EXPECT_EQ(LoadFontResource(QStringLiteral("THIN09X28_1")).Width(), 161);
}

TEST_F(FontsLoaded, UnderlineTileAndStripes)
{
    ASSERT_NE(UnderlineBitmap(), nullptr);
    // The underline tile is 8 x 8 with a 4 x 2 block at columns 2 to 5, rows 3 and 4.
    EXPECT_EQ(BitmapText::Rows(*UnderlineBitmap()),
              (std::vector<std::string>{"........", "........", "........", "..####..",
                                        "..####..", "........", "........", "........"}));
    ASSERT_NE(RightNonFiscalStripe(), nullptr);
    ASSERT_NE(LeftNonFiscalStripe(), nullptr);
    EXPECT_EQ(RightNonFiscalStripe()->Width(), 14);
    EXPECT_EQ(RightNonFiscalStripe()->Height(), 84);
    EXPECT_EQ(LeftNonFiscalStripe()->Width(), 14);
    EXPECT_EQ(LeftNonFiscalStripe()->Height(), 84);

    // The right stripe keeps the rightmost 14 columns of its 18 x 84 picture,
    // the left one the leftmost 14.
    const TMonoBitmap* source = FontSheet(TFontSheetKind::StripeSource, 2);
    ASSERT_NE(source, nullptr);
    TMonoBitmap picture;
    // Six 9 x 28 cells make an 18 x 84 picture; the checks below place the first code at the top
    // left and the sixth at the bottom right (x 9, y 56).
    BuildStripeBitmap(picture, *source, {0xE4, 0xE5, 0xE2, 0xE3, 0xE0, 0xE1});
    ASSERT_EQ(picture.Width(), 18);
    ASSERT_EQ(picture.Height(), 84);
    EXPECT_EQ(picture.Copy(QRect(0, 0, 9, 28)), source->Copy(GlyphCell(*source, 0xE4)));
    EXPECT_EQ(picture.Copy(QRect(9, 56, 9, 28)), source->Copy(GlyphCell(*source, 0xE1)));
    // The right stripe is columns 4 to 17 of the picture, which is 18 - 14 = 4 columns in.
    EXPECT_EQ(*RightNonFiscalStripe(), picture.Copy(QRect(4, 0, 14, 84)));
    // Rebuilding into the same picture must replace its content with the left stripe's six pieces.
    BuildStripeBitmap(picture, *source, {0xDE, 0xDF, 0xDC, 0xDD, 0xDA, 0xDB});
    EXPECT_EQ(*LeftNonFiscalStripe(), picture.Copy(QRect(0, 0, 14, 84)));
    // Neither stripe is blank, and they are not the same picture.
    EXPECT_GT(RightNonFiscalStripe()->CountBlack(), 200);
    EXPECT_NE(*RightNonFiscalStripe(), *LeftNonFiscalStripe());

    // Loading again keeps what is there; freeing empties everything.
    const TMonoBitmap* before = FontSheet(TFontSheetKind::Thin09, 0);
    // Calling LoadFonts again must keep the existing sheets, so earlier pointers stay valid.
    LoadFonts();
    EXPECT_EQ(FontSheet(TFontSheetKind::Thin09, 0), before);
    // TearDown calls FreeFonts a second time after this, so freeing twice must be harmless.
    FreeFonts();
    EXPECT_EQ(UnderlineBitmap(), nullptr);
    EXPECT_EQ(RightNonFiscalStripe(), nullptr);
    for (const TFontSheetInfo& k : FontSheetKinds())
        for (int set = 0; set < 3; ++set)
            EXPECT_EQ(FontSheet(k.Kind, set), nullptr);
}

// From the table: paSmallFont wins over every family and size bit, paWideFamily wins over
// paNarrowFamily, and paBigFont wins over paWideFont.
TEST_F(FontsLoaded, SheetChoice)
{
    struct Case {
        TPrintoutAttributes attrs;
        const char* name;
    } cases[] = {
        {0, "Thin09x28"},
        {paThinFont, "Thin09x28"},
        {paWideFont, "Thin18x28"},
        {paBigFont, "Thin18x42"},
        {paBigFont | paWideFont, "Thin18x42"},
        {paSmallFont | paBigFont, "Thin07x19"},
        {paWideFamily, "Thin13x28"},
        {paWideFamily | paWideFont, "Thin26x28"},
        {paWideFamily | paBigFont, "Thin26x42"},
        {paWideFamily | paNarrowFamily, "Thin13x28"},
        {paWideFamily | paSmallFont, "Thin07x19"},
        {paNarrowFamily, "Font08x28"},
        {paNarrowFamily | paWideFont, "Font16x28"},
        {paNarrowFamily | paBigFont | paWideFont, "Font16x42"},
        {paNarrowFamily | paSmallFont, "Thin07x19"},
    };
    for (const Case& c : cases) {
        for (int set = 0; set < 3; ++set) {
            SCOPED_TRACE(testing::Message() << c.name << " set " << set);
            // The kind depends only on the attributes; the set only appears as the "_<set>" suffix
            // of the resource name.
            const TFontSheetKind kind = FontSheetKindFor(c.attrs);
            EXPECT_EQ(FontSheetResourceName(kind, set), QStringLiteral("%1_%2").arg(QLatin1String(c.name)).arg(set));
            const TMonoBitmap* sheet = SelectFontSheet(c.attrs, set);
            ASSERT_NE(sheet, nullptr);
            // SelectFontSheet must return the same loaded sheet pointer as FontSheet for that kind
            // and set.
            EXPECT_EQ(sheet, FontSheet(kind, set));
        }
    }
    // Font sets above 2 (the record format carries up to 7) select nothing.
    for (int set : {-1, 3, 7})
        EXPECT_EQ(SelectFontSheet(0, set), nullptr);
    // The stripe source exists for set 2 only.
    EXPECT_EQ(FontSheet(TFontSheetKind::StripeSource, 0), nullptr);
    EXPECT_NE(FontSheet(TFontSheetKind::StripeSource, 2), nullptr);
}

TEST_F(FontsLoaded, GlyphSizesAndCopies)
{
    const TMonoBitmap& sheet = *SelectFontSheet(0, 0); // 9 x 28
    struct {
        TPrintoutAttributes attrs;
        int w, h;
    } sizes[] = {{0, 9, 28},
                 {paDoubleWidth, 18, 28},
                 {paDoubleHeight, 9, 56},
                 {paQuadWidth, 36, 28},
                 {paQuadWidth | paDoubleWidth, 36, 28},
                 {paQuadHeight | paDoubleHeight, 9, 112},
                 {paInverse | paBigFont, 9, 28}}; // the size bits pick the sheet, not the copy
    for (const auto& s : sizes) {
        EXPECT_EQ(GlyphWidth(sheet, s.attrs), s.w);
        EXPECT_EQ(GlyphHeight(sheet, s.attrs), s.h);
    }

    const TMonoBitmap cellA = sheet.Copy(GlyphCell(sheet, 'A'));
    // Fits exactly: drawn; one pixel more: not drawn, X still advances.
    TMonoBitmap dest(27, 30);
    // 18 + 9 = 27 equals the destination width, so the glyph just fits.
    int x = 18;
    DrawGlyph('A', x, 0, sheet, dest);
    EXPECT_EQ(x, 27);
    // The destination is 30 rows tall, so the 28-row glyph starts at row 2 and rows 0 and 1 stay
    // white.
    EXPECT_EQ(dest.Copy(QRect(18, 2, 9, 28)), cellA); // on the bottom edge
    EXPECT_EQ(dest.CountBlack(QRect(0, 0, 27, 2)), 0);
    // 19 + 9 = 28 exceeds the width by one pixel: nothing is drawn, but x still advances by the
    // glyph width.
    x = 19;
    TMonoBitmap before = dest;
    DrawGlyph('B', x, 0, sheet, dest);
    EXPECT_EQ(x, 28);
    EXPECT_EQ(dest, before);

    // Double width and height repeat every pixel; inverse gives white on black.
    TMonoBitmap big(18, 56);
    x = 0;
    DrawGlyph('A', x, paDoubleWidth | paDoubleHeight | paInverse, sheet, big);
    for (int y = 0; y < 56; ++y)
        for (int xx = 0; xx < 18; ++xx)
            ASSERT_EQ(big.Pixel(xx, y), !cellA.Pixel(xx / 2, y / 2)) << xx << "," << y;
    // A code without a glyph draws a solid black cell when inverted.
    TMonoBitmap blank(9, 28);
    x = 0;
    // Code 0x00 is in no set, so its cell is blank and inverting it gives 9 * 28 black pixels.
    DrawGlyph(0x00, x, paInverse, sheet, blank);
    EXPECT_EQ(blank.CountBlack(), 9 * 28);

    // Glyphs of different heights share their bottom edge.
    TMonoBitmap mixed(40, 60);
    x = 0;
    // The small '|' fills columns 0 to 6 and leaves x at 7, so the doubled '|' occupies columns 7
    // to 15.
    DrawGlyph('|', x, 0, *SelectFontSheet(paSmallFont, 0), mixed);
    DrawGlyph('|', x, paDoubleHeight, sheet, mixed);
    int lowest1 = -1, lowest2 = -1;
    for (int y = 0; y < 60; ++y) {
        if (mixed.CountBlack(QRect(0, y, 7, 1)) > 0)
            lowest1 = y;
        if (mixed.CountBlack(QRect(7, y, 9, 1)) > 0)
            lowest2 = y;
    }
    const TMonoBitmap& small = *SelectFontSheet(paSmallFont, 0);
    int cellLowest = -1;
    for (int y = 0; y < 19; ++y)
        if (small.CountBlack(QRect(GlyphCell(small, '|').x(), GlyphCell(small, '|').y() + y, 7, 1)) > 0)
            cellLowest = y;
    // A 19-row glyph on the 60-row bottom edge starts at row 41, so its lowest ink lands at 41
    // plus the lowest inked row of its cell.
    EXPECT_EQ(lowest1, 60 - 19 + cellLowest);
    // The doubled 9 x 28 glyph spans rows 4 to 59, so its lowest ink is only checked loosely.
    EXPECT_GT(lowest2, 50);
}
