#pragma once
// The different keys of an object, each with the last member that holds it:
// where a key is held more than once, its last value counts (as most JSON
// readers keep it). Only the different keys take room, as their places
// among the document's entries: an object of one key repeated takes
// nothing, whatever its size.

#include "JsonDocument.h"

#include <cstdint>
#include <string_view>
#include <vector>

class TMemberTable {
public:
    // Reads Object's members until Enough different keys are found.
    explicit TMemberTable(const TJsonElement& Object, uint64_t Enough = UINT64_MAX);

    // The different keys found.
    uint64_t Count() const { return FCount; }
    // The value of the last member with Key (a null element: none).
    TJsonElement Find(std::string_view Key) const;
    // Calls Visit(key, value) for each different key.
    template <class TVisit> void ForEach(TVisit Visit) const
    {
        for (uint32_t place : FSlots)
            if (place)
                Visit(FDoc->At(place - 1).Text(), FDoc->At(place));
    }

private:
    // The slot of Key: where it is, or the free one where it goes.
    size_t Slot(std::string_view Key) const;
    void Grow();

    const TJsonDocument* FDoc = nullptr;
    std::vector<uint32_t> FSlots; // a key's place + 1; 0: free
    uint64_t FCount = 0;
};

// Calls Visit(it) for each member of Object (it: the member's iterator)
// that no later member's key repeats, in the object's order: a key held more
// than once counts with its last member alone, whatever it holds.
template <class TVisit> void ForEachLastMember(const TJsonElement& Object, TVisit Visit)
{
    if (Object.Kind() != TJsonKind::Object)
        return;
    // A few members are compared with each other; more are looked up.
    if (Object.Count() <= 16) {
        for (auto m = Object.begin(), end = Object.end(); m != end; ++m) {
            bool last = true;
            auto later = m;
            for (++later; last && later != end; ++later)
                last = later.Key() != m.Key();
            if (last)
                Visit(m);
        }
        return;
    }
    const TMemberTable members(Object);
    for (auto m = Object.begin(), end = Object.end(); m != end; ++m)
        if (members.Find(m.Key()) == *m)
            Visit(m);
}
