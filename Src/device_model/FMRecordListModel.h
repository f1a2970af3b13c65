#pragma once
// The record list model of a fiscal-memory viewer: one row per position of
// the filtered view of a record store (the store list pattern of
// common/StoreListModel.h). A row's text and mark come from the store; the
// colour and font style of a line (Line) are for the delegate that draws it
// (device_model/gui/FMRecordListDelegate.h).
//
// An exception while a line is made never reaches Qt's event loop: the line
// shows the error instead.

#include "common/StoreListModel.h"
#include "device_model/FMRecordStore.h"

extern TUnitText rstrFMLineError; // %d position, %s class, %s message

class TFMRecordListModel : public TStoreListModel {
    Q_OBJECT
public:
    explicit TFMRecordListModel(QObject* parent = nullptr);
    ~TFMRecordListModel() override;

    // Binds the store (FillRecordList); null unbinds. The store must outlive
    // the binding.
    void SetStore(TFM* store);
    TFM* Store() const { return FStore; }

    // The look of a line, or the error text when making it fails (Ok false).
    struct TLine {
        TFMLineAppearance Appearance;
        bool Ok = true;
    };
    TLine Line(int row, bool selected) const;

protected:
    int64_t StoreRowCount() const override;
    QString RowText(int Row) const override;
    bool RowChecked(int Row) const override;
    void SetRowChecked(int Row, bool Value) override;

private:
    TFM* FStore = nullptr;
};
