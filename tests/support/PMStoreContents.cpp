/*
 * Reads a store folder's documents back through a freshly loaded TPM, item by item from its index,
 * and prints them by part sizes so that failure messages stay short.
 */
#include "support/PMStoreContents.h"

#include "protected_memory/PM.h"

#include <QFileInfo>
#include <algorithm>

std::ostream& operator<<(std::ostream& os, const TStoredDocument& d)
{
    return os << "{id " << d.Id << ", type " << d.Type << ", JPK " << d.JPK.size() << " b, JWS " << d.JWS.size()
              << " b, PRN " << d.PRN.size() << " b, MTD " << d.MTD.size() << " b}";
}

QList<TStoredDocument> StoredDocuments(const QString& PMFolder)
{
    QList<TStoredDocument> out;
    // A folder without PM.IDX gives an empty list before any store is opened.
    if (!QFileInfo::exists(PMFolder + "/PM.IDX"))
        return out;
    TPM pm(TPMStorageType::IndexAndData, PMFolder);
    pm.LoadIndex();
    for (int64_t i = 0; i < pm.LoadedIndex()->Count(); ++i) {
        const TPMIndexItem* item = pm.LoadedIndex()->GetItems(i);
        TStoredDocument d;
        d.Id = item->JPKId();
        d.Type = item->DocumentType();
        // Each of the four parts is loaded from the data file at the offset and size its index
        // item records.
        d.JPK = pm.Data()->Loaded(item->JPKOffset(), item->JPKSize());
        d.JWS = pm.Data()->Loaded(item->JWSOffset(), item->JWSSize());
        d.PRN = pm.Data()->Loaded(item->PRNOffset(), item->PRNSize());
        d.MTD = pm.Data()->Loaded(item->MTDOffset(), item->MTDSize());
        out.append(d);
    }
    return out;
}

QList<TStoredDocument> StoredDocumentsById(const QString& PMFolder)
{
    QList<TStoredDocument> out = StoredDocuments(PMFolder);
    // stable_sort keeps documents that share an id in their index order.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.Id < b.Id; });
    return out;
}
