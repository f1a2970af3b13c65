#pragma once
// The catalogue's choice of protected-memory store (one file per document, or
// index and data files) set for a test and restored when the scope ends.
// Header-only: it needs the protected-memory library, which the tests that
// use it link.

#include "protected_memory/PMInfo.h"

class TStoreKindScope {
public:
    explicit TStoreKindScope(bool SeparateFiles) { PMInfo().SetSaveDataInSeparateFiles(SeparateFiles); }
    ~TStoreKindScope() { PMInfo().SetSaveDataInSeparateFiles(FSaved); }
    TStoreKindScope(const TStoreKindScope&) = delete;
    TStoreKindScope& operator=(const TStoreKindScope&) = delete;

private:
    bool FSaved = PMInfo().SaveDataInSeparateFiles();
};
