/*
 * Keeps its own row count (FCount), taken from StoreRowCount only on a reset or a removal, so Qt
 * sees only the rows it was told of. Display texts are made by RowText only when a view asks, kept
 * in the FTexts cache keyed by row, and counted in FTextsMade. Each change notice clips its range
 * to FCount, then drops the affected cached texts and emits dataChanged, removes rows, or resets.
 * Check states go through RowChecked and SetRowChecked, and a store exception becomes unchecked or
 * false.
 */
#include "common/StoreListModel.h"

#include <algorithm>
#include <limits>

namespace {

// Clamps a 64-bit row into 0..INT_MAX: -5 gives 0 and 3000000000 gives 2147483647, so a very large
// store still yields a valid int row count.
int ToRow(int64_t v)
{
    return int(std::clamp<int64_t>(v, 0, std::numeric_limits<int>::max()));
}

} // namespace

TStoreListModel::TStoreListModel(QObject* parent) : QAbstractListModel(parent) {}

void TStoreListModel::InvalidateTexts()
{
    FTexts.clear();
    // With no rows, index(FCount - 1) would be index(-1), so no signal is sent.
    if (FCount > 0)
        emit dataChanged(index(0), index(FCount - 1), {Qt::DisplayRole});
}

int TStoreListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FCount;
}

QVariant TStoreListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= FCount)
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole: {
        // A cache hit skips RowText. QCache may evict texts once more than CacheSize are held, so
        // a row's text can be made again and counted again.
        if (const QString* s = FTexts.object(row))
            return *s;
        const QString text = RowText(row);
        FTexts.insert(row, new QString(text));
        ++FTextsMade;
        return text;
    }
    case Qt::CheckStateRole:
        // A store error while reading the mark shows the row unchecked, so the exception never
        // reaches Qt's painting code.
        try {
            return RowChecked(row) ? Qt::Checked : Qt::Unchecked;
        } catch (const std::exception&) {
            return Qt::Unchecked;
        }
    default:
        return QVariant();
    }
}

bool TStoreListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.row() >= FCount)
        return false;
    try {
        SetRowChecked(index.row(), value.toInt() == Qt::Checked);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

Qt::ItemFlags TStoreListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

void TStoreListModel::ListReset()
{
    beginResetModel();
    FTexts.clear();
    FTextsMade = 0;
    FCount = ToRow(StoreRowCount());
    endResetModel();
}

void TStoreListModel::RowsChanged(int64_t First, int64_t Last)
{
    // Clips the range to known rows: First 10, Last 20 and FCount 15 give rows 10..14. A range
    // lying wholly past FCount gives first > last, and nothing happens.
    const int first = ToRow(First), last = std::min(ToRow(Last), FCount - 1);
    if (first > last)
        return;
    for (int r = first; r <= last; ++r)
        FTexts.remove(r);
    emit dataChanged(index(first), index(last));
}

void TStoreListModel::RowsRemoved(int64_t First, int64_t Last)
{
    const int first = ToRow(First), last = std::min(ToRow(Last), FCount - 1);
    // A removal that cannot be placed among the known rows falls back to a full reset, which reads
    // the count again.
    if (first > last) {
        ListReset();
        return;
    }
    beginRemoveRows(QModelIndex(), first, last);
    FTexts.clear(); // the rows below move up
    FCount = ToRow(StoreRowCount());
    endRemoveRows();
}

void TStoreListModel::MarksChanged(int64_t First, int64_t Last)
{
    const int first = ToRow(First), last = std::min(ToRow(Last), FCount - 1);
    // Only the check state changed, so the cached texts stay.
    if (first <= last)
        emit dataChanged(index(first), index(last), {Qt::CheckStateRole});
}
