// The printout picture shared by the viewers: its view, its clipboard copy
// and the viewers' own settings group.

#include "viewers/PrintoutPicture.h"
#include "viewers/ViewerSettings.h"
#include "viewers/gui/PrintoutPictureView.h"

#include "support/TestApp.h"

#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QWheelEvent>

namespace {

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
    EXPECT_EQ(TMonoBitmap::FromImage(copied), Sample(384, 20));
}

TEST(PrintoutPictureView, ShowsThePictureAtItsSizeWithItsMenu)
{
    TestApp();
    TPrintoutPictureView view;
    view.resize(300, 200);
    view.SetBitmap(Sample(384, 2000));
    auto* image = ChildNamed<QLabel>(view, "PrintoutImage");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(384, 2000));
    EXPECT_TRUE(ChildNamed<QMenu>(view, "PopupMenuPrintout"));
    EXPECT_EQ(view.objectName(), QString("PrintoutScrollBox"));
}

TEST(PrintoutPictureView, OneWheelStepScrollsFortyEightPixels)
{
    TestApp();
    TPrintoutPictureView view;
    view.resize(300, 200);
    view.SetBitmap(Sample(384, 2000));
    view.show();
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200);
    auto wheel = [&](int delta) {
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

TEST(ViewerSettings, ValuesLiveInTheGroupNamedAfterTheForm)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("program.ini");
    {
        QSettings main(ini, QSettings::IniFormat);
        main.setValue("MainForm/Language", 1);
    }
    {
        auto store = MakeViewerSettingsStore("FiscalMemoryViewer", ini);
        EXPECT_EQ(ReadStoredPanelWidth(*store, "RecordListPanel", 285, 46), 285);
        WriteStoredPanelWidth(*store, "RecordListPanel", 400);
        EXPECT_EQ(ReadStoredPanelWidth(*store, "RecordListPanel", 285, 46), 400);
        WriteStoredPanelWidth(*store, "RecordListPanel", 10);
        EXPECT_EQ(ReadStoredPanelWidth(*store, "RecordListPanel", 285, 46), 46);
        store->WriteValue("RecordListPanel.Width", "wide");
        EXPECT_EQ(ReadStoredPanelWidth(*store, "RecordListPanel", 285, 46), 285);
        WriteStoredPanelWidth(*store, "RecordListPanel", 333);
    }
    QSettings file(ini, QSettings::IniFormat);
    EXPECT_EQ(file.value("FiscalMemoryViewer/RecordListPanel.Width").toInt(), 333);
    EXPECT_EQ(file.value("MainForm/Language").toInt(), 1);
    EXPECT_FALSE(file.contains("RecordListPanel.Width"));
    // Another form's group is its own.
    auto other = MakeViewerSettingsStore("ProtectedMemoryViewer", ini);
    EXPECT_FALSE(other->Contains("RecordListPanel.Width"));
}

} // namespace
