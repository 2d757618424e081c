// A hash index of one field of a table: finds the records holding a value in O(1) on
// average. Open addressing over record pointers; the key is read from the record itself,
// so the index stores nothing else and must be told before and after a key changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "KDMCell.h"

class TKDMRecordImpl;

class TKDMRecordIndex {
public:
    explicit TKDMRecordIndex(int cell) : Cell(cell) {}

    void Insert(TKDMRecordImpl* record);
    void Remove(TKDMRecordImpl* record);  // with the key it was inserted under
    void Clear();

    // The match added first, or none.
    TKDMRecordImpl* FindFirst(const TKDMCell& key) const;
    // Every match, in no particular order.
    template <class F>
    void ForEach(const TKDMCell& key, F&& visit) const
    {
        if (Slots.empty())
            return;
        std::uint64_t hash = Hash(key);
        for (std::size_t i = hash & Mask;; i = (i + 1) & Mask) {
            const TSlot& slot = Slots[i];
            if (!slot.Record)
                return;
            if (slot.Record != Tombstone() && slot.Hash == hash && Matches(slot.Record, key))
                visit(slot.Record);
        }
    }

    static std::uint64_t Hash(const TKDMCell& key);

private:
    struct TSlot {
        std::uint64_t Hash;
        TKDMRecordImpl* Record;  // null: never used
    };
    static TKDMRecordImpl* Tombstone() { return reinterpret_cast<TKDMRecordImpl*>(alignof(void*)); }
    bool Matches(const TKDMRecordImpl* record, const TKDMCell& key) const;
    const TKDMCell& KeyOf(const TKDMRecordImpl* record) const;
    void Grow();

    int Cell;
    std::vector<TSlot> Slots;
    std::size_t Mask = 0;
    std::size_t Used = 0;  // live entries and tombstones
    std::size_t Live = 0;
};

// Equality of keys as the field's type: numbers by value (0 equals -0), texts exactly,
// an empty text equal to an empty field.
bool KDMKeysEqual(const TKDMCell& a, const TKDMCell& b);
