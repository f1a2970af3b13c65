#pragma once
// The list model of the protected-memory viewer's document list: one row per
// document of the store's filtered list, in its order. Large stores hold
// hundreds of thousands of documents, so the model copies nothing per row: the
// store keeps all entries and the filtered ones (two lists of references), the
// row count is the filtered count, and a row's text (TPM::GetDescription) is
// made when a view asks for it and kept in a bounded cache.
//
// Rows are checkable: the check state is the document's mark (TPMFilter).
// After every TPMFilter::Filter call Refresh(); removals and marks go through
// the model so that views follow.

#include <QAbstractListModel>
#include <QCache>
#include <QString>
#include <cstdint>

class TPM;

class TPMDocumentListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TPMDocumentListModel(TPM* Store = nullptr, QObject* parent = nullptr);

    TPM* Store() const { return FStore; }
    // Binds another store (null: an empty list).
    void SetStore(TPM* Store);
    // The filtered list was rebuilt: every row anew.
    void Refresh();
    // The language changed: the kind names in the texts anew.
    void InvalidateTexts();

    // Through the store's filtered list and marks.
    void DeleteFilteredItem(int Row);
    void CheckAll();
    void UncheckAll();
    int64_t CheckedCount() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Rows whose text was made since the last Refresh (for tests: the model
    // must not make texts of rows nobody looked at).
    int64_t TextsMade() const { return FTextsMade; }
    // The most texts kept at once.
    static constexpr int CacheSize = 4096;

private:
    void MarksChanged();

    TPM* FStore = nullptr;
    mutable QCache<int, QString> FTexts{CacheSize};
    mutable int64_t FTextsMade = 0;
};
