#include "protected_memory/PMStoreCheck.h"

#include "common/Exception.h"
#include "protected_memory/PMInfo.h"
#include "protected_memory/PMStoredIds.h"

#include <algorithm>

int64_t TPMStoreCheck::LowestNotWhole() const
{
    return NotWhole.isEmpty() ? -1 : *std::min_element(NotWhole.begin(), NotWhole.end());
}

TPMStoreCheck CheckPMStore(const QString& Folder, bool, const TPMStoreCheckScope&)
{
    TPMStoreCheck check;
    const bool separate = PMInfo().SaveDataInSeparateFiles();
    try {
        for (const bool kind : {false, true}) {
            PMInfo().SetSaveDataInSeparateFiles(kind);
            check.Whole.unite(PMStoredIds(Folder));
        }
    } catch (const Exception&) {
        check.Readable = false;
    }
    PMInfo().SetSaveDataInSeparateFiles(separate);
    return check;
}
