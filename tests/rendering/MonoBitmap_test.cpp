/*
 * Checks TMonoBitmap, a bit-packed black-and-white bitmap, through pixel access, rectangle fills
 * and inversions, resizing, blits with three raster operations, nearest-pixel stretching and
 * conversion to and from QImage. Small cases are written as rows of '#' and '.' built by FromText
 * and read back with BitmapText::Rows. A longer randomized run replays the same operations on
 * TPlainBitmap, a grid of bools with the drawing rules spelled out pixel by pixel. After every
 * step ExpectSame compares the two through Pixel, a Qt-decoded image, CountBlack and an image
 * round trip.
 */
#include "rendering/MonoBitmap.h"
#include "support/BitmapText.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Rows of '#' (black) and '.' (white).
TMonoBitmap FromText(const std::vector<std::string>& rows)
{
    // The width comes from the first row, so every row must be at least that long; an empty list
    // gives a 0 x 0 bitmap.
    TMonoBitmap b(rows.empty() ? 0 : static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.SetPixel(x, y, rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#');
    return b;
}

} // namespace

TEST(MonoBitmap, PixelsOutsideAreWhiteAndIgnored)
{
    TMonoBitmap b(3, 2);
    EXPECT_EQ(b.CountBlack(), 0);
    // All three positions lie just outside the 3 x 2 bitmap, so none of them may set a pixel.
    b.SetPixel(-1, 0, true);
    b.SetPixel(3, 0, true);
    b.SetPixel(0, 2, true);
    EXPECT_EQ(b.CountBlack(), 0);
    EXPECT_FALSE(b.Pixel(-1, -1));
    EXPECT_FALSE(b.Pixel(100, 0));
    // A negative width gives an empty bitmap whose image is null, not an error.
    TMonoBitmap negative(-5, 4);
    EXPECT_TRUE(negative.IsEmpty());
    EXPECT_TRUE(negative.ToImage().isNull());
}

TEST(MonoBitmap, FillInvertAndGrowKeepingContent)
{
    TMonoBitmap b(4, 3);
    // Only columns 1..3 of rows 1..2 lie inside the 4 x 3 bitmap.
    b.FillRect(QRect(1, 1, 10, 10), true); // clipped
    EXPECT_EQ(BitmapText::Rows(b), (std::vector<std::string>{"....", ".###", ".###"}));
    // The rectangle spans x -2..1, so only columns 0 and 1 of rows 0 and 1 flip: "...." becomes
    // "##.." and ".###" becomes "#.##".
    b.InvertRect(QRect(-2, 0, 4, 2));
    EXPECT_EQ(BitmapText::Rows(b), (std::vector<std::string>{"##..", "#.##", ".###"}));
    // Growing keeps every pixel at its place from the top left and adds white columns and rows.
    b.SetSize(6, 4);
    EXPECT_EQ(BitmapText::Rows(b), (std::vector<std::string>{"##....", "#.##..", ".###..", "......"}));
    b.SetHeight(2);
    b.SetHeight(3); // cut rows come back white
    EXPECT_EQ(BitmapText::Rows(b), (std::vector<std::string>{"##....", "#.##..", "......"}));
    b.SetWidth(2);
    EXPECT_EQ(BitmapText::Rows(b), (std::vector<std::string>{"##", "#.", ".."}));
    b.Invert();
    EXPECT_EQ(BitmapText::Rows(b), (std::vector<std::string>{"..", ".#", "##"}));
}

TEST(MonoBitmap, BlitOperationsAndClipping)
{
    const TMonoBitmap src = FromText({"#.", ".#"});
    TMonoBitmap b(4, 3);
    b.Fill(true);
    b.Blit(0, 0, src);                                        // copy overwrites white too
    // InvertedCopy writes the negated source: at row 1, columns 2..3, the source "#." becomes
    // ".#"; at row 2, ".#" becomes "#.".
    b.Blit(2, 1, src, src.Rect(), TMonoBitmap::TRasterOp::InvertedCopy);
    EXPECT_EQ(BitmapText::Rows(b), (std::vector<std::string>{"#.##", ".#.#", "###."}));
    b.Fill(false);
    // Paint only adds black, so white source pixels leave the destination as it is; here only
    // source pixel (0,0) lands inside, at (3,2).
    b.Blit(3, 2, src, src.Rect(), TMonoBitmap::TRasterOp::Paint); // 1 pixel inside
    // From (-1,-1) only source pixel (1,1) lands inside, at (0,0).
    b.Blit(-1, -1, src, src.Rect(), TMonoBitmap::TRasterOp::Paint);
    EXPECT_EQ(BitmapText::Rows(b), (std::vector<std::string>{"#...", "....", "...#"}));
    // A source rectangle partly outside its bitmap keeps its placement.
    TMonoBitmap c(3, 3);
    // Because the rectangle starts at (-1,-1), source pixel (sx, sy) goes to (sx + 1, sy + 1);
    // positions off the source write nothing, so row 0 and column 0 stay white.
    c.Blit(0, 0, src, QRect(-1, -1, 3, 3));
    EXPECT_EQ(BitmapText::Rows(c), (std::vector<std::string>{"...", ".#.", "..#"}));
    // Onto itself.
    c.Blit(1, 0, c, QRect(1, 1, 2, 2));
    EXPECT_EQ(BitmapText::Rows(c), (std::vector<std::string>{".#.", "..#", "..#"}));
}

TEST(MonoBitmap, StretchRepeatsPixels)
{
    const TMonoBitmap src = FromText({"#.", ".#"});
    TMonoBitmap b(4, 4);
    // Each source pixel becomes a 2 x 2 block.
    b.StretchBlit(QRect(0, 0, 4, 4), src, src.Rect());
    EXPECT_EQ(BitmapText::Rows(b), (std::vector<std::string>{"##..", "##..", "..##", "..##"}));
    TMonoBitmap q(8, 2);
    // Only source row 0 is used: each pixel becomes 4 x 2, and InvertedCopy turns the black one
    // white and the white one black.
    q.StretchBlit(QRect(0, 0, 8, 2), src, QRect(0, 0, 2, 1), TMonoBitmap::TRasterOp::InvertedCopy);
    EXPECT_EQ(BitmapText::Rows(q), (std::vector<std::string>{"....####", "....####"}));
}

TEST(MonoBitmap, ImageConversionIndexZeroIsBlack)
{
    // Ten columns make the rows cross a byte edge.
    const TMonoBitmap b = FromText({"#..#.....#", "..........", ".........#"});
    const QImage img = b.ToImage();
    ASSERT_EQ(img.format(), QImage::Format_Mono);
    ASSERT_EQ(img.colorCount(), 2);
    EXPECT_EQ(img.color(0), qRgb(0, 0, 0));
    EXPECT_EQ(img.color(1), qRgb(255, 255, 255));
    // A black pixel is palette index 0 and a white one index 1.
    EXPECT_EQ(img.pixelIndex(0, 0), 0);
    EXPECT_EQ(img.pixelIndex(1, 0), 1);
    EXPECT_EQ(img.pixelIndex(9, 2), 0);
    EXPECT_EQ(TMonoBitmap::FromImage(img), b);
    // FromImage also accepts a 32-bit image and gives the same pixels.
    EXPECT_EQ(TMonoBitmap::FromImage(img.convertToFormat(QImage::Format_RGB32)), b);
    // The rectangle is clipped to the bitmap: (8,1,5,5) becomes columns 8..9 of rows 1..2.
    EXPECT_EQ(b.Copy(QRect(8, 1, 5, 5)), FromText({"..", ".#"}));
}

namespace {

// A plain grid of pixels with the drawing rules written out pixel by pixel,
// to hold the bit-packed rows of TMonoBitmap against.
struct TPlainBitmap {
    int W, H;
    std::vector<std::vector<bool>> P;
    TPlainBitmap(int w, int h) : W(w), H(h), P(static_cast<size_t>(h), std::vector<bool>(static_cast<size_t>(w))) {}
    // Outside the grid every pixel reads white, matching TMonoBitmap::Pixel.
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < W && y < H && P[y][x]; }
    void Set(int x, int y, bool v)
    {
        if (x >= 0 && y >= 0 && x < W && y < H)
            P[y][x] = v;
    }
    // Copy writes the source value and InvertedCopy its negation; Paint ORs it in, so a white
    // source leaves the pixel as it was. Set drops writes outside the grid.
    void Put(int x, int y, bool s, TMonoBitmap::TRasterOp op)
    {
        using Op = TMonoBitmap::TRasterOp;
        Set(x, y, op == Op::Copy ? s : op == Op::InvertedCopy ? !s : (At(x, y) || s));
    }
};

void ExpectSame(const TMonoBitmap& b, const TPlainBitmap& p, const std::string& step)
{
    ASSERT_EQ(b.Width(), p.W) << step;
    ASSERT_EQ(b.Height(), p.H) << step;
    const QImage image = b.ToImage(); // decoded by Qt, not by our bit reader
    int black = 0;
    for (int y = 0; y < p.H; ++y)
        for (int x = 0; x < p.W; ++x) {
            ASSERT_EQ(b.Pixel(x, y), p.At(x, y)) << step << " at " << x << "," << y;
            // Palette index 0 is black, so the image Qt decodes must match the model pixel by
            // pixel, apart from Pixel's own bit reading.
            ASSERT_EQ(image.pixelIndex(x, y) == 0, p.At(x, y)) << step << " image at " << x << "," << y;
            black += p.At(x, y);
        }
    EXPECT_EQ(b.CountBlack(), black) << step;
    // An empty bitmap converts to a null image, which cannot be read back.
    if (!b.IsEmpty())
        EXPECT_EQ(TMonoBitmap::FromImage(image), b) << step;
}

} // namespace

