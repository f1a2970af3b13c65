/*
 * Exercises the printout output: the layout helpers that place monochrome printout bitmaps on
 * pages, and the functions that save them as PDF, PNG, JPEG, BMP or text or send them to a
 * printer. Layout checks run against TRecordingSurface, an IPageSurface that logs every text, line
 * and stretched image with its page and uses simple text metrics. Expected coordinates can
 * therefore be worked out by hand from the scale (2.9528 units per printout pixel at 600 ppi), the
 * margin (94) and the column slot width (1321). File checks use the PrintoutFiles fixture, which
 * points the config folder at a temporary directory, and read results back with poppler tools and
 * the PBM and BMP readers written here. TRecordingServicesScope supplies scripted progress, cancel
 * requests and confirmation answers.
 */
#include "rendering/PrintoutOutput.h"
#include "rendering/gui/PrinterOutput.h"
#include "rendering/gui/SavePrintoutDialog.h"

#include "common/Conversions.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/IniFile.h"
#include "support/RecordingServices.h"
#include "support/TestApp.h"
#include "common/SystemErrorReason.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cmath>

namespace {

// A page that records what would be drawn. Text metrics are simple: a
// character is CharWidth x the point size wide, a line 10 x the point size
// high.
class TRecordingSurface : public IPageSurface {
public:
    // The defaults are an A4 page at 600 pixels per inch (4961 x 7016) with no offsets or margins,
    // the same page the PDF checks render.
    int Width = 4961, Height = 7016, OffsetX = 0, OffsetY = 0, RightMargin = 0, BottomMargin = 0, Ppi = 600;
    // A text is characters × CharWidth × point size wide, so a CharWidth of 0 makes every text
    // zero wide.
    int CharWidth = 6;
    QString Font;
    int Size = 10;
    // Starts at 1 and counts NewPage calls; each recorded operation keeps the value current when
    // it was drawn.
    int Pages = 1;
    struct TOp {
        QString What; // "Text", "Line", "Image"
        int Page;
        QRect Rect;   // Line: from topLeft to bottomRight as given; Image: target
        QString Text;
        TMonoBitmap Bitmap;
    };
    std::vector<TOp> Ops;

    int PageWidth() const override { return Width; }
    int PageHeight() const override { return Height; }
    int PageOffsetX() const override { return OffsetX; }
    int PageOffsetY() const override { return OffsetY; }
    int PageRightMargin() const override { return RightMargin; }
    int PageBottomMargin() const override { return BottomMargin; }
    int PixelsPerInch() const override { return Ppi; }
    void NewPage() override { ++Pages; }
    void SetFont(const QString& family, int pointSize) override
    {
        Font = family;
        Size = pointSize;
    }
    QString FontName() const override { return Font; }
    int FontSize() const override { return Size; }
    int TextWidth(const QString& text) override { return int(text.size()) * CharWidth * Size; }
    int TextHeight(const QString&) override { return 10 * Size; }
    void TextOut(int x, int y, const QString& text) override
    {
        Ops.push_back({"Text", Pages, QRect(x, y, 1, 1), text, {}});
    }
    void DrawLine(int x1, int y1, int x2, int y2, int penWidth) override
    {
        // Every frame line must be drawn 2 units wide; any other width fails at once.
        EXPECT_EQ(penWidth, 2);
        // A QRect built from two points keeps them as given, so left() may exceed right();
        // HasHorizontalLine compares with min and max for that reason.
        Ops.push_back({"Line", Pages, QRect(QPoint(x1, y1), QPoint(x2, y2)), {}, {}});
    }
    void StretchDraw(const QRect& target, const TMonoBitmap& bitmap) override
    {
        Ops.push_back({"Image", Pages, target, {}, bitmap});
    }

    // Returns copies of the matching operations in drawing order.
    std::vector<TOp> Of(const QString& what) const
    {
        std::vector<TOp> r;
        for (const TOp& op : Ops)
            if (op.What == what)
                r.push_back(op);
        return r;
    }
    // A line matches whichever direction it was drawn in, but only on the given page and at
    // exactly the given y and end points.
    bool HasHorizontalLine(int page, int x1, int x2, int y) const
    {
        for (const TOp& op : Ops)
            if (op.What == "Line" && op.Page == page && op.Rect.top() == y && op.Rect.bottom() == y &&
                std::min(op.Rect.left(), op.Rect.right()) == x1 && std::max(op.Rect.left(), op.Rect.right()) == x2)
                return true;
        return false;
    }
};

// 0.125 mm divided by the size of one 600 ppi unit (25.4 / 600 mm): the page units one printout
// pixel covers, equal to PrintoutScale(600).
constexpr double PdfScale = 0.125 / 0.042333333333333334;

// 384 pixels wide, black content in the middle columns on every row except
// the blank rows [from, to) of each gap.
TMonoBitmap Printout(int height, std::vector<std::pair<int, int>> gaps = {}, int width = 384)
{
    TMonoBitmap b(width, height);
    for (int y = 0; y < height; ++y) {
        bool blank = false;
        for (auto [from, to] : gaps)
            blank = blank || (y >= from && y < to);
        // Black pixels every ninth column from 20 + y mod 7 leave 20 white columns at each side.
        // Every row outside a gap therefore has content beyond the 15 edge columns that IsBlankRow
        // ignores.
        if (!blank)
            for (int x = 20 + y % 7; x < width - 20; x += 9)
                b.SetPixel(x, y, true);
    }
    return b;
}

// ---- Metrics, title font, blank rows --------------------------------------------

TEST(PrintoutLayout, ScaleAndMarginFollowTheResolution)
{
    // The expected margins equal 4 mm rounded to whole units (1200 ppi: 188.98 gives 189), and the
    // scales equal 0.125 mm in units of that resolution (600 ppi: 0.125 × 600 / 25.4 = 2.9528).
    struct TCase {
        int ppi, margin;
        double scale;
    } cases[] = {
        {600, 94, 2.952755905511811},
        {300, 47, 1.4763779527559056},
        {1200, 189, 5.905511811023622},
        {72, 11, 0.3543307086614173},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ppi);
        EXPECT_EQ(PrintoutMargin(c.ppi), c.margin);
        EXPECT_NEAR(PrintoutScale(c.ppi), c.scale, 1e-12);
    }
    EXPECT_NEAR(PrintoutScale(600), PdfScale, 1e-12);
}

TEST(PrintoutLayout, FitTitleFont)
{
    TRecordingSurface s;
    // A different font and size are set first, so the reset to the default for an empty title can
    // be seen.
    s.SetFont("Other", 33);
    FitTitleFont(s, "", PdfScale);
    EXPECT_EQ(s.FontName(), "MSSansSerif");
    EXPECT_EQ(s.FontSize(), 10);

    // Target Trunc(2.9528 x 378) = 1116: ten characters are 60 x size wide.
    FitTitleFont(s, "ABCDEFGHIJ", PdfScale);
    EXPECT_EQ(s.FontSize(), 18); // 1080; 19 gives 1140
    FitTitleFont(s, QString(100, 'x'), PdfScale);
    EXPECT_EQ(s.FontSize(), 1); // 600 at the smallest size
    FitTitleFont(s, "x", PdfScale);
    EXPECT_EQ(s.FontSize(), 186); // 1116 exactly
    EXPECT_EQ(s.FontName(), "MSSansSerif");
}

TEST(PrintoutLayout, TitleWithoutWidthIsAnErrorNotALoop)
{
    TRecordingSurface s;
    s.CharWidth = 0; // no font writes it
    // A zero-wide title would fit at every size; the search has to end in a layout error instead
    // of running on.
    EXPECT_THROW(FitTitleFont(s, "Paragon", PdfScale), EPrintoutLayoutError);
    // An empty title needs no fitting and only resets the font, so no error is raised.
    EXPECT_NO_THROW(FitTitleFont(s, "", PdfScale));
    // A zero or NaN scale gives no usable target width and is refused in the same way.
    EXPECT_THROW(FitTitleFont(s, "Paragon", 0.0), EPrintoutLayoutError);
    EXPECT_THROW(FitTitleFont(s, "Paragon", std::nan("")), EPrintoutLayoutError);
}

TEST(PrintoutLayout, PrintTitleLineMovesDown)
{
    TRecordingSurface s;
    int y = 94;
    // The title is written at (x, y), and y then moves down by the gap (50) plus the text height,
    // 10 × point size 10 = 100.
    PrintTitleLine(s, 249, y, 50, "Tytuł");
    EXPECT_EQ(y, 94 + 50 + 100);
    ASSERT_EQ(s.Ops.size(), 1u);
    EXPECT_EQ(s.Ops[0].Rect.topLeft(), QPoint(249, 94));
    EXPECT_EQ(s.Ops[0].Text, "Tytuł");
}

