// Text lines broken to the page width and laid out down the pages, on a page
// whose metrics are fixed: characters 10 pixels wide, lines 20 high.

#include "viewers/WrappedText.h"

#include "support/FixedPageSurface.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Offsets and margins around the printable area, which alone counts.
class TFixedPage : public TFixedPageSurface {
public:
    // The offsets and margins are set so the expected positions show that only the printable area
    // counts.
    TFixedPage()
    {
        OffsetX = 20;
        OffsetY = 30;
        RightMargin = 10;
        BottomMargin = 20;
    }
};

TEST(WrappedText, PiecesAreNarrowerThanTheRoomLeftAndFollowAtTwiceTheIndent)
{
    TFixedPage page;
    // Each piece must be narrower than the room left after its indent. The first, at indent 20,
    // stays under 380 pixels, so it holds 37 characters. Later pieces, at twice the indent (40),
    // stay under 360 pixels, so they hold 35. 120 characters split into 37, 35, 35 and 13.
    const QString text = QString("0123456789").repeated(12); // 1200 pixels
    const QStringList pieces = SplitTextToPageWidth(page, text, 20);
    ASSERT_GE(pieces.size(), 2);
    EXPECT_EQ(pieces.join(""), text);
    EXPECT_LT(page.TextWidth(pieces[0]), 400 - 20);
    EXPECT_EQ(pieces[0].size(), 37);
    for (qsizetype i = 1; i + 1 < pieces.size(); ++i) {
        EXPECT_LT(page.TextWidth(pieces[i]), 400 - 40);
        EXPECT_EQ(pieces[i].size(), 35);
    }
    int y = 0;
    PrintWrappedText(page, 20, y, 20, text);
    ASSERT_EQ(page.Texts.size(), static_cast<size_t>(pieces.size()));
    EXPECT_EQ(page.Texts[0].X, 20);
    for (size_t i = 1; i < page.Texts.size(); ++i)
        EXPECT_EQ(page.Texts[i].X, 40);
}

TEST(WrappedText, ATextAsWideAsTheRoomIsOnePieceAnEmptyTextOneEmptyPiece)
{
    TFixedPage page;
    // A text of 38 characters, 380 pixels, that fits whole is kept as one piece. An empty text
    // still gives one empty piece, which is printed and moves y down by one 20-pixel line.
    EXPECT_EQ(SplitTextToPageWidth(page, QString(38, 'x'), 20), QStringList({QString(38, 'x')}));
    EXPECT_EQ(SplitTextToPageWidth(page, QString(), 20), QStringList({QString()}));
    int y = 0;
    PrintWrappedText(page, 0, y, 20, QString());
    ASSERT_EQ(page.Texts.size(), 1u);
    EXPECT_EQ(y, 20);
}

TEST(WrappedText, TwentyFiveLinesOnTenLinePagesAreAllInside)
{
    TFixedPage page;
    int y = 0;
    // Each line is 20 pixels high and a page holds 10 lines, so 25 lines fill pages 1 and 2 and
    // put 5 on page 3, each wholly inside the content height.
    for (int i = 0; i < 25; ++i)
        PrintWrappedText(page, 0, y, 20, QString("line %1").arg(i));
    ASSERT_EQ(page.Texts.size(), 25u);
    int perPage[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < page.Texts.size(); ++i) {
        const auto& t = page.Texts[i];
        EXPECT_EQ(t.Text, QString("line %1").arg(i));
        EXPECT_GE(t.Y, 0);
        EXPECT_LE(t.Y + 20, page.ContentHeight()) << t.Text.toStdString();
        ++perPage[t.Page];
    }
    EXPECT_EQ(perPage[1], 10);
    EXPECT_EQ(perPage[2], 10);
    EXPECT_EQ(perPage[3], 5);
    EXPECT_EQ(page.Texts[10].Y, 0);
}

TEST(WrappedText, ALongLineBreaksAcrossAPageEnd)
{
    TFixedPage page;
    // Starting at y 40 leaves room for one line, so the first piece stays on page 1 and the next
    // two go to page 2 at y 0 and y 20.
    page.Height = 60; // three lines
    int y = 40;
    PrintWrappedText(page, 0, y, 20, QString(100, 'x'));
    ASSERT_EQ(page.Texts.size(), 3u);
    EXPECT_EQ(page.Texts[0].Page, 1);
    EXPECT_EQ(page.Texts[0].Y, 40);
    EXPECT_EQ(page.Texts[1].Page, 2);
    EXPECT_EQ(page.Texts[1].Y, 0);
    EXPECT_EQ(page.Texts[2].Y, 20);
}

} // namespace
