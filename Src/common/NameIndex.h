#pragma once
// An index of names compared without regard to case, as the Windows
// private-profile routines compare section and key names: the names stay
// with the owner, which hands the index a function giving the name of an id,
// and the index keeps only the ids and their names' hashes (8 bytes a slot,
// open addressing, at most half full), so names are compared only where the
// hashes agree. The first id added under a name is the one found.

#include <QStringView>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

class TNameIndex {
public:
    // Equal names (Qt's comparison without case, code point by code point)
    // always hash alike: ASCII letters are folded in place, other characters
    // as whole code points.
    static size_t Hash(QStringView name)
    {
        uint64_t h = 0;
        const qsizetype n = name.size();
        for (qsizetype i = 0; i < n; ++i) {
            char32_t u = name[i].unicode();
            if (u < 0x80) {
                if (u >= 'A' && u <= 'Z')
                    u += 'a' - 'A';
            } else {
                if (QChar::isHighSurrogate(u) && i + 1 < n && name[i + 1].isLowSurrogate())
                    u = QChar::surrogateToUcs4(char16_t(u), name[++i].unicode());
                u = QChar::toCaseFolded(u);
            }
            h = h * 31 + u;
        }
        // The low bits choose the slot: mix the high ones into them.
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        return size_t(h ^ (h >> 33));
    }
    static bool Same(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

    TNameIndex() = default;
    TNameIndex(const TNameIndex& other) { *this = other; }
    TNameIndex(TNameIndex&&) noexcept = default;
    TNameIndex& operator=(TNameIndex&&) noexcept = default;
    TNameIndex& operator=(const TNameIndex& other)
    {
        if (this != &other) {
            FSlots.reset(other.FCapacity ? new uint64_t[other.FCapacity] : nullptr);
            std::copy_n(other.FSlots.get(), other.FCapacity, FSlots.get());
            FCapacity = other.FCapacity;
            FCount = other.FCount;
        }
        return *this;
    }

    // Whether the index was made (Clear() unmakes it); an index made for no
    // names finds none.
    bool IsMade() const { return FCapacity != 0; }
    // Makes the index empty, with room for about `names` names.
    void Make(size_t names)
    {
        uint32_t capacity = 8;
        while (capacity < names * 2)
            capacity *= 2;
        FSlots.reset(new uint64_t[capacity]());
        FCapacity = capacity;
        FCount = 0;
    }
    void Clear()
    {
        FSlots.reset();
        FCapacity = 0;
        FCount = 0;
    }

    // The id of the name, or -1.
    template <typename NameOf> int64_t Find(QStringView name, NameOf nameOf) const
    {
        if (FCount == 0)
            return -1;
        const uint32_t hash = uint32_t(Hash(name));
        const size_t mask = FCapacity - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const uint64_t slot = FSlots[i];
            if (slot == 0)
                return -1;
            if (SlotHash(slot) == hash && Same(nameOf(SlotId(slot)), name))
                return SlotId(slot);
        }
    }

    // Adds the id under its name unless the name is there already; false then.
    template <typename NameOf> bool Add(uint32_t id, NameOf nameOf)
    {
        if ((size_t(FCount) + 1) * 2 > FCapacity)
            Grow();
        const QStringView name = nameOf(id);
        const uint32_t hash = uint32_t(Hash(name));
        const size_t mask = FCapacity - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const uint64_t slot = FSlots[i];
            if (slot == 0) {
                FSlots[i] = uint64_t(hash) << 32 | (uint64_t(id) + 1);
                ++FCount;
                return true;
            }
            if (SlotHash(slot) == hash && Same(nameOf(SlotId(slot)), name))
                return false;
        }
    }

private:
    // A slot holds 32 bits of the name's hash, which also choose the slot, and
    // the id + 1; 0 is a free slot.
    static uint32_t SlotHash(uint64_t slot) { return uint32_t(slot >> 32); }
    static uint32_t SlotId(uint64_t slot) { return uint32_t(slot) - 1; }

    void Grow()
    {
        std::unique_ptr<uint64_t[]> old = std::move(FSlots);
        const uint32_t oldCapacity = FCapacity;
        FCapacity = FCapacity ? FCapacity * 2 : 8;
        FSlots.reset(new uint64_t[FCapacity]());
        const size_t mask = FCapacity - 1;
        for (uint32_t n = 0; n < oldCapacity; ++n) {
            const uint64_t slot = old[n];
            if (slot == 0)
                continue;
            size_t i = SlotHash(slot) & mask;
            while (FSlots[i] != 0)
                i = (i + 1) & mask;
            FSlots[i] = slot;
        }
    }

    std::unique_ptr<uint64_t[]> FSlots;
    uint32_t FCapacity = 0; // a power of two, or 0
    uint32_t FCount = 0;
};
