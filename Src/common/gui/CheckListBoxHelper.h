#pragma once
// Two operations of every check list (a list view whose items carry check
// boxes): the number of checked items, and unchecking every item but the
// selected one. They work on the rows of column 0 at the top level of any
// item view's model; "checked" is Qt::Checked (a partly checked item does not
// count). The selected item is the view's current index.

class QAbstractItemModel;
class QAbstractItemView;

struct TCheckListBoxHelper {
    // The number of checked items (0 for an empty list or no model).
    static int CheckedCount(const QAbstractItemView* list);
    // Unchecks every checked item except the selected one, which keeps its
    // state; with no item selected every item is unchecked. Only checked items
    // that are not selected are written to.
    static void UncheckAllButSelected(QAbstractItemView* list);

    // The same on a model, with the selected row given (-1 for none).
    static int CheckedCount(const QAbstractItemModel* model);
    static void UncheckAllButSelected(QAbstractItemModel* model, int selectedRow);
};
