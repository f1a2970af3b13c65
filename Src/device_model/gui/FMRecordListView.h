#pragma once
// The record list of a fiscal-memory viewer: a virtual list over the filtered
// view of a record store (TFMRecordListModel), one line per position with its
// check mark, text, colour and font style made when the line is drawn.
//
// The mark of a line changes by a click on its check box or by the space key
// on the current line; the viewer learns of a newly chosen line through
// RecordSelected (the position in the filtered view).

#include "device_model/FMRecordListModel.h"
#include "device_model/gui/FMRecordListDelegate.h"

#include <QListView>
#include <cstdint>

class TFMRecordListView : public QListView {
    Q_OBJECT
public:
    explicit TFMRecordListView(QWidget* parent = nullptr);
    ~TFMRecordListView() override;

    // FillRecordList: binds the store (its changes now come to this list);
    // null unbinds. The store must outlive the binding.
    void SetStore(TFM* store);
    TFM* Store() const { return FModel->Store(); }
    TFMRecordListModel* Model() const { return FModel; }

    // The current position, -1 when none.
    int64_t CurrentPosition() const;
    // Makes the position current (and visible); a position outside the list
    // clears the choice.
    void SetCurrentPosition(int64_t position);
    // Rebuilds every line (after a language switch or a new filter run that the
    // store has been told of), keeping the current position when it is still
    // in the list, and announces it again.
    void Refill();
    // The width the list needs to show the description of every record kind
    // (in the current language, bold, with its check box) without clipping.
    int WidthForLongestKind() const;

signals:
    void RecordSelected(int64_t position);

private:
    void CurrentChanged(const QModelIndex& current);
    TFMRecordListModel* FModel;
    TFMRecordListDelegate* FDelegate;
    bool FRefilling = false;
};
