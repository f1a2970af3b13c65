/*
 * Maps an object's distinct keys to their entries in an open-addressing table, probing linearly
 * under the run's keyed hash.
 */
#include "MemberTable.h"

#include "KeyedHash.h"

TMemberTable::TMemberTable(const TJsonElement& Object, uint64_t Enough) : FDoc(Object.Document()), FSlots(16, 0)
{
    for (auto m = Object.begin(), end = Object.end(); m != end && FCount < Enough; ++m) {
        uint32_t& slot = FSlots[Slot(m.Key())];
        const bool added = slot == 0;
        slot = m.KeyAt() + 1; // the last member holding the key counts
        // With 16 slots the table doubles when the twelfth distinct key lands (12*4 >= 16*3), so a
        // free slot always ends a probe.
        if (added && ++FCount * 4 >= FSlots.size() * 3)
            Grow();
    }
}

size_t TMemberTable::Slot(std::string_view Key) const
{
    // The mask needs a power-of-two slot count, which 16 and doubling keep.
    const size_t mask = FSlots.size() - 1;
    size_t i = size_t(TKeyedHash::Of(Key)) & mask;
    while (FSlots[i] && FDoc->At(FSlots[i] - 1).Text() != Key)
        i = (i + 1) & mask;
    return i;
}

// Three quarters full: twice the room.
void TMemberTable::Grow()
{
    std::vector<uint32_t> old(FSlots.size() * 2, 0);
    old.swap(FSlots);
    for (uint32_t place : old)
        if (place)
            FSlots[Slot(FDoc->At(place - 1).Text())] = place;
}

TJsonElement TMemberTable::Find(std::string_view Key) const
{
    if (!FDoc)
        return {};
    const uint32_t place = FSlots[Slot(Key)];
    // The slot holds the key's entry plus one, which is its value's entry.
    return place ? FDoc->At(place) : TJsonElement();
}
