/*
 * Keeps hashes by place: costly ones in a lasting map, cheap ones in a table allocated at first
 * use, where a newer value overwrites the one sharing its slot.
 */
#include "KeptHashes.h"

#include "KeyedHash.h"

#include <new>

TKeptHashes::TKeptHashes() : FKey(TKeyedHash::Of("places") | 1), FKept(16, TPlaceHash{FKey})
{
}

// A value is in one of the two at most; most are recent ones.
bool TKeptHashes::Find(uint32_t At, THashed& Found) const
{
    if (FRecent) {
        const TSlot& slot = FRecent[RecentSlot(At)];
        // Places are stored plus one, so the zeroed slots calloc gives read as free; a slot
        // holding another place falls through to the map.
        if (slot.Place == At + 1) {
            Found = {slot.Hash, slot.Work};
            return true;
        }
    }
    if (FKept.empty())
        return false;
    const auto kept = FKept.find(At);
    if (kept == FKept.end())
        return false;
    // A kept hash counts as one entry of work for the values around it.
    Found = {kept->second, 1};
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
