#include "KeptHashes.h"

#include "KeyedHash.h"

#include <new>

TKeptHashes::TKeptHashes() : FKey(TKeyedHash::Of("places") | 1), FKept(16, TPlaceHash{FKey})
{
}

bool TKeptHashes::Find(uint32_t At, THashed& Found) const
{
    if (const auto kept = FKept.find(At); kept != FKept.end()) {
        Found = {kept->second, 1};
        return true;
    }
    if (!FRecent)
        return false;
    const TSlot& slot = FRecent[RecentSlot(At)];
    if (slot.Place != At + 1)
        return false;
    Found = {slot.Hash, slot.Work};
    return true;
}

void TKeptHashes::Put(uint32_t At, const THashed& Hashed)
{
    if (Hashed.Work >= KeptWork) {
        FKept.emplace(At, Hashed.Hash);
        return;
    }
    if (!FRecent) {
        FRecent.reset(static_cast<TSlot*>(std::calloc(RecentSlots, sizeof(TSlot))));
        if (!FRecent)
            throw std::bad_alloc();
    }
    FRecent[RecentSlot(At)] = {At + 1, uint32_t(Hashed.Work), Hashed.Hash};
}
