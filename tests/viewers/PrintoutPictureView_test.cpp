// The printout picture shared by the viewers: its view, its clipboard copy
// and the viewers' own settings group.

#include "viewers/PrintoutPicture.h"
#include "viewers/ViewerSettings.h"
#include "viewers/gui/PrintoutPictureView.h"

#include "support/ProcessMemory.h"
#include "support/TestApp.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <limits>

namespace {

// A 3 x 2 block at the top left plus the bottom-right pixel; a copy that loses a corner or flips
// the picture differs.
TMonoBitmap Sample(int w, int h)
{
    TMonoBitmap b(w, h);
    b.FillRect(QRect(0, 0, 3, 2), true);
    b.SetPixel(w - 1, h - 1, true);
    return b;
}

TEST(PrintoutPicture, CopiesTheBitmapToTheClipboardPixelForPixel)
{
    TestApp();
    TPrintoutPicture picture;
    picture.SetBitmap(Sample(384, 20));
    picture.CopyToClipboard();
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    // The clipboard image converts back to an equal bitmap, so size and both corners survive.
    EXPECT_EQ(TMonoBitmap::FromImage(copied), Sample(384, 20));
}

TEST(PrintoutPictureView, ShowsThePictureAtItsSizeWithItsMenu)
{
    TestApp();
    TPrintoutPictureView view;
    view.resize(300, 200);
    const TMonoBitmap sample = Sample(384, 2000);
    view.SetBitmap(&sample);
    EXPECT_EQ(view.PictureSize(), QSize(384, 2000));
    EXPECT_EQ(view.Bitmap(), &sample) << "shown where it lies, not copied";
    auto* image = ChildNamed<QWidget>(view, "PrintoutImage");
    ASSERT_TRUE(image);
    auto* menu = ChildNamed<QMenu>(view, "PopupMenuPrintout");
    ASSERT_TRUE(menu);
    EXPECT_EQ(view.PopupMenu(), menu);
    view.show();
    // A mouse context-menu request at (5,5) on the image child must open the popup menu.
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), image->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(image, &request);
    EXPECT_TRUE(menu->isVisible()) << "a right click on the picture opens its menu";
    menu->hide();
    EXPECT_EQ(view.objectName(), QString("PrintoutScrollBox"));
    // A null bitmap empties the view: size 0 and nothing to scroll.
    view.SetBitmap(nullptr);
    EXPECT_EQ(view.PictureSize(), QSize(0, 0));
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
}

TEST(PrintoutPictureView, OneWheelStepScrollsFortyEightPixels)
{
    TestApp();
    TPrintoutPictureView view;
    view.resize(300, 200);
    const TMonoBitmap sample = Sample(384, 2000);
    view.SetBitmap(&sample);
    view.show();
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200);
    auto wheel = [&](int delta) {
        // A negative vertical delta turns the wheel towards the user and scrolls down. -120 and
        // -240 each move 48 pixels, and +120 moves back up.
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &e);
    };
    wheel(-120);
    EXPECT_EQ(bar->value(), 48);
    wheel(-240); // one message, one line, however far the wheel turned
    EXPECT_EQ(bar->value(), 96);
    wheel(120);
    EXPECT_EQ(bar->value(), 48);
}

// A picture whose every row differs: the row number in pixel pairs at the
// left, a diagonal, and a mark at the right edge on every third row.
TMonoBitmap RowNumbered(int height)
{
    // Bits 0..19 of y fill 2-pixel pairs from x 0 to 39, enough for 400 000 rows, which is below
    // 2^20. The diagonal and the right-edge mark catch sideways shifts and a lost last column.
    TMonoBitmap b(384, height);
    for (int y = 0; y < height; ++y) {
        for (int bit = 0; bit < 20; ++bit)
            if (y & (1 << bit))
                b.FillRect(QRect(2 * bit, y, 2, 1), true);
        b.SetPixel(48 + y % 300, y, true);
        b.SetPixel(383, y, y % 3 == 0);
    }
    return b;
}

// The picture's part in the visible area as the view paints it.
TMonoBitmap PaintedPart(TPrintoutPictureView& view, const TMonoBitmap& picture)
{
    const QImage shot = view.viewport()->grab().toImage();
    const int x = view.horizontalScrollBar()->value();
    const int y = view.verticalScrollBar()->value();
    // The grab can be larger than what is left of the picture past the scroll offset. A 50-row
    // picture in a 300-row viewport keeps 50 rows.
    const QSize part(std::min(shot.width(), picture.Width() - x), std::min(shot.height(), picture.Height() - y));
    return TMonoBitmap::FromImage(shot.copy(QRect(QPoint(0, 0), part)));
}

