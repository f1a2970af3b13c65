/*
 * Binds a list model to one store as its change notice and answers row count, text and marks from
 * the store's filtered list. Mark and removal calls go through TPMFilter, which tells the bound
 * model of each change.
 */
#include "protected_memory/PMDocumentListModel.h"

#include "protected_memory/PM.h"
#include "protected_memory/PMFilter.h"

TPMDocumentListModel::TPMDocumentListModel(TPM* Store, QObject* parent) : TStoreListModel(parent)
{
    SetStore(Store);
}

TPMDocumentListModel::~TPMDocumentListModel()
{
    // The notice is cleared only while it still points at this model, so a model that took the
    // store over later keeps it.
    if (FStore && FStore->ChangeNotice() == this)
        FStore->SetChangeNotice(nullptr);
}

void TPMDocumentListModel::SetStore(TPM* Store)
{
    if (FStore && FStore->ChangeNotice() == this)
        FStore->SetChangeNotice(nullptr);
    FStore = Store;
    if (FStore)
        FStore->SetChangeNotice(this);
    // The rows are rebuilt, so none from the former store remain.
    ListReset();
}

int64_t TPMDocumentListModel::StoreRowCount() const
{
    // Without a store there are no rows.
    return FStore ? FStore->GetFilteredIndexCount() : 0;
}

QString TPMDocumentListModel::RowText(int Row) const
{
    return FStore->GetDescription(Row);
}

bool TPMDocumentListModel::RowChecked(int Row) const
{
    return TPMFilter::GetChecked(*FStore, Row);
}

void TPMDocumentListModel::SetRowChecked(int Row, bool Value)
{
    TPMFilter::SetChecked(*FStore, Row, Value);
}

void TPMDocumentListModel::DeleteFilteredItem(int Row)
{
    if (FStore)
        TPMFilter::DeleteFilteredItem(*FStore, Row);
}

void TPMDocumentListModel::CheckAll()
{
    if (FStore)
        TPMFilter::CheckAll(*FStore);
}

void TPMDocumentListModel::UncheckAll()
{
    if (FStore)
        TPMFilter::UncheckAll(*FStore);
}

int64_t TPMDocumentListModel::CheckedCount() const
{
    return FStore ? TPMFilter::CheckedCount(*FStore) : 0;
}
