#include "protected_memory/PMDocumentListModel.h"

#include "protected_memory/PM.h"
#include "protected_memory/PMFilter.h"

TPMDocumentListModel::TPMDocumentListModel(TPM* Store, QObject* parent) : QAbstractListModel(parent), FStore(Store) {}

void TPMDocumentListModel::SetStore(TPM* Store)
{
    beginResetModel();
    FStore = Store;
    FTexts.clear();
    FTextsMade = 0;
    endResetModel();
}

void TPMDocumentListModel::Refresh()
{
    SetStore(FStore);
}

void TPMDocumentListModel::InvalidateTexts()
{
    FTexts.clear();
    const int n = rowCount();
    if (n > 0)
        emit dataChanged(index(0), index(n - 1), {Qt::DisplayRole});
}

int TPMDocumentListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !FStore)
        return 0;
    const int64_t n = FStore->GetFilteredIndexCount();
    return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}

QVariant TPMDocumentListModel::data(const QModelIndex& index, int role) const
{
    if (!FStore || !index.isValid() || index.row() >= rowCount())
        return QVariant();
    const int row = index.row();
    if (role == Qt::DisplayRole) {
        if (const QString* s = FTexts.object(row))
            return *s;
        const QString text = FStore->GetDescription(row);
        FTexts.insert(row, new QString(text));
        ++FTextsMade;
        return text;
    }
    if (role == Qt::CheckStateRole)
        return TPMFilter::GetChecked(*FStore, row) ? Qt::Checked : Qt::Unchecked;
    return QVariant();
}

bool TPMDocumentListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!FStore || !index.isValid() || role != Qt::CheckStateRole || index.row() >= rowCount())
        return false;
    TPMFilter::SetChecked(*FStore, index.row(), value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags TPMDocumentListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

void TPMDocumentListModel::DeleteFilteredItem(int Row)
{
    if (!FStore)
        return;
    if (Row < 0 || Row >= rowCount()) {
        TPMFilter::DeleteFilteredItem(*FStore, Row); // raises the list-position error
        return;
    }
    beginRemoveRows(QModelIndex(), Row, Row);
    FTexts.clear(); // the rows below move up
    TPMFilter::DeleteFilteredItem(*FStore, Row);
    endRemoveRows();
}

void TPMDocumentListModel::MarksChanged()
{
    const int n = rowCount();
    if (n > 0)
        emit dataChanged(index(0), index(n - 1), {Qt::CheckStateRole});
}

void TPMDocumentListModel::CheckAll()
{
    if (!FStore)
        return;
    TPMFilter::CheckAll(*FStore);
    MarksChanged();
}

void TPMDocumentListModel::UncheckAll()
{
    if (!FStore)
        return;
    TPMFilter::UncheckAll(*FStore);
    MarksChanged();
}

int64_t TPMDocumentListModel::CheckedCount() const
{
    return FStore ? TPMFilter::CheckedCount(*FStore) : 0;
}