TEST(PrintoutLayout, IsBlankRowIgnoresTheStripeColumns)
{
    // Up to 30 columns are all stripe, so the row counts as blank even when black; from 31 columns
    // on, column 15 is content.
    EXPECT_TRUE(IsBlankRow(TMonoBitmap(29, 3, true), 1));
    EXPECT_TRUE(IsBlankRow(TMonoBitmap(30, 3, true), 1));
    EXPECT_FALSE(IsBlankRow(TMonoBitmap(31, 3, true), 1));
    TMonoBitmap b(100, 2);
    b.FillRect(QRect(0, 0, 15, 2), true);  // left stripe
    b.FillRect(QRect(85, 0, 15, 2), true); // right stripe
    EXPECT_TRUE(IsBlankRow(b, 0));
    // Column 15 is the first content column and column 84 the last, so one black pixel at either
    // makes its row non-blank.
    b.SetPixel(15, 1, true);
    EXPECT_FALSE(IsBlankRow(b, 1));
    b.SetPixel(84, 0, true);
    EXPECT_FALSE(IsBlankRow(b, 0));
}

TEST(PrintoutLayout, CutAtBlankGap)
{
    // Each expected height is the first row of the lowest blank gap not starting at row 0, plus
    // (gap length − 1) div 2: 100 + 9 = 109, 200 + 9 = 209, 50 + 4 = 54, 1 + 0 = 1. With no such
    // gap the height stays as it is.
    struct TCase {
        const char* name;
        int height;
        std::vector<std::pair<int, int>> gaps;
        int expected;
    } cases[] = {
        {"no blank row", 150, {}, 150},
        {"blank rows only at the top", 150, {{0, 10}}, 150},
        {"all blank", 40, {{0, 40}}, 40},
        {"gap 100..119 between content", 150, {{100, 120}}, 109},
        {"lowest gap wins", 300, {{50, 60}, {200, 220}}, 209},
        {"blank rows at the bottom", 60, {{50, 60}}, 54},
        {"one-row gap below the first row keeps that row", 10, {{1, 2}}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMonoBitmap b = Printout(c.height, c.gaps);
        const TMonoBitmap original = b;
        CutAtBlankGap(b);
        EXPECT_EQ(b.Height(), c.expected);
        // Cutting only drops rows at the bottom; the rows kept are unchanged.
        EXPECT_EQ(b, original.Copy(QRect(0, 0, 384, c.expected)));
    }
}

TEST(PrintoutLayout, DrawFramedBitmapLines)
{
    struct TCase {
        TFrameLines lines;
        int lineCount;
        int sideTop, sideBottom;
    } cases[] = {
        {flTop | flBottom, 4, 100, 600},
        {flTop, 3, 100, 550},
        {flBottom, 3, 150, 600},
        {flNone, 2, 150, 550},
    };
    // Without a top line the sides start a margin lower (150 instead of 100), and without a bottom
    // line they end a margin higher (550). The frame is then left open for a piece continued
    // elsewhere.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.lines);
        TRecordingSurface s;
        // The frame runs from (10,100) to (410,600) with margin 50, so the image is inset 50 on
        // every side: 300 x 400 at (60,150).
        DrawFramedBitmap(s, 10, 100, 410, 600, 50, TMonoBitmap(30, 40), c.lines);
        const auto lines = s.Of("Line");
        // There are always two sides, plus one line for each of top and bottom that is asked for.
        ASSERT_EQ(int(lines.size()), c.lineCount);
        EXPECT_EQ(s.HasHorizontalLine(1, 10, 410, 100), (c.lines & flTop) != 0);
        EXPECT_EQ(s.HasHorizontalLine(1, 10, 410, 600), (c.lines & flBottom) != 0);
        int sides = 0;
        for (const auto& op : lines)
            if (op.Rect.left() == op.Rect.right()) {
                ++sides;
                EXPECT_EQ(std::min(op.Rect.top(), op.Rect.bottom()), c.sideTop);
                EXPECT_EQ(std::max(op.Rect.top(), op.Rect.bottom()), c.sideBottom);
            }
        EXPECT_EQ(sides, 2);
        const auto images = s.Of("Image");
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].Rect, QRect(60, 150, 300, 400));
    }
}

// ---- Placement -----------------------------------------------------------------

TEST(PrintoutLayout, ColumnsSpacingAndMarginsOfThePage)
{
    // W = Trunc(384 x 2.9528) + 2 x 94 = 1321 at 600 pixels per inch.
    struct TCase {
        const char* name;
        int width, height, offsetX, offsetY, rightMargin, bottomMargin, ppi;
        int printoutWidth;
        int x, y; // where the first printout's title goes
    } cases[] = {
        {"PDF page: three columns", 4961, 7016, 0, 0, 0, 0, 600, 384, 249, 94},
        {"printer with offsets", 4961, 7016, 100, 80, 61, 80, 600, 384, 209, 94},
        {"576-pixel printout: two columns", 4961, 7016, 0, 0, 0, 0, 600, 576, 395, 94},
        {"300 pixels per inch", 2480, 3508, 0, 0, 0, 0, 300, 384, 125, 47},
    };
    // The spacing S is the width the fitting columns leave, divided by their count plus one. PDF
    // page: (4961 − 3 × 1321) div 4 = 249. With offsets the content width is 4961 − 100 − 61 =
    // 4800, so S = 837 div 4 = 209. A 576-pixel printout has a 1888-wide slot and two columns: S =
    // 1185 div 3 = 395. At 300 ppi the slot is 566 + 94 = 660: S = (2480 − 1980) div 4 = 125.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingSurface s;
        s.Width = c.width, s.Height = c.height, s.OffsetX = c.offsetX, s.OffsetY = c.offsetY;
        s.RightMargin = c.rightMargin, s.BottomMargin = c.bottomMargin, s.Ppi = c.ppi;
        TPrintoutLayoutState st;
        PrintPrintoutBitmap(s, "Paragon", st, PrintoutScale(c.ppi), Printout(100, {}, c.printoutWidth), false);
        const auto texts = s.Of("Text");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].Rect.topLeft(), QPoint(c.x, c.y));
        const int m = PrintoutMargin(c.ppi);
        const int w = int(std::trunc(c.printoutWidth * PrintoutScale(c.ppi))) + 2 * m;
        EXPECT_EQ(st.SlotWidth, w);
        EXPECT_EQ(st.X, c.x);
        // The frame's top line lies 150 units below the title position, the title block of this
        // surface at point size 10.
        const int frameTop = c.y + 150;
        // The frame holds the truncated scaled picture plus one margin above and one below.
        const int frameBottom = frameTop + int(std::trunc(100 * PrintoutScale(c.ppi))) + 2 * m;
        EXPECT_TRUE(s.HasHorizontalLine(1, c.x, c.x + w, frameTop));
        EXPECT_TRUE(s.HasHorizontalLine(1, c.x, c.x + w, frameBottom));
        // The next printout in the column starts one margin below this frame.
        EXPECT_EQ(st.Y, frameBottom + m);
        const auto images = s.Of("Image");
        ASSERT_EQ(images.size(), 1u);
        // The picture is drawn one margin inside the frame on every side.
        EXPECT_EQ(images[0].Rect, QRect(c.x + m, frameTop + m, w - 2 * m, frameBottom - frameTop - 2 * m));
    }
}

TEST(PrintoutLayout, PrintoutsStackInColumnsThenPages)
{
    // 1000-row printouts: slot height 2952 + 150 + 188 = 3290; two fit a
    // column of 7016, three columns a page, then a new page at (S, M).
    TRecordingSurface s;
    TPrintoutLayoutState st;
    for (int i = 0; i < 7; ++i)
        PrintPrintoutBitmap(s, QString("Wydruk %1").arg(i + 1), st, PdfScale, Printout(1000), false);
    // Columns start 1570 apart (slot 1321 plus spacing 249). A column's second printout starts at
    // 94 + 3290 + 94 = 3478; a third would start at 6862 and run far past 7016, so the next column
    // is used instead.
    struct TPlace {
        int page, x, y;
    } expected[] = {{1, 249, 94},   {1, 249, 3478},  {1, 1819, 94}, {1, 1819, 3478},
                    {1, 3389, 94}, {1, 3389, 3478}, {2, 249, 94}};
    const auto texts = s.Of("Text");
    ASSERT_EQ(texts.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(texts[i].Text, QString("Wydruk %1").arg(i + 1));
        EXPECT_EQ(texts[i].Page, expected[i].page);
        EXPECT_EQ(texts[i].Rect.topLeft(), QPoint(expected[i].x, expected[i].y));
        // 3140 is the 2952 picture units plus two margins, so the bottom line lies at title + 150
        // + 3140.
        EXPECT_TRUE(s.HasHorizontalLine(expected[i].page, expected[i].x, expected[i].x + 1321, expected[i].y + 150));
        EXPECT_TRUE(
            s.HasHorizontalLine(expected[i].page, expected[i].x, expected[i].x + 1321, expected[i].y + 150 + 3140));
    }
    EXPECT_EQ(s.Pages, 2);
    EXPECT_EQ(st.X, 249);
    // After the seventh printout, on page 2, Y stands one margin below its frame and X is back in
    // the first column.
    EXPECT_EQ(st.Y, 94 + 150 + 3140 + 94);
}

