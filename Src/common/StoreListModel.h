#pragma once
// The list model over the filtered rows of a record or document store: the
// one pattern every store list follows.
//
// The store tells the model its changes through IListChangeNotice (the model
// is bound to it by the subclass); the model keeps its own row count, taken
// at every reset and removal, so that Qt sees the rows it was told of. A
// row's text is made when a view asks for it (RowText) and kept in a bounded
// cache; large stores hold hundreds of thousands of rows, so nothing is
// copied per row. Rows are checkable: the check state is the row's mark.

#include "common/ListChangeNotice.h"

#include <QAbstractListModel>
#include <QCache>
#include <QString>
#include <cstdint>

class TStoreListModel : public QAbstractListModel, public IListChangeNotice {
    Q_OBJECT
public:
    explicit TStoreListModel(QObject* parent = nullptr);

    // The language changed: every text anew.
    void InvalidateTexts();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // IListChangeNotice
    void ListReset() override;
    void RowsChanged(int64_t First, int64_t Last) override;
    void RowsRemoved(int64_t First, int64_t Last) override;
    void MarksChanged(int64_t First, int64_t Last) override;

    // Rows whose text was made since the last reset (for tests: the model
    // must not make texts of rows nobody looked at).
    int64_t TextsMade() const { return FTextsMade; }
    // The most texts kept at once.
    static constexpr int CacheSize = 4096;

protected:
    // The store's side, for rows below StoreRowCount().
    virtual int64_t StoreRowCount() const = 0;
    // The text of a row; never throws.
    virtual QString RowText(int Row) const = 0;
    virtual bool RowChecked(int Row) const = 0;
    // Changes the mark in the store, which tells the model.
    virtual void SetRowChecked(int Row, bool Value) = 0;

private:
    int FCount = 0;
    mutable QCache<int, QString> FTexts{CacheSize};
    mutable int64_t FTextsMade = 0;
};
