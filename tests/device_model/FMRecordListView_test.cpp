// The record list widget: lines follow the store's filtered view, the space
// key and the check box change a record's mark in the store, the chosen line
// is announced, and a refill keeps it.

#include "device_model/gui/FMRecordListView.h"
#include "support/FMRecordBuilder.h"
#include "support/FMStoreBuilder.h"
#include "support/TestApp.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(FMRecordListView, LinesMarksSelectionAndRefill)
{
    TestApp();
    QTemporaryDir dir;
    TFM fm(TFMStorageType::IndexAndData, dir.filePath(QStringLiteral("FMData")));
    using namespace FMRecordBuilder;
    for (int n = 1; n <= 4; ++n)
        fm.Append(n, FMStoreBuilder::DateTime(2024, 1, n), 20, n != 3, true, false, MinimalRecord(20), false);
    fm.LoadIndex();
    fm.Filter(nullptr);

    std::vector<int64_t> selected;
    TFMRecordListView view;
    view.resize(400, 200);
    view.show();
    QObject::connect(&view, &TFMRecordListView::RecordSelected, [&](int64_t p) { selected.push_back(p); });
    view.SetStore(&fm);
    ASSERT_EQ(view.model()->rowCount(), 4);
    EXPECT_TRUE(view.model()->data(view.model()->index(2, 0)).toString().endsWith(" (Błąd CRC!)"));

    view.SetCurrentPosition(1);
    EXPECT_EQ(view.CurrentPosition(), 1);
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(selected.back(), 1);

    // Space on the current line marks it; again unmarks it.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(view.viewport(), &space);
    EXPECT_TRUE(fm.GetChecked(1));
    EXPECT_EQ(fm.CheckedCount(), 1);

    // A click on the check box of line 3 marks that record.
    const QRect rect = view.visualRect(view.model()->index(3, 0));
    QStyleOptionViewItem opt;
    opt.initFrom(&view);
    opt.rect = rect;
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &view);
    const QPointF at = box.center();
    QMouseEvent press(QEvent::MouseButtonPress, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &press);
    QApplication::sendEvent(view.viewport(), &release);
    EXPECT_TRUE(fm.GetChecked(3));
    EXPECT_EQ(fm.CheckedCount(), 2);
    view.SetCurrentPosition(3);

    // Refill keeps the position and announces it once.
    selected.clear();
    view.Refill();
    EXPECT_EQ(view.CurrentPosition(), 3);
    EXPECT_EQ(selected, std::vector<int64_t>{3});

    // The store shrinks its view: the list follows.
    fm.DeleteFilteredItem(0);
    EXPECT_EQ(view.model()->rowCount(), 3);
    view.SetCurrentPosition(7);
    EXPECT_EQ(view.CurrentPosition(), -1);
    view.SetStore(nullptr);
    EXPECT_EQ(fm.ChangeNotice(), nullptr);
}

} // namespace