TEST(PrintoutLayout, SlotThatFillsAFreshColumnDoesNotSkipOne)
{
    // Slot height Trunc(2231 x 2.9528) = 6587, + 338 = 6925: more than
    // 7016 - 94 below Y = M, but no taller than the column. A fresh column
    // would not do better, so it is not skipped: the printout is split in
    // this one (2229 rows, the 2 left in the next column), inside the page.
    TRecordingSurface s;
    TPrintoutLayoutState st;
    PrintPrintoutBitmap(s, "A", st, PdfScale, Printout(2231), false);
    PrintPrintoutBitmap(s, "B", st, PdfScale, Printout(2231), false);
    const auto texts = s.Of("Text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].Rect.topLeft(), QPoint(249, 94));
    EXPECT_EQ(texts[1].Rect.topLeft(), QPoint(3389, 94));
    const auto images = s.Of("Image");
    ASSERT_EQ(images.size(), 4u);
    // Printout A fits 2229 rows in the first column and puts its last 2 rows in the second. B
    // starts in the third, and its remainder needs the second page.
    EXPECT_EQ(images[0].Bitmap.Height(), 2229);
    EXPECT_EQ(images[0].Rect.left(), 249 + 94);
    EXPECT_EQ(images[1].Bitmap.Height(), 2);
    EXPECT_EQ(images[1].Rect.left(), 1819 + 94);
    for (const auto& op : s.Ops)
        EXPECT_LE(std::max(op.Rect.top(), op.Rect.bottom()), 7016) << op.What.toStdString();
    EXPECT_EQ(s.Pages, 2);
}

TEST(PrintoutLayout, NothingIsDrawnPastThePage)
{
    // A column holds a slot of up to 7016 - 94 = 6922 units below Y = M:
    // Trunc(2230 x 2.9528) + 338 = 6922 fits; from 2231 rows to 2261 rows
    // the slot is no taller than the page but does not fit below the top
    // margin, and from 2262 rows it is taller than the page. Every one is
    // placed inside the page, in the column it starts in when that is
    // empty, or in the next one.
    const struct {
        int Rows;
        bool AfterAnother;     // a short printout first fills part of the first column
        int Pieces;
        QPoint Title;
    } cases[] = {
        {2230, false, 1, {249, 94}},  {2231, false, 2, {249, 94}},  {2245, false, 2, {249, 94}},
        {2261, false, 2, {249, 94}},  {2262, false, 2, {249, 94}},  {2231, true, 2, {1819, 94}},
        {2261, true, 2, {1819, 94}},  {2230, true, 1, {1819, 94}},  {7000, false, 4, {249, 94}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Rows << " rows" << (c.AfterAnother ? " after another" : ""));
        TRecordingSurface s;
        TPrintoutLayoutState st;
        int shortImages = 0;
        // The short printout leaves the first column partly used, so the tall one must begin in
        // the second column.
        if (c.AfterAnother) {
            PrintPrintoutBitmap(s, "Short", st, PdfScale, Printout(100), false);
            shortImages = 1;
        }
        PrintPrintoutBitmap(s, "Tall", st, PdfScale, Printout(c.Rows), false);
        const auto texts = s.Of("Text");
        ASSERT_EQ(texts.size(), size_t(1 + shortImages));
        EXPECT_EQ(texts.back().Rect.topLeft(), c.Title);
        const auto images = s.Of("Image");
        ASSERT_EQ(images.size(), size_t(c.Pieces + shortImages));
        int rows = 0;
        for (size_t i = shortImages; i < images.size(); ++i)
            rows += images[i].Bitmap.Height();
        // However it is split, the pieces together hold every row exactly once.
        EXPECT_EQ(rows, c.Rows);
        for (const auto& op : s.Ops) {
            EXPECT_GE(std::min(op.Rect.top(), op.Rect.bottom()), 0) << op.What.toStdString();
            EXPECT_LE(std::max(op.Rect.top(), op.Rect.bottom()), 7016) << op.What.toStdString();
            EXPECT_LE(std::max(op.Rect.left(), op.Rect.right()), 4961) << op.What.toStdString();
        }
        // The last piece ends with the bottom line of its frame.
        const auto& last = images.back();
        // Rect.bottom() is the last image row, so the frame's bottom line lies one unit below it
        // plus a margin; the frame starts a margin left of the image and is 1321 wide.
        EXPECT_TRUE(s.HasHorizontalLine(last.Page, last.Rect.left() - 94, last.Rect.left() - 94 + 1321,
                                        last.Rect.bottom() + 1 + 94));
    }
}

TEST(PrintoutLayout, TallPrintoutIsSplitAtBlankGaps)
{
    // 6000 rows with gaps at 2100..2139 and 4119..4168. First piece: available
    // 7016 - 3 x 94 - 150 = 6584 -> 2229 rows, cut in the middle of the
    // first gap at 2119; the rest (continued, no title) gets 6734 -> 2280
    // rows, cut at 2024 (absolute 4143); the last 1857 rows fit whole.
    const TMonoBitmap bitmap = Printout(6000, {{2100, 2140}, {4119, 4169}});
    TRecordingSurface s;
    TPrintoutLayoutState st;
    PrintPrintoutBitmap(s, "Długi wydruk", st, PdfScale, bitmap, false);

    const auto texts = s.Of("Text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Text, "Długi wydruk");
    EXPECT_EQ(texts[0].Rect.topLeft(), QPoint(249, 94));

    const auto images = s.Of("Image");
    ASSERT_EQ(images.size(), 3u);
    struct TPiece {
        int rows, x, frameTop, drawnHeight;
        bool top, bottom;
    } pieces[] = {
        {2119, 249, 244, 6256, true, false},
        {2024, 1819, 94, 5976, false, false},
        {1857, 3389, 94, 5483, false, true},
    };
    int row = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TPiece& p = pieces[i];
        EXPECT_EQ(images[i].Bitmap.Height(), p.rows);
        EXPECT_EQ(images[i].Bitmap, bitmap.Copy(QRect(0, row, 384, p.rows)));
        row += p.rows;
        // 1133 is 1321 − 2 × 94, and each drawn height is Trunc(rows × 2.9528): 2119 rows give
        // 6256, 2024 give 5976, 1857 give 5483.
        EXPECT_EQ(images[i].Rect, QRect(p.x + 94, p.frameTop + 94, 1133, p.drawnHeight));
        const int frameBottom = p.frameTop + p.drawnHeight + 188;
        EXPECT_LE(frameBottom, 7016);
        // Only the first piece has a top line, and only the last has a bottom line.
        EXPECT_EQ(s.HasHorizontalLine(1, p.x, p.x + 1321, p.frameTop), p.top);
        EXPECT_EQ(s.HasHorizontalLine(1, p.x, p.x + 1321, frameBottom), p.bottom);
    }
    EXPECT_EQ(row, 6000);
    // Each of the three pieces has two sides, plus one top line and one bottom line in all.
    EXPECT_EQ(s.Of("Line").size(), 2u + 2u + 2u + 2u);
    // The next printout would start one margin below the last piece's frame in the third column.
    EXPECT_EQ(st.Y, 94 + 5483 + 188 + 94);
}

TEST(PrintoutLayout, SplitAfterOtherPrintoutsStartsANewColumn)
{
    TRecordingSurface s;
    TPrintoutLayoutState st;
    // The short printout takes the top of column 1, so the long one starts in column 2 rather than
    // being split below it.
    PrintPrintoutBitmap(s, "Krótki", st, PdfScale, Printout(100), false);
    PrintPrintoutBitmap(s, "Długi", st, PdfScale, Printout(9000, {{1000, 1040}, {3000, 3040}, {5000, 5040}, {7000, 7040}}),
                        false);
    const auto texts = s.Of("Text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].Rect.topLeft(), QPoint(1819, 94));
    int rows = 0;
    const auto images = s.Of("Image");
    for (size_t i = 1; i < images.size(); ++i)
        rows += images[i].Bitmap.Height();
    EXPECT_EQ(rows, 9000);
    // Pieces end in the middle of the gaps: 1019, 3019, 5019, 7019.
    ASSERT_EQ(images.size(), 6u);
    // The titled first piece ends 19 rows into the first gap (1000 + 19); each later piece ends
    // 2000 rows further on.
    EXPECT_EQ(images[1].Bitmap.Height(), 1019);
    EXPECT_EQ(images[2].Bitmap.Height(), 2000);
    // Page 1 holds the short printout and the first two pieces, so the last three pieces fall on
    // page 2.
    EXPECT_EQ(images[5].Page, 2);
}

TEST(PrintoutLayout, SplitWithoutBlankRowsStillMovesOn)
{
    TRecordingSurface s;
    TPrintoutLayoutState st;
    // With no blank row at all, each piece is cut at the most rows that fit (2229 for the titled
    // piece, 2280 for continued ones), so the layout still moves on.
    const TMonoBitmap bitmap = Printout(10000);
    PrintPrintoutBitmap(s, "T", st, PdfScale, bitmap, false);
    const auto images = s.Of("Image");
    int rows = 0;
    for (const auto& im : images)
        rows += im.Bitmap.Height();
    EXPECT_EQ(rows, 10000);
    EXPECT_EQ(images.size(), 5u); // 2229 + 2280 x 3 + 931
}

TEST(PrintoutLayout, PagesThatCannotHoldThePrintoutAreErrors)
{
    {
        SCOPED_TRACE("wider than the page");
        TRecordingSurface s;
        TPrintoutLayoutState st;
        // 2000 pixels scale to 5905 units, plus 188 of margins: wider than the 4961-unit page.
        EXPECT_THROW(PrintPrintoutBitmap(s, "T", st, PdfScale, Printout(10, {}, 2000), false), EPrintoutLayoutError);
    }
    {
        SCOPED_TRACE("too low for one row");
        TRecordingSurface s;
        s.Height = 400;
        TPrintoutLayoutState st;
        // A 400-unit page cannot hold the margins and the title (3 × 94 + 150 = 432) even before
        // any row. The error comes without new pages being started.
        EXPECT_THROW(PrintPrintoutBitmap(s, "T", st, PdfScale, Printout(500), false), EPrintoutLayoutError);
        EXPECT_EQ(s.Pages, 1);
    }
    {
        SCOPED_TRACE("title taller than the page");
        TRecordingSurface s;
        s.Size = 800;
        TPrintoutLayoutState st;
        // At point size 800 the title line is 8000 units high, more than the whole page.
        EXPECT_THROW(PrintPrintoutBitmap(s, "T", st, PdfScale, Printout(500), false), EPrintoutLayoutError);
    }
    {
        SCOPED_TRACE("no resolution");
        TRecordingSurface s;
        s.Ppi = 0;
        TPrintoutLayoutState st;
        // A surface that reports 0 pixels per inch is refused, even with the scale given.
        EXPECT_THROW(PrintPrintoutBitmap(s, "T", st, PdfScale, Printout(50), false), EPrintoutLayoutError);
    }
}

// 24 000 rows with a blank gap every 2 000 rows: the first piece (titled)
// takes 2 019 rows, the next ten 2 000 rows each, the last 1 981; three
// pieces a page, four pages.
TMonoBitmap FourPagePrintout()
{
    std::vector<std::pair<int, int>> gaps;
    for (int k = 1; k <= 11; ++k)
        gaps.push_back({2000 * k, 2000 * k + 40});
    return Printout(24000, gaps);
}
// 2019 + 10 × 2000 + 1981 = 24000. Each piece fits its column (2229 rows titled, 2280 continued)
// and ends 19 rows into a gap.
const std::vector<int> FourPagePieces{2019, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000, 1981};

// Notes, with every piece drawn, where the shown progress window stands.
class TProgressNotingSurface : public TRecordingSurface {
public:
    std::vector<int64_t> Positions;
    void StretchDraw(const QRect& target, const TMonoBitmap& bitmap) override
    {
        TRecordingSurface::StretchDraw(target, bitmap);
        // -1 marks a draw made while no progress window was shown.
        Positions.push_back(ProgressInfoForm() ? ProgressInfoForm()->Position() : -1);
    }
};

TEST(PrintoutLayout, ProgressFollowsThePagesOfALongPrintout)
{
    const TMonoBitmap bitmap = FourPagePrintout();
    {
        SCOPED_TRACE("followed: the rows placed before each page, then all of them");
        TRecordingServicesScope services;
        ShowProgressInfoGeneratingPDF();
        TProgressNotingSurface s;
        TPrintoutLayoutState st;
        // With TPrintoutProgress::Pages the range becomes the printout's rows and the position
        // moves only when a page starts. Every piece of a page therefore sees the rows placed
        // before that page.
        PrintPrintoutBitmap(s, "Raport", st, PdfScale, bitmap, false, TPrintoutProgress::Pages);
        const auto images = s.Of("Image");
        ASSERT_EQ(images.size(), FourPagePieces.size());
        int row = 0;
        int64_t beforePage = 0;
        for (size_t i = 0; i < images.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(images[i].Page, int(i / 3) + 1);
            // beforePage is taken at each page's first piece (pieces 0, 3, 6 and 9) and must hold
            // for the other two pieces of that page.
            if (i % 3 == 0)
                beforePage = row;
            EXPECT_EQ(images[i].Bitmap, bitmap.Copy(QRect(0, row, 384, FourPagePieces[i])));
            EXPECT_EQ(s.Positions[i], beforePage);
            row += FourPagePieces[i];
        }
        EXPECT_EQ(row, 24000);
        EXPECT_EQ(s.Pages, 4);
        EXPECT_EQ(ProgressInfoForm()->Max(), 24000);
        EXPECT_EQ(ProgressInfoForm()->Position(), 24000);
        // Drawn at 0, then at the start of pages 2, 3 and 4, then full.
        EXPECT_EQ(services.Progress->EventPumps, 5);
        EXPECT_EQ(services.Progress->BarWidth, 529);
        // Hiding the window lets the next scope start without one.
        HideProgressInfo();
    }
    {
        SCOPED_TRACE("not followed: another loop's bar is left alone");
        TRecordingServicesScope services;
        ShowProgressInfoPrinting();
        // The bar belongs to an outer loop: range 10, position 3.
        ProgressInfoRange(10);
        ProgressInfoStep(3);
        TProgressNotingSurface s;
        TPrintoutLayoutState st;
        PrintPrintoutBitmap(s, "Raport", st, PdfScale, bitmap, false);
        EXPECT_EQ(s.Pages, 4);
        EXPECT_EQ(ProgressInfoForm()->Max(), 10);
        EXPECT_EQ(ProgressInfoForm()->Position(), 3);
        // Without the Pages mode every draw sees the outer loop's position unchanged.
        EXPECT_EQ(s.Positions, std::vector<int64_t>(FourPagePieces.size(), 3));
        HideProgressInfo();
    }
}

TEST(PrintoutLayout, EscStopsALongPrintoutAtTheNextPage)
{
    const TMonoBitmap bitmap = FourPagePrintout();
    for (const bool confirmed : {true, false}) {
        SCOPED_TRACE(confirmed ? "cancel confirmed" : "cancel declined");
        TRecordingServicesScope services;
        ShowProgressInfoGeneratingPDF();
        // Esc pressed while the first page is laid out: the layout meets it
        // when the second page starts.
        services.Progress->CancelRequests = {true};
        services.Dialogs->ConfirmAnswers = {confirmed};
        TRecordingSurface s;
        TPrintoutLayoutState st;
        if (confirmed) {
            // A confirmed cancel ends the layout with EOperationCancelledByUser after the second
            // page is begun but before any of its pieces is drawn.
            EXPECT_THROW(PrintPrintoutBitmap(s, "Raport", st, PdfScale, bitmap, false, TPrintoutProgress::Pages),
                         EOperationCancelledByUser);
            EXPECT_EQ(s.Pages, 2);
            EXPECT_EQ(s.Of("Image").size(), 3u);
        } else {
            // A declined cancel lets the layout finish all four pages.
            PrintPrintoutBitmap(s, "Raport", st, PdfScale, bitmap, false, TPrintoutProgress::Pages);
            EXPECT_EQ(s.Pages, 4);
            EXPECT_EQ(s.Of("Image").size(), FourPagePieces.size());
        }
        // Either way the user is asked exactly once.
        EXPECT_EQ(services.Dialogs->Texts("Confirm"), QStringList({"Czy rzeczywiście przerwać realizowaną operację?"}));
        HideProgressInfo();
    }
}

// ---- Files ---------------------------------------------------------------------

// Fonts need the GUI application object.
class PrintoutFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(Tmp.isValid());
        // The old value is kept, with null meaning it was unset, so TearDown can restore the
        // environment for later tests.
        FOldConfig = qgetenv("XDG_CONFIG_HOME");
        // Settings files then go under the temporary directory, which
        // SaveDialogChoosesTypeAndRemembersIt checks.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Tmp.path() + "/config"));
    }
    void TearDown() override
    {
        if (FOldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", FOldConfig);
    }
    QString Path(const QString& name) const { return Tmp.path() + "/" + name; }
    static QByteArray ReadAll(const QString& fileName)
    {
        QFile f(fileName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir Tmp;
    TRecordingServicesScope Services;

private:
    QByteArray FOldConfig;
};

// Runs a poppler tool with an argument list; false when it is not installed.
bool RunTool(const QString& program, const QStringList& arguments, QString& output)
{
    // A missing program returns false so callers can skip. Once the program is found, a timeout,
    // crash or non-zero exit is reported as a failure, but true is still returned.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    QProcess p;
    // stderr is merged into the output, so a failure message shows the tool's own complaint.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(path, arguments);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    output = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << output.toStdString();
    return true;
}

bool PopplerPresent()
{
    // All three tools are needed by PdfIsA4WithTitlesAndLosslessPieces.
    for (const char* tool : {"pdfinfo", "pdftotext", "pdfimages"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return false;
    return true;
}

TEST_F(PrintoutFiles, PdfIsA4WithTitlesAndLosslessPieces)
{
    if (!PopplerPresent())
        GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext, pdfimages) are not installed; the PDF is not checked";
    // 12000 rows with a blank gap every 1500 rows: the pieces end in the
    // middle of the gaps (rows 1519, 3019, ... 10519), eight pieces of
    // three columns a page: three pages.
    std::vector<std::pair<int, int>> gaps;
    for (int k = 1; k <= 7; ++k)
        gaps.push_back({1500 * k, 1500 * k + 40});
    const TMonoBitmap bitmap = Printout(12000, gaps);
    // boundaries[i] is the first row of piece i: 0, then 19 rows into each gap, then the end at
    // 12000.
    std::vector<int> boundaries{0};
    for (int k = 1; k <= 7; ++k)
        boundaries.push_back(1500 * k + 19);
    boundaries.push_back(12000);

    const QString pdf = Path("printout.pdf");
    SaveBitmapAsPdf("Paragon fiskalny 1234", bitmap, pdf);
    // After saving, neither a PDF document in progress nor a progress window is left.
    EXPECT_EQ(PdfDocumentInProgress(), nullptr);
    EXPECT_EQ(ProgressInfoForm(), nullptr);
    ASSERT_FALSE(Services.Progress->MainTexts.isEmpty());
    EXPECT_EQ(Services.Progress->MainTexts.first(), "Generowanie dokumentu w formacie PDF...");

    QString out;
    ASSERT_TRUE(RunTool("pdfinfo", {pdf}, out));
    // A4 is 595 × 841.9 points, so the height may be printed as 841 or 842.
    EXPECT_TRUE(out.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("Pages:\\s+3\\n"))) << out.toStdString();

    ASSERT_TRUE(RunTool("pdftotext", {pdf, Path("printout.txt")}, out));
    const QString text = QString::fromUtf8(ReadAll(Path("printout.txt")));
    // Only the first piece carries the title; continued pieces have none.
    EXPECT_EQ(text.count("Paragon fiskalny 1234"), 1) << text.toStdString();

    ASSERT_TRUE(RunTool("pdfimages", {"-list", pdf}, out));
    const QStringList rows = out.split('\n', Qt::SkipEmptyParts);
    // pdfimages -list prints two header lines, then one line per image.
    ASSERT_EQ(rows.size(), 2 + 8) << out.toStdString(); // two header lines
    const int expectedPages[] = {1, 1, 1, 2, 2, 2, 3, 3};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const QStringList f = rows[2 + i].split(' ', Qt::SkipEmptyParts);
        ASSERT_GE(f.size(), 10);
        // page num type width height color comp bpc enc ...
        EXPECT_EQ(f[0].toInt(), expectedPages[i]);
        EXPECT_EQ(f[3].toInt(), 384);
        EXPECT_EQ(f[4].toInt(), boundaries[i + 1] - boundaries[i]);
        // A lossy encoding would change pixels, so JPEG and JPEG 2000 are refused.
        EXPECT_NE(f[8], "jpeg");
        EXPECT_NE(f[8], "jpx");
        // 0.125 mm per printout pixel: 203 pixels per inch on paper.
        EXPECT_EQ(f[12], "203");
        EXPECT_EQ(f[13], "203");
    }

    ASSERT_TRUE(RunTool("pdfimages", {"-png", pdf, Path("piece")}, out));
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // pdfimages numbers its files with three digits from 000, in page order.
        const QImage image(Path(QString("piece-%1.png").arg(i, 3, 10, QChar('0'))));
        ASSERT_FALSE(image.isNull());
        const TMonoBitmap expected = bitmap.Copy(QRect(0, boundaries[i], 384, boundaries[i + 1] - boundaries[i]));
        // Every pixel is pure black or pure white.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int gray = qGray(image.pixel(x, y));
                ASSERT_TRUE(gray == 0 || gray == 255) << x << "," << y;
            }
        EXPECT_EQ(TMonoBitmap::FromImage(image), expected);
    }
}

