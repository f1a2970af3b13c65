#include "DifferentItems.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

// The different items seen so far, in a table by their hashes: each slot
// an item's place and eight bits of its hash, so that an item is compared
// only with the items of its hash. The table grows with the items (an array
// of one item repeated takes nothing): at three quarters full it is made
// anew twice the size and refilled from the array's start, the items so far
// all different, so the old table is gone before the new one is made. The
// first item equal to one before it ends the check.
bool AllDifferent(const TJsonElement& Array, TValueEquality& Equality)
{
    if (Array.Count() < 2)
        return true;
    const TJsonDocument& doc = *Array.Document();
    struct [[gnu::packed]] TSlot {
        uint32_t Place; // + 1; 0: free
        uint8_t Tag;
    };
    // The first table lives here: the arrays of a nest, checked at every
    // level, take no memory of the heap. A larger one is zeroed by calloc:
    // zero pages until used.
    struct TFree {
        void operator()(TSlot* p) const { std::free(p); }
    };
    constexpr size_t FirstSize = 16;
    TSlot first[FirstSize] = {};
    size_t size = FirstSize;
    std::unique_ptr<TSlot[], TFree> large;
    TSlot* table = first;
    // Puts Item into the table; false when it holds an equal item
    // (Different: it holds none).
    auto put = [&](const TJsonElement& Item, bool Different) {
        const uint64_t h = Equality.Hash(Item);
        const auto tag = uint8_t(h >> 56);
        const size_t mask = size - 1;
        for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
            TSlot& slot = table[i];
            if (!slot.Place) {
                slot = {Item.At() + 1, tag};
                return true;
            }
            if (!Different && slot.Tag == tag && Equality.Equal(doc.At(slot.Place - 1), Item))
                return false;
        }
    };
    size_t held = 0;
    for (auto item = Array.begin(), end = Array.end(); item != end; ++item) {
        if (!put(*item, false))
            return false;
        if (++held * 4 < size * 3)
            continue;
        large.reset();
        size *= 2;
        large.reset(static_cast<TSlot*>(std::calloc(size, sizeof(TSlot))));
        if (!large)
            throw std::bad_alloc();
        table = large.get();
        auto next = item;
        ++next;
        for (auto again = Array.begin(); again != next; ++again)
            put(*again, true);
    }
    return true;
}
