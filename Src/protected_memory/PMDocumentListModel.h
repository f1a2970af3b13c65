#pragma once
// The list model of the protected-memory viewer's document list: one row per
// document of the store's filtered list, in its order (the store list
// pattern of common/StoreListModel.h). A row's text is the document's
// description (TPM::GetDescription); its check state is the document's mark.
//
// The model binds itself to the store, which tells it of every filter,
// removal and mark (TPMFilter); the model's own calls below go through
// TPMFilter as well.

#include "common/StoreListModel.h"

#include <cstdint>

class TPM;

class TPMDocumentListModel : public TStoreListModel {
    Q_OBJECT
public:
    explicit TPMDocumentListModel(TPM* Store = nullptr, QObject* parent = nullptr);
    ~TPMDocumentListModel() override;

    TPM* Store() const { return FStore; }
    // Binds another store (null: an empty list); the store must outlive the
    // binding.
    void SetStore(TPM* Store);
    // Every row anew (as the store's filter tells it).
    void Refresh() { ListReset(); }

    // Through the store's filtered list and marks.
    void DeleteFilteredItem(int Row);
    void CheckAll();
    void UncheckAll();
    int64_t CheckedCount() const;

protected:
    int64_t StoreRowCount() const override;
    QString RowText(int Row) const override;
    bool RowChecked(int Row) const override;
    void SetRowChecked(int Row, bool Value) override;

private:
    TPM* FStore = nullptr;
};