// A page rendered by pdftoppm -mono: a binary PBM (P4), a set bit black.
struct TRenderedPage {
    int Width = 0, Height = 0;
    QByteArray Bits;
    // PBM rows are padded to whole bytes, with the leftmost pixel in the high bit. There is no
    // bounds check, so x and y must lie on the page.
    bool Black(int x, int y) const
    {
        const int stride = (Width + 7) / 8;
        return (uint8_t(Bits[y * stride + x / 8]) >> (7 - x % 8)) & 1;
    }
    int BlackIn(const QRect& r) const
    {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += Black(x, y);
        return n;
    }
};

bool ReadPbm(const QString& fileName, TRenderedPage& page)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> header;
    // A P4 header has three tokens (magic, width, height) and no maximum value. Lines starting
    // with '#' are skipped, and a header cut short fails the read.
    while (header.size() < 3) {
        const QByteArray line = f.readLine().trimmed();
        if (line.isEmpty() && f.atEnd())
            return false;
        if (!line.startsWith('#'))
            header += line.split(' ');
    }
    if (header[0] != "P4")
        return false;
    page.Width = header[1].toInt();
    page.Height = header[2].toInt();
    page.Bits = f.readAll();
    // The data must hold exactly one padded row for each line of the page; otherwise the read
    // counts as failed.
    return page.Bits.size() == qsizetype((page.Width + 7) / 8) * page.Height;
}