TEST(MonoBitmap, PackedRowsDrawAsThePlainPixelRules)
{
    using Op = TMonoBitmap::TRasterOp;
    // With a fixed seed the 300 steps are the same on every run, so a failing step number can be
    // reproduced.
    std::mt19937 random(4321);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // A source with runs that cross byte and word edges.
    TMonoBitmap source(45, 7);
    TPlainBitmap plainSource(45, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 45; ++x)
            if ((x * 7 + y * 3) % 5 < 2) {
                source.SetPixel(x, y, true);
                plainSource.Set(x, y, true);
            }
    TMonoBitmap b(77, 19);
    TPlainBitmap p(77, 19);
    const Op ops[] = {Op::Copy, Op::InvertedCopy, Op::Paint};
    for (int step = 0; step < 300; ++step) {
        const Op op = ops[pick(0, 2)];
        const int kind = pick(0, 5);
        // The width and height may be 0, and the rectangle may lie partly or wholly outside the 77
        // x 19 bitmap.
        const QRect r(pick(-10, 80), pick(-4, 20), pick(0, 70), pick(0, 9));
        const std::string name = "step " + std::to_string(step) + " kind " + std::to_string(kind);
        if (kind == 0) { // blit a part of the source, partly outside either bitmap
            const QRect s(pick(-3, 44), pick(-2, 6), pick(1, 48), pick(1, 8));
            b.Blit(r.x(), r.y(), source, s, op);
            // The model writes only where the source pixel lies inside the 45 x 7 source; other
            // positions keep the destination even under InvertedCopy.
            for (int y = 0; y < s.height(); ++y)
                for (int x = 0; x < s.width(); ++x)
                    if (QRect(0, 0, 45, 7).contains(s.x() + x, s.y() + y))
                        p.Put(r.x() + x, r.y() + y, plainSource.At(s.x() + x, s.y() + y), op);
        } else if (kind == 1) { // stretched, nearest pixel, reading white outside the source
            const QRect s(pick(0, 40), pick(0, 5), pick(1, 12), pick(1, 4));
            const QRect d(r.x(), r.y(), pick(1, 40), pick(1, 10));
            b.StretchBlit(d, source, s, op);
            // With equal sizes a stretch must act as a plain blit, skipping positions past the
            // source's right or bottom edge.
            if (d.size() == s.size()) {
                for (int y = 0; y < s.height(); ++y)
                    for (int x = 0; x < s.width(); ++x)
                        if (s.x() + x < 45 && s.y() + y < 7)
                            p.Put(d.x() + x, d.y() + y, plainSource.At(s.x() + x, s.y() + y), op);
            } else {
                // Otherwise each destination pixel takes the source pixel at s + x × sw / dw,
                // using integer division (sw 3, dw 7: x 6 reads column 2). Reads past the source
                // give white, which InvertedCopy turns black.
                for (int y = 0; y < d.height(); ++y)
                    for (int x = 0; x < d.width(); ++x)
                        p.Put(d.x() + x, d.y() + y,
                              plainSource.At(s.x() + x * s.width() / d.width(), s.y() + y * s.height() / d.height()),
                              op);
            }
        } else if (kind == 2) {
            const bool black = pick(0, 1);
            b.FillRect(r, black);
            // right() and bottom() are inclusive, and an empty rectangle's bottom lies above its
            // top, so nothing is set.
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    p.Set(x, y, black);
        } else if (kind == 3) {
            b.InvertRect(r);
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    p.Set(x, y, !p.At(x, y));
        } else if (kind == 4) { // onto itself, overlapping
            const QRect s(pick(0, 70), pick(0, 15), pick(1, 40), pick(1, 6));
            // A copy of the model keeps the overlapping source area as it was before the blit.
            const TPlainBitmap before = p;
            b.Blit(r.x(), r.y(), b, s, op);
            for (int y = 0; y < s.height(); ++y)
                for (int x = 0; x < s.width(); ++x)
                    if (s.x() + x < 77 && s.y() + y < 19)
                        p.Put(r.x() + x, r.y() + y, before.At(s.x() + x, s.y() + y), op);
        } else { // a part copied out
            // Copy returns only the part of r inside the bitmap, which may be empty.
            const QRect c = r.intersected(b.Rect());
            const TMonoBitmap part = b.Copy(r);
            TPlainBitmap plainPart(c.width(), c.height());
            for (int y = 0; y < c.height(); ++y)
                for (int x = 0; x < c.width(); ++x)
                    plainPart.Set(x, y, p.At(c.x() + x, c.y() + y));
            ExpectSame(part, plainPart, name + " copy");
        }
        ExpectSame(b, p, name);
        // A failed ASSERT inside ExpectSame only leaves that function, so the loop stops here;
        // otherwise one difference would repeat in every later step.
        if (HasFatalFailure())
            return;
    }
    // Width changes keep the top-left content, whole-bitmap operations keep
    // the bits past the width clear (equal bitmaps stay equal).
    for (const int w : {33, 64, 5, 96}) {
        // The widths include a multiple of 64 and a width of 5 that uses only part of one byte;
        // each resize keeps the top-left content.
        b.SetSize(w, 11);
        TPlainBitmap q(w, 11);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < w; ++x)
                q.Set(x, y, p.At(x, y));
        // The model is cut to the same size, so columns cut at width 5 come back white when the
        // bitmap grows to 96.
        p = q;
        ExpectSame(b, p, "size " + std::to_string(w));
    }
    b.Invert();
    b.Fill(true);
    TMonoBitmap black(96, 11, true);
    EXPECT_EQ(b, black);
    // 96 pixels pack into 12 bytes per row and 384 into 48, so rows carry no padding bytes at
    // these widths.
    EXPECT_EQ(black.ByteSize(), 11 * 12);
    EXPECT_EQ(TMonoBitmap(384, 3).ByteSize(), 3 * 48);
}

TEST(MonoBitmap, ImageOfSomeRowsOnly)
{
    TMonoBitmap b(40, 6);
    for (int y = 0; y < 6; ++y)
        b.FillRect(QRect(y, y, 3, 1), true);
    struct TCase {
        int Top, Count, FirstRow, Rows;
    };
    // Top and Count are clipped to the rows present: (4,10) gives rows 4..5 and (-2,3) only row 0.
    // A range past the end or a count of zero gives a null image.
    for (const TCase c : {TCase{0, 6, 0, 6}, TCase{2, 3, 2, 3}, TCase{4, 10, 4, 2}, TCase{-2, 3, 0, 1},
                          TCase{6, 1, 0, 0}, TCase{1, 0, 0, 0}}) {
        const QImage image = b.ToImage(c.Top, c.Count);
        if (c.Rows == 0) {
            EXPECT_TRUE(image.isNull()) << c.Top;
            continue;
        }
        EXPECT_EQ(TMonoBitmap::FromImage(image), b.Copy(QRect(0, c.FirstRow, 40, c.Rows))) << c.Top;
        EXPECT_EQ(image.color(0), qRgb(0, 0, 0));
    }
}
