/*
 * Inserts into the slot table by linear probing from the hash's low bits, doubling the table
 * before it would become more than half full, so a probe always meets a free slot.
 */
#include "viewers/TextIndex.h"

#include <QHashFunctions>

#include <cstring>

namespace {

constexpr size_t FirstSize = 64;

} // namespace

TTextIndex::TTextIndex() : FSlots(FirstSize)
{
}

const uint64_t TTextIndex::Seed = QHashSeed::globalSeed();

void TTextIndex::Insert(size_t Hash, int Position)
{
    // At 64 slots, 32 entries fit, since (31+1)*2 = 64 is not above 64; the 33rd gives 66 > 64 and
    // grows the table to 128.
    if ((FCount + 1) * 2 > FSlots.size())
        Grow();
    const size_t mask = FSlots.size() - 1;
    size_t i = Hash & mask;
    while (FSlots[i].Position >= 0)
        i = (i + 1) & mask;
    FSlots[i] = {Hash, Position};
    ++FCount;
}

void TTextIndex::Grow()
{
    // The swap leaves FSlots as the larger empty table. Each entry is placed again under the new
    // mask because hash & mask changes with the size.
    std::vector<TSlot> old(FSlots.size() * 2);
    old.swap(FSlots);
    const size_t mask = FSlots.size() - 1;
    for (const TSlot& s : old)
        if (s.Position >= 0) {
            size_t i = s.Hash & mask;
            while (FSlots[i].Position >= 0)
                i = (i + 1) & mask;
            FSlots[i] = s;
        }
}