// Rows of the rendered page that hold a frame's horizontal line across the
// column slot starting at x (1321 units wide).
std::vector<int> FrameLineRows(const TRenderedPage& page, int x)
{
    std::vector<int> rows;
    for (int y = 0; y < page.Height; ++y)
        if (page.BlackIn(QRect(x, y, 1321, 1)) >= 1300)
            rows.push_back(y);
    return rows;
}

// The images of a PDF as pdfimages -list gives them: page, width, height.
std::vector<std::array<int, 3>> PdfImages(const QString& pdf)
{
    QString out;
    std::vector<std::array<int, 3>> images;
    if (!RunTool("pdfimages", {"-list", pdf}, out))
        return images;
    const QStringList rows = out.split('\n', Qt::SkipEmptyParts);
    // Fields 0, 3 and 4 are page, width and height; shorter lines are skipped.
    for (qsizetype i = 2; i < rows.size(); ++i) { // two header lines
        const QStringList f = rows[i].split(' ', Qt::SkipEmptyParts);
        if (f.size() >= 5)
            images.push_back({f[0].toInt(), f[3].toInt(), f[4].toInt()});
    }
    return images;
}

bool PdftoppmPresent() { return PopplerPresent() && !QStandardPaths::findExecutable("pdftoppm").isEmpty(); }

// Page 1 of the PDF rendered by poppler at 600 pixels per inch.
void RenderFirstPage(const QString& pdf, const QString& prefix, TRenderedPage& page)
{
    QString out;
    // Only page 1 is rendered; pdftoppm appends the page number, giving prefix-1.pbm.
    ASSERT_TRUE(RunTool("pdftoppm", {"-r", "600", "-mono", "-f", "1", "-l", "1", pdf, prefix}, out));
    ASSERT_TRUE(ReadPbm(prefix + "-1.pbm", page));
}