TEST(PrintoutPictureView, PaintsTheRowsInViewOfThePicture)
{
    TestApp();
    constexpr int End = std::numeric_limits<int>::max(); // as far as the bar goes
    struct TCase {
        const char* Name;
        int PictureHeight;
        QSize ViewSize;
        int X, Y;
    };
    // End is clamped by the bars to their maximum, so the values actually set are read back.
    for (const TCase c : {TCase{"top", 5000, {300, 200}, 0, 0}, TCase{"inside", 5000, {300, 200}, 37, 2417},
                          TCase{"end", 5000, {300, 200}, End, End}, TCase{"one row on", 5000, {300, 200}, 0, 1},
                          TCase{"smaller than the view", 50, {500, 300}, 0, 0}}) {
        const TMonoBitmap picture = RowNumbered(c.PictureHeight);
        TPrintoutPictureView view;
        view.resize(c.ViewSize);
        view.SetBitmap(&picture);
        view.show();
        // Lets the shown view lay out, so the bars have their ranges before values are set.
        QApplication::processEvents();
        view.horizontalScrollBar()->setValue(c.X);
        view.verticalScrollBar()->setValue(c.Y);
        const int x = view.horizontalScrollBar()->value();
        const int y = view.verticalScrollBar()->value();
        if (c.Y == End) {
            // At the end, the picture's last row must sit at the viewport's bottom.
            EXPECT_EQ(y + view.viewport()->height(), c.PictureHeight) << c.Name << ": the last row reachable";
        }
        const TMonoBitmap painted = PaintedPart(view, picture);
        ASSERT_FALSE(painted.IsEmpty()) << c.Name;
        EXPECT_EQ(painted, picture.Copy(QRect(QPoint(x, y), QSize(painted.Width(), painted.Height())))) << c.Name;
        if (c.PictureHeight < view.viewport()->height()) {
            const QImage shot = view.viewport()->grab().toImage();
            // Below a picture shorter than the viewport, the palette's Dark colour shows.
            EXPECT_EQ(shot.pixel(10, c.PictureHeight + 5), view.viewport()->palette().color(QPalette::Dark).rgb())
                << c.Name << ": below the picture is the background";
        }
    }
}

TEST(PrintoutPictureView, NeverMakesAnImageOfTheWholePicture)
{
    TestApp();
    // 400 000 rows: 19 MB as bits; any image of all of it would take at least
    // as much again (a displayable pixmap four bytes a pixel).
    const TMonoBitmap picture = RowNumbered(400000);
    TPrintoutPictureView view;
    view.resize(400, 300);
    {
        // What any first window costs (style, fonts, painting) is paid before.
        const TMonoBitmap small = RowNumbered(1000);
        TPrintoutPictureView warm;
        warm.resize(400, 300);
        warm.SetBitmap(&small);
        warm.show();
        PaintedPart(warm, small);
    }
    // Resetting the peak makes VmHWM count from here, so the growth measured is the display's;
    // without it the test is skipped.
    if (!ProcessMemory::ResetPeak())
        GTEST_SKIP() << "the peak memory of the process cannot be reset here";
    const int64_t before = ProcessMemory::StatusKilobytes("VmRSS:");
    view.SetBitmap(&picture);
    view.show();
    QApplication::processEvents();
    // The rows shown are compared at the top, inside, near the end and at the clamped maximum.
    for (const int y : {0, 123457, 399000, std::numeric_limits<int>::max()}) {
        view.verticalScrollBar()->setValue(y);
        const int shown = view.verticalScrollBar()->value();
        EXPECT_EQ(PaintedPart(view, picture), picture.Copy(QRect(0, shown, 384, view.viewport()->height())));
    }
    const int64_t grownKilobytes = ProcessMemory::StatusKilobytes("VmHWM:") - before;
    // Peak minus the resident size before must stay under half the picture's bytes.
    EXPECT_LT(grownKilobytes * 1024, picture.ByteSize() / 2)
        << "the display took " << grownKilobytes << " kB for a picture of " << picture.ByteSize() / 1024 << " kB";
}

TEST(ViewerSettings, ValuesLiveInTheGroupNamedAfterTheForm)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("program.ini");
    {
        QSettings main(ini, QSettings::IniFormat);
        // A value of another group is written first, and it must survive the store's writes.
        main.setValue("MainForm/Language", 1);
    }
    {
        auto store = MakeViewerSettingsStore("FiscalMemoryViewer", ini);
        // The default 285 is returned when the key is absent or not a number. A stored value under
        // the minimum 46 reads as 46, as 10 does here.
        EXPECT_EQ(ReadStoredPanelWidth(*store, "RecordListPanel", 285, 46), 285);
        WriteStoredPanelWidth(*store, "RecordListPanel", 400);
        EXPECT_EQ(ReadStoredPanelWidth(*store, "RecordListPanel", 285, 46), 400);
        WriteStoredPanelWidth(*store, "RecordListPanel", 10);
        EXPECT_EQ(ReadStoredPanelWidth(*store, "RecordListPanel", 285, 46), 46);
        store->WriteValue("RecordListPanel.Width", "wide");
        EXPECT_EQ(ReadStoredPanelWidth(*store, "RecordListPanel", 285, 46), 285);
        WriteStoredPanelWidth(*store, "RecordListPanel", 333);
    }
    // The inner block has ended the store before the file is read back through QSettings.
    QSettings file(ini, QSettings::IniFormat);
    EXPECT_EQ(file.value("FiscalMemoryViewer/RecordListPanel.Width").toInt(), 333);
    EXPECT_EQ(file.value("MainForm/Language").toInt(), 1);
    // Nothing is written at the top level of the file, only under FiscalMemoryViewer.
    EXPECT_FALSE(file.contains("RecordListPanel.Width"));
    // Another form's group is its own.
    auto other = MakeViewerSettingsStore("ProtectedMemoryViewer", ini);
    EXPECT_FALSE(other->Contains("RecordListPanel.Width"));
}

} // namespace
