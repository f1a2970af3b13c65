/*
 * A single-selection list view that owns the record-list model and delegate, binds a store to the
 * model, and turns current-index changes into RecordSelected positions. While Refill unbinds and
 * rebinds the store, FRefilling hides the changes in between, after which exactly one
 * RecordSelected is sent.
 */
#include "device_model/gui/FMRecordListView.h"

#include "device_model/FMRecordCatalogue.h"
#include "device_model/FMRecordIndex.h"
#include "common/gui/ListWidthForKinds.h"

#include <QItemSelectionModel>

TFMRecordListView::TFMRecordListView(QWidget* parent)
    : QListView(parent), FModel(new TFMRecordListModel(this)), FDelegate(new TFMRecordListDelegate(this))
{
    setModel(FModel);
    setItemDelegate(FDelegate);
    // A virtual list: lines have one height, so only visible ones are made.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { CurrentChanged(current); });
    // A reset (new item count) drops the current line; the viewer is told.
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        // During Refill the announcement is left to Refill itself, which sends it once.
        if (!FRefilling && !currentIndex().isValid())
            emit RecordSelected(-1);
    });
}

TFMRecordListView::~TFMRecordListView()
{
    // Unbind before the model goes, so the store keeps no dangling view; a
    // list being destroyed announces nothing.
    blockSignals(true);
    // blockSignals silences the RecordSelected that the modelReset handler would emit while
    // unbinding.
    FModel->SetStore(nullptr);
}

void TFMRecordListView::SetStore(TFM* store) { FModel->SetStore(store); }

int64_t TFMRecordListView::CurrentPosition() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TFMRecordListView::SetCurrentPosition(int64_t position)
{
    // rowCount is already clamped to int, so a position that passes fits the cast below.
    if (position < 0 || position >= FModel->rowCount()) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex i = FModel->index(static_cast<int>(position));
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
}

void TFMRecordListView::Refill()
{
    const int64_t position = CurrentPosition();
    TFM* store = Store();
    FRefilling = true;
    SetStore(nullptr);
    SetStore(store);
    // Example: at position 7, a refill to 10 lines makes 7 current again and announces 7; a refill
    // to 5 lines leaves no line current and announces -1.
    const bool keep = position >= 0 && position < FModel->rowCount();
    if (keep)
        SetCurrentPosition(position);
    FRefilling = false;
    emit RecordSelected(keep ? position : -1);
}

void TFMRecordListView::CurrentChanged(const QModelIndex& current)
{
    if (!FRefilling)
        emit RecordSelected(current.isValid() ? current.row() : -1);
}

int TFMRecordListView::WidthForLongestKind() const
{
    QStringList names;
    // Names of every record kind in FMInfo, in its order, for the width measure.
    for (int i = 0; i < FMInfo().Count(); ++i)
        names << FMInfo().Item(i)->Name();
    return ListWidthForKinds(*this, names, true, &TFMIndexItem::Description);
}