TEST_F(PrintoutFiles, PdfPageIsA4In600thsOfAnInch)
{
    if (!PdftoppmPresent())
        GTEST_SKIP() << "poppler-utils are not installed; the PDF page is not checked";
    // 6600 rows without blank rows: three pieces in the three columns of one
    // page, the columns' slots 1321 wide at x = S, 2S + 1321 and 3S + 2642
    // with S = (4961 - 3 x 1321) div 4 = 249.
    const QString pdf = Path("columns.pdf");
    SaveBitmapAsPdf("Paragon fiskalny 1234", Printout(6600), pdf);
    QString out;
    ASSERT_TRUE(RunTool("pdfinfo", {pdf}, out));
    // 4961 × 72 / 600 = 595.32 and 7016 × 72 / 600 = 841.92, so at 600 ppi one page unit is one
    // rendered pixel.
    EXPECT_TRUE(out.contains(QRegularExpression("Page size:\\s+595\\.32 x 841\\.92 pts"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("Pages:\\s+1\\n"))) << out.toStdString();
    TRenderedPage page;
    RenderFirstPage(pdf, Path("columns"), page);
    EXPECT_EQ(page.Width, 4961);
    EXPECT_EQ(page.Height, 7016);

    const auto images = PdfImages(pdf);
    ASSERT_EQ(images.size(), 3u);
    int rows = 0;
    for (const auto& im : images) {
        EXPECT_EQ(im[0], 1);
        EXPECT_EQ(im[1], 384);
        rows += im[2];
    }
    EXPECT_EQ(rows, 6600);
    for (int x : {249, 1819, 3389}) {
        SCOPED_TRACE(x);
        // The left side of the frame: a line 2 units wide at x, the
        // columns beside it white.
        const QRect side(x - 1, 1000, 2, 5000);
        // The 2-unit side line covers columns x − 1 and x on every row of the band, and three
        // columns away on either side stays white.
        EXPECT_EQ(page.BlackIn(side), 2 * 5000);
        EXPECT_EQ(page.BlackIn(side.translated(-3, 0)), 0);
        EXPECT_EQ(page.BlackIn(side.translated(3, 0)), 0);
    }
    // Only the last piece has its bottom line, inside the page.
    EXPECT_TRUE(FrameLineRows(page, 249).size() <= 2u);
    // The first column may show its top line only, and the middle piece has neither a top nor a
    // bottom line.
    EXPECT_TRUE(FrameLineRows(page, 1819).empty());
    EXPECT_FALSE(FrameLineRows(page, 3389).empty());
}

TEST_F(PrintoutFiles, PdfPrintoutThatFitsNoColumnBelowItsTitleIsSplitInsideThePage)
{
    if (!PdftoppmPresent())
        GTEST_SKIP() << "poppler-utils are not installed; the PDF page is not checked";
    // The title line's height depends on the fonts at hand: it is measured
    // from where a short printout's frame begins (its top line).
    const QString title = "Paragon fiskalny 1234";
    SaveBitmapAsPdf(title, Printout(100), Path("short.pdf"));
    TRenderedPage shortPage;
    RenderFirstPage(Path("short.pdf"), Path("short"), shortPage);
    const std::vector<int> lines = FrameLineRows(shortPage, 249);
    ASSERT_EQ(lines.size(), 4u); // top and bottom line, 2 units each
    // The 2-unit top line covers rows frameTop − 1 and frameTop, so lines[1] is the frame's top,
    // and subtracting the top margin leaves the title block.
    const int titleBlock = lines[1] - 94;
    // A printout whose slot is no taller than the page but does not fit
    // below the top margin: M + H > 7016 >= H, H = drawn + title + 2M.
    const int drawn = 7016 - titleBlock - 2 * 94 - 94 / 2;
    // drawn lies half a margin below the most that fits under the top margin, so the slot is
    // taller than the room below M but no taller than the page; the rows are that height divided
    // by the scale, truncated.
    const int rows = int(drawn / PdfScale);
    ASSERT_LE(int(std::trunc(rows * PdfScale)) + titleBlock + 2 * 94, 7016);
    ASSERT_GT(int(std::trunc(rows * PdfScale)) + titleBlock + 3 * 94, 7016);

    const QString pdf = Path("tall.pdf");
    SaveBitmapAsPdf(title, Printout(rows), pdf);
    const auto images = PdfImages(pdf);
    // Such a printout is split in two, with both pieces on page 1.
    ASSERT_EQ(images.size(), 2u) << rows << " rows";
    EXPECT_EQ(images[0][0], 1);
    EXPECT_EQ(images[1][0], 1);
    EXPECT_EQ(images[0][2] + images[1][2], rows);
    TRenderedPage page;
    RenderFirstPage(pdf, Path("tall"), page);
    // The first piece in the first column with its title and top line only;
    // the rest in the second column, closed by its bottom line on the page.
    EXPECT_EQ(FrameLineRows(page, 249), (std::vector<int>{lines[0], lines[1]}));
    // The first column shows exactly the short printout's two top-line rows and no bottom line;
    // the second column has only the remainder's bottom line.
    const std::vector<int> second = FrameLineRows(page, 1819);
    ASSERT_EQ(second.size(), 2u);
    // That bottom line ends above the page's lower edge.
    EXPECT_LT(second[1], 7016);
}

TEST_F(PrintoutFiles, PdfPagesHoldThePictureRowsPixelForPixel)
{
    if (!PdftoppmPresent())
        GTEST_SKIP() << "poppler-utils are not installed; the PDF pages are not checked";
    // Four pages of three pieces; each page rendered by poppler at 1200
    // pixels per inch (two per page unit: poppler scales a picture up by
    // 4 and more without smoothing), each piece's picture rows read back at
    // the centres of their scaled pixels in its frame: column slots at
    // x = 249, 1819 and 3389, the picture a margin (94) inside the frame,
    // 1133 units wide and Trunc(rows x 2.9528) high; a continued piece's
    // frame starts at the top margin, the first one's below its title (at
    // its top line).
    const TMonoBitmap bitmap = FourPagePrintout();
    const QString pdf = Path("long.pdf");
    SaveBitmapAsPdf("Raport okresowy", bitmap, pdf);
    QString out;
    ASSERT_TRUE(RunTool("pdfinfo", {pdf}, out));
    EXPECT_TRUE(out.contains(QRegularExpression("Pages:\\s+4\\n"))) << out.toStdString();
    // All pages are rendered, as long-1.pbm to long-4.pbm.
    ASSERT_TRUE(RunTool("pdftoppm", {"-r", "1200", "-mono", pdf, Path("long")}, out));

    int row = 0;
    for (int pageNo = 1; pageNo <= 4; ++pageNo) {
        SCOPED_TRACE(pageNo);
        TRenderedPage page;
        ASSERT_TRUE(ReadPbm(Path(QString("long-%1.pbm").arg(pageNo)), page));
        // At 1200 ppi each 600 ppi unit is 2 rendered pixels.
        ASSERT_EQ(page.Width, 2 * 4961);
        ASSERT_EQ(page.Height, 2 * 7016);
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE(column);
            const int piece = (pageNo - 1) * 3 + column;
            const int rows = FourPagePieces[piece];
            // Column slots start 1570 apart: 1321 plus the spacing of 249.
            const int x = 249 + column * 1570;
            int frameTop = 94;
            if (piece == 0) {
                // The top line, 2 units thick around the frame's top.
                std::vector<int> lines;
                for (int y = 0; y < 2 * 1000; ++y)
                    if (page.BlackIn(QRect(2 * x, y, 2 * 1321, 1)) >= 2 * 1300)
                        lines.push_back(y);
                ASSERT_EQ(lines.size(), 4u);
                // At 1200 ppi the 2-unit line spans rows 2 × frameTop − 2 to 2 × frameTop + 1, so
                // (last − 1) / 2 gives frameTop.
                frameTop = (lines.back() - 1) / 2;
            }
            const QRect target(x + 94, frameTop + 94, 1133, int(std::trunc(rows * PdfScale)));
            int differing = 0;
            for (int y = 0; y < rows; ++y)
                for (int px = 0; px < 384; ++px) {
                    // The sample point is the centre of printout pixel px in page units, doubled
                    // to a rendered pixel.
                    const int tx = int(2 * (target.left() + (px + 0.5) * target.width() / 384));
                    const int ty = int(2 * (target.top() + (y + 0.5) * target.height() / rows));
                    differing += page.Black(tx, ty) != bitmap.Pixel(px, row + y);
                }
            // No sampled centre may differ from its printout pixel. The strip checked next lies 40
            // to 10 units left of the frame, over most of the page height.
            EXPECT_EQ(differing, 0);
            // Nothing of the picture outside its frame: the blank units
            // left of the frame stay white.
            EXPECT_EQ(page.BlackIn(QRect(2 * (x - 40), 2 * 94, 2 * 30, 2 * 6800)), 0);
            row += rows;
        }
    }
    EXPECT_EQ(row, 24000);
}

TEST_F(PrintoutFiles, PdfProgressMovesPageByPage)
{
    SaveBitmapAsPdf("Raport okresowy", FourPagePrintout(), Path("long.pdf"));
    EXPECT_EQ(Services.Progress->MainTexts, QStringList({"Generowanie dokumentu w formacie PDF..."}));
    EXPECT_EQ(Services.Progress->ImageIndex, 10);
    // Drawn at 0, at the start of pages 2, 3 and 4, then full.
    EXPECT_EQ(Services.Progress->EventPumps, 5);
    EXPECT_EQ(Services.Progress->BarWidth, 529);
    // The progress window is destroyed once the save ends.
    EXPECT_TRUE(Services.Progress->Destroyed);
    EXPECT_EQ(ProgressInfoForm(), nullptr);
}

TEST_F(PrintoutFiles, EscWhileWritingAPdfLeavesNoPartOfIt)
{
    const TMonoBitmap bitmap = FourPagePrintout();
    const struct {
        const char* Name;
        bool Existing;  // a file of that name is there before
        bool Confirmed; // the question is answered Yes
    } cases[] = {
        {"new file, cancelled", false, true},
        {"existing file, cancelled", true, true},
        {"cancel declined", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString pdf = folder.filePath("raport.pdf");
        if (c.Existing) {
            QFile f(pdf);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        // The first cancel check passes and the second finds Esc pressed.
        Services.Progress->CancelRequests = {false, true};
        Services.Dialogs->ConfirmAnswers = {c.Confirmed};
        Services.Dialogs->Calls.clear();
        if (c.Confirmed) {
            try {
                SavePrintout(bitmap, nullptr, pdf, "Raport okresowy");
                ADD_FAILURE() << "not cancelled";
            } catch (const EOperationCancelledByUser& e) {
                EXPECT_EQ(e.Message(), "Operacja została przerwana przez użytkownika.");
            }
            // Hidden entries are listed too, so no temporary or partial file may stay in the
            // folder.
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      c.Existing ? QStringList({"raport.pdf"}) : QStringList());
            // An existing file keeps its old bytes, and a new name leaves no file at all.
            EXPECT_EQ(ReadAll(pdf), c.Existing ? QByteArray("old") : QByteArray());
        } else {
            SavePrintout(bitmap, nullptr, pdf, "Raport okresowy");
            EXPECT_TRUE(ReadAll(pdf).startsWith("%PDF"));
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList({"raport.pdf"}));
        }
        EXPECT_EQ(Services.Dialogs->Texts("Confirm"), QStringList({"Czy rzeczywiście przerwać realizowaną operację?"}));
        EXPECT_EQ(PdfDocumentInProgress(), nullptr);
        EXPECT_EQ(ProgressInfoForm(), nullptr);
        // The saved-file settings are the dialog's; a name given is not
        // remembered, whatever happens.
        EXPECT_FALSE(QFile::exists(GetSavePrintoutSettingsFileName()));
    }
}

