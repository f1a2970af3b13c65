// The record list model and its delegate: rows follow the store's filtered
// view, check marks go to the store, and a line whose making fails shows the
// error instead of throwing into Qt.

#include "device_model/FMRecordListModel.h"
#include "device_model/gui/FMRecordListDelegate.h"
#include "support/FMRecordBuilder.h"
#include "support/FMRecordBuilderMore.h"
#include "support/FMStoreBuilder.h"
#include "support/TestApp.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

} // namespace

TEST(FMRecordListModel, RowsMarksAndADamagedLine)
{
    TestApp();
    QTemporaryDir dir;
    TFM fm(TFMStorageType::IndexAndData, dir.filePath(QStringLiteral("FMData")));
    using namespace FMRecordBuilder;
    fm.Append(1, FMStoreBuilder::DateTime(2024, 1, 1), 2, true, true, false, MinimalRecord(2), false);
    // A service action with data of the wrong size: its event test fails.
    fm.Append(2, FMStoreBuilder::DateTime(2024, 1, 2), 29, true, true, false, QByteArray("short"), false);
    fm.Append(3, FMStoreBuilder::DateTime(2024, 1, 3), 1, false, true, false, MinimalRecord(1), false);
    fm.LoadIndex();
    TFiscalMemoryViewerParameters p;
    p.ColorizeEvents = true;
    p.EventsColor = 0x0000FF; // red
    fm.Filter(&p);

    TFMRecordListModel model;
    model.SetStore(&fm);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(2), Qt::DisplayRole).toString(), fm.GetDescription(2));
    EXPECT_TRUE(model.data(model.index(2), Qt::DisplayRole).toString().endsWith(QStringLiteral("(Błąd CRC!)")));

    EXPECT_TRUE(model.setData(model.index(0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(fm.GetChecked(0));
    EXPECT_EQ(model.data(model.index(0), Qt::CheckStateRole).toInt(), int(Qt::Checked));

    const auto bad = model.Line(1, false);
    EXPECT_FALSE(bad.Ok);
    EXPECT_TRUE(bad.Appearance.Text.contains(QStringLiteral("EInvalidBinaryDataSize")));
    const auto good = model.Line(0, false);
    EXPECT_TRUE(good.Ok);
    EXPECT_EQ(TFMRecordListDelegate::ToQColor(good.Appearance.Color, QPalette()), QColor(255, 0, 0));

    // Drawing every line, the damaged one included, throws nothing.
    QListView view;
    TFMRecordListDelegate delegate;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.resize(600, 200);
    view.show();
    QImage image(600, 200, QImage::Format_ARGB32);
    QPainter painter(&image);
    EXPECT_NO_THROW(view.render(&painter));
    painter.end();

    // Removing a line from the view lowers the row count.
    fm.DeleteFilteredItem(0);
    EXPECT_EQ(model.rowCount(), 2);
    fm.Filter(nullptr);
    fm.FillRecordList(&model);
    EXPECT_EQ(model.rowCount(), 3);
    model.SetStore(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(fm.ChangeNotice(), nullptr);
}
