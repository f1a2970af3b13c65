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
