/*
 * Reads and writes Qt::CheckStateRole on column 0 of each top-level row of a model. The view
 * overloads only pass on the view's model and current row, with -1 when there is no current index.
 * A null view or model does nothing.
 */
#include "common/gui/CheckListBoxHelper.h"

#include <QAbstractItemView>

namespace {

bool IsChecked(const QAbstractItemModel* model, int row)
{
    // A missing check state reads as 0 (Qt::Unchecked) and a partly checked item as 1, so neither
    // counts.
    return model->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

} // namespace

int TCheckListBoxHelper::CheckedCount(const QAbstractItemModel* model)
{
    if (!model)
        return 0;
    int count = 0;
    for (int row = 0; row < model->rowCount(); ++row)
        if (IsChecked(model, row))
            ++count;
    return count;
}

void TCheckListBoxHelper::UncheckAllButSelected(QAbstractItemModel* model, int selectedRow)
{
    if (!model)
        return;
    for (int row = 0; row < model->rowCount(); ++row)
        if (row != selectedRow && IsChecked(model, row))
            model->setData(model->index(row, 0), Qt::Unchecked, Qt::CheckStateRole);
}

int TCheckListBoxHelper::CheckedCount(const QAbstractItemView* list)
{
    return list ? CheckedCount(list->model()) : 0;
}

void TCheckListBoxHelper::UncheckAllButSelected(QAbstractItemView* list)
{
    if (!list)
        return;
    const QModelIndex current = list->currentIndex();
    UncheckAllButSelected(list->model(), current.isValid() ? current.row() : -1);
}