TEST_F(PrintoutFiles, PdfThatCannotBeWrittenIsAnErrorAndKeepsTheOldFile)
{
    // The folder does not exist, so the PDF cannot be created.
    EXPECT_THROW(SaveBitmapAsPdf("T", Printout(100), Path("missing/printout.pdf")), EPdfDocumentNotCreated);
    EXPECT_EQ(PdfDocumentInProgress(), nullptr);
    EXPECT_EQ(ProgressInfoForm(), nullptr);
    try {
        SaveBitmapAsPdf("T", Printout(100), Path("missing/printout.pdf"));
    } catch (const EPdfDocumentNotCreated& e) {
        // The file and the system's reason are named.
        EXPECT_EQ(e.Message(),
                  Format(rstrPrintoutFileNotWritten, Path("missing/printout.pdf"), SystemErrorReason(ENOENT)));
    }

    // A layout failure leaves an existing file as it was.
    const QString pdf = Path("old.pdf");
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // 3000 pixels are too wide for the page; the layout error is raised and old.pdf keeps its
    // content.
    EXPECT_THROW(SaveBitmapAsPdf("T", Printout(10, {}, 3000), pdf), EPrintoutLayoutError);
    EXPECT_EQ(ReadAll(pdf), "old");
    EXPECT_EQ(PdfDocumentInProgress(), nullptr);
    EXPECT_EQ(ProgressInfoForm(), nullptr);
}

// The pixels of a BMP file read straight from its bytes: 1 bit per pixel,
// rows bottom-up padded to 4 bytes, palette index -> colour.
TMonoBitmap ReadOneBitBmp(const QByteArray& data, int& bitsPerPixel)
{
    // BMP fields are little-endian.
    auto u16 = [&](int o) { return int(uint8_t(data[o])) | int(uint8_t(data[o + 1])) << 8; };
    auto u32 = [&](int o) { return u16(o) | u16(o + 2) << 16; };
    // Bits per pixel sit at byte 28, the pixel data offset at 10, the info header size at 14, and
    // width and height at 18 and 22. A negative height means the rows are stored top-down.
    bitsPerPixel = u16(28);
    if (data.left(2) != "BM" || bitsPerPixel != 1)
        return {};
    const int offset = u32(10), headerSize = u32(14), width = u32(18);
    int height = u32(22);
    const bool topDown = height < 0;
    height = std::abs(height);
    // The palette follows the 14-byte file header and the info header; each entry is blue, green,
    // red and a reserved byte.
    const int paletteAt = 14 + headerSize;
    bool black[2];
    for (int i = 0; i < 2; ++i) {
        const int b = uint8_t(data[paletteAt + 4 * i]), g = uint8_t(data[paletteAt + 4 * i + 1]),
                  r = uint8_t(data[paletteAt + 4 * i + 2]);
        // An entry counts as black when the mean of its channels is below 128.
        black[i] = r + g + b < 3 * 128;
    }
    // Each row is padded to a multiple of 4 bytes: 387 pixels need 49 bytes, stored in 52.
    const int stride = ((width + 31) / 32) * 4;
    TMonoBitmap result(width, height);
    for (int y = 0; y < height; ++y) {
        // A bottom-up file stores the last image row first.
        const int fileRow = topDown ? y : height - 1 - y;
        for (int x = 0; x < width; ++x) {
            const uint8_t byte = uint8_t(data[offset + fileRow * stride + x / 8]);
            result.SetPixel(x, y, black[(byte >> (7 - x % 8)) & 1]);
        }
    }
    return result;
}

TEST_F(PrintoutFiles, ImagesKeepThePixels)
{
    // 387 columns and 301 rows fill neither whole bytes nor 4-byte rows, and the two corner pixels
    // check the first and last column and row.
    TMonoBitmap bitmap = Printout(301, {{100, 150}}, 387); // odd sizes: row padding
    bitmap.SetPixel(0, 0, true);
    bitmap.SetPixel(386, 300, true);

    SaveBitmapAsBmp(bitmap, Path("p.bmp"));
    int bits = 0;
    EXPECT_EQ(ReadOneBitBmp(ReadAll(Path("p.bmp")), bits), bitmap);
    EXPECT_EQ(bits, 1);

    SaveBitmapAsPng(bitmap, Path("p.png"));
    QImage png(Path("p.png"));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(TMonoBitmap::FromImage(png), bitmap);

    SaveBitmapAsJpeg(bitmap, Path("p.jpg"));
    const QByteArray jpeg = ReadAll(Path("p.jpg"));
    ASSERT_GE(jpeg.size(), 4);
    // JPEG is lossy, so only its start marker, format and size are checked.
    EXPECT_EQ(jpeg.left(3), QByteArray("\xFF\xD8\xFF", 3));
    QImageReader reader(Path("p.jpg"));
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.size(), QSize(387, 301));

    // A missing folder raises EPrintoutOutputError for PNG and BMP.
    EXPECT_THROW(SaveBitmapAsPng(bitmap, Path("missing/p.png")), EPrintoutOutputError);
    EXPECT_THROW(SaveBitmapAsBmp(bitmap, Path("missing/p.bmp")), EPrintoutOutputError);
}

TEST_F(PrintoutFiles, SavePrintoutFollowsTheExtension)
{
    const TMonoBitmap bitmap = Printout(50);
    const QStringList lines{"PARAGON FISKALNY", "Zażółć gęślą jaźń  12,34", ""};
    SavePrintout(bitmap, &lines, Path("a.txt"), "");
    // Every line, the empty last one too, ends in CR LF.
    EXPECT_EQ(ReadAll(Path("a.txt")),
              QByteArray("PARAGON FISKALNY\r\nZa\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1  12,34\r\n\r\n"));

    // An extension of no supported type writes nothing, and neither does .txt without text lines;
    // no error is raised in either case.
    SavePrintout(bitmap, &lines, Path("a.doc"), "");
    EXPECT_FALSE(QFile::exists(Path("a.doc")));
    SavePrintout(bitmap, nullptr, Path("b.txt"), "");
    EXPECT_FALSE(QFile::exists(Path("b.txt")));

    // Extensions are matched in any letter case.
    SavePrintout(bitmap, &lines, Path("c.BMP"), "");
    int bits = 0;
    EXPECT_EQ(ReadOneBitBmp(ReadAll(Path("c.BMP")), bits), bitmap);
    SavePrintout(bitmap, &lines, Path("d.Png"), "");
    EXPECT_EQ(TMonoBitmap::FromImage(QImage(Path("d.Png"))), bitmap);
    SavePrintout(bitmap, &lines, Path("e.jpg"), "");
    EXPECT_EQ(QImageReader(Path("e.jpg")).format(), "jpeg");
    SavePrintout(bitmap, &lines, Path("f.pdf"), "Tytuł");
    EXPECT_TRUE(ReadAll(Path("f.pdf")).startsWith("%PDF-"));
    // Nothing asked the user.
    EXPECT_TRUE(Services.Dialogs->Calls.empty());
}

class TRecordingSaveDialog : public ISavePrintoutDialog {
public:
    std::vector<TSavePrintoutDialogRequest> Requests;
    std::deque<std::pair<QString, int>> Answers; // empty: Cancel
    bool Execute(TSavePrintoutDialogRequest& request) override
    {
        // The request is recorded as it was passed in, before the answer fills in its fields.
        Requests.push_back(request);
        if (Answers.empty())
            return false;
        request.FileName = Answers.front().first;
        request.FilterIndex = Answers.front().second;
        Answers.pop_front();
        return true;
    }
};

class TDialogScope {
public:
    // Installs the dialog and keeps the previous one, which the destructor puts back.
    explicit TDialogScope(std::shared_ptr<ISavePrintoutDialog> d) : FOld(AppServices::SetSavePrintoutDialog(d)) {}
    ~TDialogScope() { AppServices::SetSavePrintoutDialog(FOld); }

private:
    std::shared_ptr<ISavePrintoutDialog> FOld;
};

