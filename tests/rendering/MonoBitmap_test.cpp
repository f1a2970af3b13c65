#include "rendering/MonoBitmap.h"
#include "support/BitmapText.h"

#include <gtest/gtest.h>

namespace {

// Rows of '#' (black) and '.' (white).
TMonoBitmap FromText(const std::vector<std::string>& rows)
{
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
    b.SetPixel(-1, 0, true);
    b.SetPixel(3, 0, true);
    b.SetPixel(0, 2, true);
    EXPECT_EQ(b.CountBlack(), 0);
    EXPECT_FALSE(b.Pixel(-1, -1));
    EXPECT_FALSE(b.Pixel(100, 0));
    TMonoBitmap negative(-5, 4);
    EXPECT_TRUE(negative.IsEmpty());
    EXPECT_TRUE(negative.ToImage().isNull());
}

TEST(MonoBitmap, FillInvertAndGrowKeepingContent)
{
    TMonoBitmap b(4, 3);
    b.FillRect(QRect(1, 1, 10, 10), true); // clipped
    EXPECT_EQ(BitmapText::Rows(b), (std::vector<std::string>{"....", ".###", ".###"}));
    b.InvertRect(QRect(-2, 0, 4, 2));
    EXPECT_EQ(BitmapText::Rows(b), (std::vector<std::string>{"##..", "#.##", ".###"}));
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
    b.Blit(2, 1, src, src.Rect(), TMonoBitmap::TRasterOp::InvertedCopy);
    EXPECT_EQ(BitmapText::Rows(b), (std::vector<std::string>{"#.##", ".#.#", "###."}));
    b.Fill(false);
    b.Blit(3, 2, src, src.Rect(), TMonoBitmap::TRasterOp::Paint); // 1 pixel inside
    b.Blit(-1, -1, src, src.Rect(), TMonoBitmap::TRasterOp::Paint);
    EXPECT_EQ(BitmapText::Rows(b), (std::vector<std::string>{"#...", "....", "...#"}));
    // A source rectangle partly outside its bitmap keeps its placement.
    TMonoBitmap c(3, 3);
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
    b.StretchBlit(QRect(0, 0, 4, 4), src, src.Rect());
    EXPECT_EQ(BitmapText::Rows(b), (std::vector<std::string>{"##..", "##..", "..##", "..##"}));
    TMonoBitmap q(8, 2);
    q.StretchBlit(QRect(0, 0, 8, 2), src, QRect(0, 0, 2, 1), TMonoBitmap::TRasterOp::InvertedCopy);
    EXPECT_EQ(BitmapText::Rows(q), (std::vector<std::string>{"....####", "....####"}));
}

TEST(MonoBitmap, ImageConversionIndexZeroIsBlack)
{
    const TMonoBitmap b = FromText({"#..#.....#", "..........", ".........#"});
    const QImage img = b.ToImage();
    ASSERT_EQ(img.format(), QImage::Format_Mono);
    ASSERT_EQ(img.colorCount(), 2);
    EXPECT_EQ(img.color(0), qRgb(0, 0, 0));
    EXPECT_EQ(img.color(1), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixelIndex(0, 0), 0);
    EXPECT_EQ(img.pixelIndex(1, 0), 1);
    EXPECT_EQ(img.pixelIndex(9, 2), 0);
    EXPECT_EQ(TMonoBitmap::FromImage(img), b);
    EXPECT_EQ(TMonoBitmap::FromImage(img.convertToFormat(QImage::Format_RGB32)), b);
    EXPECT_EQ(b.Copy(QRect(8, 1, 5, 5)), FromText({"..", ".#"}));
}
