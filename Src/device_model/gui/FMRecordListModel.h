#pragma once
// The record list of a fiscal-memory viewer: a list model over the filtered
// view of a record store and the delegate that draws its lines.
//
// The store sets the item count and asks for repaints (IFMRecordListView);
// each line's text, mark, colour and font style are made when the line is
// drawn. An exception while a line is made never reaches Qt's event loop: the
// line shows the error instead.

#include "device_model/FMRecordStore.h"

#include <QAbstractListModel>
#include <QColor>
#include <QPalette>
#include <QStyledItemDelegate>

extern TUnitText rstrFMLineError; // %d position, %s class, %s message

class TFMRecordListModel : public QAbstractListModel, public IFMRecordListView {
    Q_OBJECT
public:
    explicit TFMRecordListModel(QObject* parent = nullptr);
    ~TFMRecordListModel() override;

    // Binds the store (FillRecordList); null unbinds. The store must outlive
    // the binding.
    void SetStore(TFM* store);
    TFM* Store() const { return FStore; }

    // IFMRecordListView
    void SetItemCount(int64_t Count) override;
    void Repaint() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The look of a line, or the error text when making it fails (Ok false).
    struct TLine {
        TFMLineAppearance Appearance;
        bool Ok = true;
    };
    TLine Line(int row, bool selected) const;

    // A colour value of the settings as a colour of the palette.
    static QColor ToQColor(TColor color, const QPalette& palette);

private:
    TFM* FStore = nullptr;
    int FCount = 0;
};

class TFMRecordListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