TEST_F(PrintoutFiles, SaveDialogChoosesTypeAndRemembersIt)
{
    auto dialog = std::make_shared<TRecordingSaveDialog>();
    TDialogScope scope(dialog);
    const TMonoBitmap bitmap = Printout(40);
    const QStringList lines{"a"};
    const QString settings = GetSavePrintoutSettingsFileName();
    EXPECT_EQ(settings, GetUserDataFolder(false) + "SavePrintoutToFileSettings.ini");
    EXPECT_TRUE(settings.startsWith(Tmp.path()));

    // Cancel: nothing saved, nothing remembered.
    SavePrintout(bitmap, &lines, "", "Tytuł");
    ASSERT_EQ(dialog->Requests.size(), 1u);
    EXPECT_EQ(dialog->Requests[0].Filter,
              "Portable Document Format (*.pdf)|*.pdf|Portable Network Graphics File (*.png)|*.png|JPEG Image "
              "File (*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp|Text files (*.txt)|*.txt|");
    EXPECT_EQ(dialog->Requests[0].InitialDir, "");
    // With no settings file the dialog opens in no folder, on filter 1 (PDF), with a proposed
    // name.
    EXPECT_EQ(dialog->Requests[0].FilterIndex, 1);
    EXPECT_TRUE(dialog->Requests[0].FileName.startsWith("Printout "));
    EXPECT_FALSE(QFile::exists(settings));

    // The PDF type with a typed ".png" name writes a PDF of the same name.
    const QString sub = Path("wydruki ąę");
    ASSERT_TRUE(QDir().mkpath(sub));
    dialog->Answers.push_back({sub + "/paragon.png", 1});
    // The filter index decides the type, not the typed extension, so ".png" is replaced by ".pdf".
    SavePrintout(bitmap, &lines, "", "Tytuł");
    EXPECT_TRUE(ReadAll(sub + "/paragon.pdf").startsWith("%PDF-"));
    EXPECT_FALSE(QFile::exists(sub + "/paragon.png"));

    const TIniFile ini(settings, TIniEncoding::Utf8);
    // The folder and the filter index of the save are written to the settings file.
    EXPECT_EQ(ini.ReadString("SavePrintoutToFileSettings", "InitialDir", "?"), sub);
    EXPECT_EQ(ini.ReadInteger("SavePrintoutToFileSettings", "FilterIndex", 0), 1);

    // The next dialog starts there; the text type adds ".txt" to a name
    // without extension.
    dialog->Answers.push_back({sub + "/tekst", 5});
    SavePrintout(bitmap, &lines, "", "Tytuł");
    ASSERT_EQ(dialog->Requests.size(), 3u);
    EXPECT_EQ(dialog->Requests[2].InitialDir, sub);
    // The request opens on the remembered index 1. The answer 5 is the text type, so "a" is
    // written with CR LF.
    EXPECT_EQ(dialog->Requests[2].FilterIndex, 1);
    EXPECT_EQ(ReadAll(sub + "/tekst.txt"), "a\r\n");
    QString dir;
    int index = 0;
    LoadSavePrintoutSettings(dir, index);
    EXPECT_EQ(dir, sub);
    // This save's index, 5, replaces the stored one.
    EXPECT_EQ(index, 5);

    // Without text lines there is no text type.
    SavePrintout(bitmap, nullptr, "", "Tytuł");
    EXPECT_EQ(dialog->Requests.back().Filter, SavePrintoutFilter(false));
    // With no text lines the filter has no text entry.
    EXPECT_FALSE(SavePrintoutFilter(false).contains("txt"));
}

TEST_F(PrintoutFiles, SettingsKeepDefaultsWhenMissing)
{
    QString dir = "/start";
    int index = 3;
    // With no settings file the arguments keep their values.
    LoadSavePrintoutSettings(dir, index);
    EXPECT_EQ(dir, "/start");
    EXPECT_EQ(index, 3);
    StoreSavePrintoutSettings("/x/y", 2);
    LoadSavePrintoutSettings(dir, index);
    EXPECT_EQ(dir, "/x/y");
    EXPECT_EQ(index, 2);
}

TEST_F(PrintoutFiles, PrinterSurfaceLaysOutPagesOfThePdfPrinter)
{
    TPrinterPageSurface printer;
    const QString pdf = Path("printer.pdf");
    // Prints to a PDF file instead of a device.
    printer.SetupPrinter(true, pdf);
    // Text metrics need a started document.
    EXPECT_THROW(printer.TextHeight("x"), EPrintoutOutputError); // no document yet
    printer.BeginDoc();
    const int ppi = printer.PixelsPerInch();
    EXPECT_GE(ppi, 300);
    // The page is A4 to within 1 mm.
    EXPECT_NEAR(printer.PageWidth() * 25.4 / ppi, 210, 1);
    EXPECT_NEAR(printer.PageHeight() * 25.4 / ppi, 297, 1);
    // The content width is the page width less the left offset and the right margin.
    EXPECT_EQ(printer.ContentWidth(),
              printer.PageWidth() - printer.PageOffsetX() - printer.PageRightMargin());
    const double scale = PrintoutScale(ppi);
    FitTitleFont(printer, "Paragon fiskalny nr 1", scale);
    TPrintoutLayoutState state;
    // Seven 1000-row printouts: two a column, three columns a page.
    for (int i = 0; i < 7; ++i)
        PrintPrintoutBitmap(printer, QString("Paragon fiskalny nr %1").arg(i + 1), state, scale, Printout(1000),
                            false);
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing());
    if (!PopplerPresent())
        GTEST_SKIP() << "poppler-utils are not installed; the printer's PDF is not checked";
    QString out;
    ASSERT_TRUE(RunTool("pdfinfo", {pdf}, out));
    // The same seven printouts take two pages, as on the recording surface.
    EXPECT_TRUE(out.contains(QRegularExpression("Pages:\\s+2\\n"))) << out.toStdString();
    ASSERT_TRUE(RunTool("pdftotext", {pdf, Path("printer.txt")}, out));
    const QString text = QString::fromUtf8(ReadAll(Path("printer.txt")));
    for (int i = 1; i <= 7; ++i)
        EXPECT_TRUE(text.contains(QString("Paragon fiskalny nr %1").arg(i))) << text.toStdString();
}

TEST_F(PrintoutFiles, ANameTypedWithoutItsExtensionIsAskedAboutBeforeAnExistingFileIsReplaced)
{
    auto dialog = std::make_shared<TRecordingSaveDialog>();
    TDialogScope scope(dialog);
    const TMonoBitmap bitmap = Printout(40);
    const QStringList lines{"a"};
    const QString sub = Path("raporty");
    ASSERT_TRUE(QDir().mkpath(sub));
    const QString existing = sub + "/raport10.pdf";
    QFile earlier(existing);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
    earlier.close();
    const QString question = "Plik " + existing + " już istnieje. Czy chcesz go zastąpić?";

    // "raport10" of the PDF type is raport10.pdf: No goes back to the dialog,
    // in that folder with the typed name; Cancel there saves nothing.
    Services.Dialogs->ConfirmAnswers = {false};
    // A name without an extension under the PDF type means raport10.pdf, which already exists.
    dialog->Answers.push_back({sub + "/raport10", 1});
    SavePrintout(bitmap, &lines, "", "Tytuł");
    EXPECT_EQ(Services.Dialogs->Texts("Confirm"), QStringList{question});
    // The question's default answer is No.
    EXPECT_FALSE(Services.Dialogs->Calls.front().trueDefault);
    ASSERT_EQ(dialog->Requests.size(), 2u);
    EXPECT_EQ(dialog->Requests[1].InitialDir, sub);
    // The dialog opens again in the same folder with the bare typed name. The queue is empty by
    // then, so it cancels and the old file stays.
    EXPECT_EQ(dialog->Requests[1].FileName, "raport10");
    EXPECT_EQ(ReadAll(existing), "earlier");

    // Yes replaces it.
    Services.Dialogs->Calls.clear();
    Services.Dialogs->ConfirmAnswers = {true};
    dialog->Answers.push_back({sub + "/raport10", 1});
    SavePrintout(bitmap, &lines, "", "Tytuł");
    EXPECT_EQ(Services.Dialogs->Texts("Confirm"), QStringList{question});
    EXPECT_TRUE(ReadAll(existing).startsWith("%PDF-"));

    // A full name was asked about by the dialog itself, and a new name needs
    // no question.
    Services.Dialogs->Calls.clear();
    // A full name typed in the dialog and a new name both save without a question.
    dialog->Answers.push_back({existing, 1});
    dialog->Answers.push_back({sub + "/raport11", 1});
    SavePrintout(bitmap, &lines, "", "Tytuł");
    SavePrintout(bitmap, &lines, "", "Tytuł");
    EXPECT_TRUE(ReadAll(sub + "/raport11.pdf").startsWith("%PDF-"));
    EXPECT_TRUE(Services.Dialogs->Calls.empty());
}

TEST(PrintoutNames, DialogNameFiltersOfTheFilter)
{
    // Each "description|pattern" pair becomes one Qt name filter.
    EXPECT_EQ(TQtSavePrintoutDialog::NameFilters(SavePrintoutFilter(true)),
              QStringList({"Portable Document Format (*.pdf)", "Portable Network Graphics File (*.png)",
                           "JPEG Image File (*.jpg)", "Bitmaps (*.bmp)", "Text files (*.txt)"}));
    // Patterns separated by ';' become one filter with space-separated patterns.
    EXPECT_EQ(TQtSavePrintoutDialog::NameFilters("Obrazy|*.png;*.bmp|"), QStringList({"Obrazy (*.png *.bmp)"}));
}

TEST(PrintoutNames, ProposedNameAndExtensions)
{
    TDateTime t = 0;
    ASSERT_TRUE(TryEncodeDateTime({2024, 1, 31, 13, 5, 9, 123}, t));
    // The proposed name is "Printout " followed by the date and time, with '-' between the time
    // fields and the milliseconds after a comma.
    EXPECT_EQ(ProposedPrintoutFileName(t), "Printout 2024-01-31 13-05-09,123");
    // Filter indexes 1..5 give pdf, png, jpg, bmp and txt; 0 and 6 lie outside and give no
    // extension.
    const char* ext[] = {"", ".pdf", ".png", ".jpg", ".bmp", ".txt", ""};
    for (int i = 0; i <= 6; ++i)
        EXPECT_EQ(SavePrintoutExtension(i), ext[i]);
}

} // namespace
