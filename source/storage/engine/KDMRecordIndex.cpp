/*
 * A hash index over one cell of each record, using linear probing in a power-of-two slot array.
 * Insert and Remove hash the key read from the record at that moment, so Remove must run before a
 * key changes and Insert after it. Removed entries leave tombstones, which keep probe chains
 * intact until Grow rebuilds the array without them.
 */
#include "KDMRecordIndex.h"

#include <cstring>
#include <functional>
#include <string_view>

#include "KDMRecordImpl.h"

namespace {

// Blank keys hash to 0; every other key has the top bit set, so the two never meet while
// the low bits, which pick the slot, stay as the hash made them.
constexpr std::uint64_t Taken = 1ULL << 63;

// Folds the high bits into the low bits that pick the slot, so keys that differ only in their high
// bits still spread out.
std::uint64_t Mix(std::uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return x;
}

}  // namespace

bool KDMKeysEqual(const TKDMCell& a, const TKDMCell& b)
{
    auto ka = a.Kind(), kb = b.Kind();
    // Null and empty text count as one blank key and equal only each other. Otherwise the kinds
    // must match, so integer 1 and float 1.0 differ.
    bool blankA = ka == TKDMCell::ckNull || (ka == TKDMCell::ckText && a.GetText().empty());
    bool blankB = kb == TKDMCell::ckNull || (kb == TKDMCell::ckText && b.GetText().empty());
    if (blankA || blankB)
        return blankA && blankB;
    if (ka != kb)
        return false;
    switch (ka) {
        case TKDMCell::ckFloat:
            // Compared with ==, so 0 equals -0 and a NaN key equals nothing.
            return a.GetFloat() == b.GetFloat();
        case TKDMCell::ckInteger:
            return a.GetInteger() == b.GetInteger();
        case TKDMCell::ckBoolean:
            return a.GetBoolean() == b.GetBoolean();
        case TKDMCell::ckText:
            return a.GetText() == b.GetText();
        case TKDMCell::ckNull:
            return true;
    }
    return false;
}

std::uint64_t TKDMRecordIndex::Hash(const TKDMCell& key)
{
    switch (key.Kind()) {
        case TKDMCell::ckNull:
            return 0;
        case TKDMCell::ckText:
            return key.GetText().empty() ? 0 : std::hash<std::string_view>{}(key.GetText()) | Taken;
        case TKDMCell::ckFloat: {
            double v = key.GetFloat();
            // Equal keys must hash alike, and 0 == -0 even though their bits differ.
            if (v == 0)
                v = 0;  // -0 and 0 are one key
            std::uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            return Mix(bits) | Taken;
        }
        case TKDMCell::ckInteger:
            return Mix(static_cast<std::uint64_t>(key.GetInteger())) | Taken;
        case TKDMCell::ckBoolean:
            // Booleans get fixed hashes, both nonzero and so distinct from the blank hash.
            return key.GetBoolean() ? 3 : 5;
    }
    return 0;
}

const TKDMCell& TKDMRecordIndex::KeyOf(const TKDMRecordImpl* record) const
{
    return record->Cells[Cell];
}

bool TKDMRecordIndex::Matches(const TKDMRecordImpl* record, const TKDMCell& key) const
{
    return KDMKeysEqual(KeyOf(record), key);
}

void TKDMRecordIndex::Grow()
{
    // With 64 slots, Insert calls Grow once 48 are used. The array then doubles to 128 if at least
    // 16 entries are live; otherwise it is rebuilt at 64 with the tombstones dropped.
    std::size_t size = Slots.empty() ? 64 : Slots.size();
    // Double only when live entries fill the table; tombstones alone just need a rebuild.
    if (Live * 2 >= size / 2)
        size *= 2;
    std::vector<TSlot> old = std::move(Slots);
    Slots.assign(size, TSlot{0, nullptr});
    Mask = size - 1;
    Used = Live = 0;
    for (const TSlot& slot : old) {
        if (!slot.Record || slot.Record == Tombstone())
            continue;
        std::size_t i = slot.Hash & Mask;
        while (Slots[i].Record) i = (i + 1) & Mask;
        Slots[i] = slot;
        ++Used;
        ++Live;
    }
}

void TKDMRecordIndex::Insert(TKDMRecordImpl* record)
{
    if ((Used + 1) * 4 > Slots.size() * 3)
        Grow();
    std::uint64_t hash = Hash(KeyOf(record));
    // The probe takes the first empty slot or tombstone on the chain; only an empty slot adds to
    // Used.
    std::size_t i = hash & Mask;
    while (Slots[i].Record && Slots[i].Record != Tombstone()) i = (i + 1) & Mask;
    if (!Slots[i].Record)
        ++Used;
    Slots[i] = {hash, record};
    ++Live;
}

void TKDMRecordIndex::Remove(TKDMRecordImpl* record)
{
    if (Slots.empty())
        return;
    std::uint64_t hash = Hash(KeyOf(record));
    // Tombstones are non-null, so the walk passes them and stops only at a never-used slot. A
    // record not found is ignored, and Used stays the same because the tombstone still fills the
    // slot.
    for (std::size_t i = hash & Mask; Slots[i].Record; i = (i + 1) & Mask) {
        if (Slots[i].Record == record) {
            Slots[i].Record = Tombstone();
            --Live;
            return;
        }
    }
}

void TKDMRecordIndex::Clear()
{
    Slots.clear();
    Mask = Used = Live = 0;
}

TKDMRecordImpl* TKDMRecordIndex::FindFirst(const TKDMCell& key) const
{
    TKDMRecordImpl* first = nullptr;
    // Visits every match and keeps the one with the smallest Sequence, which is the earliest
    // added.
    ForEach(key, [&](TKDMRecordImpl* r) {
        if (!first || r->Sequence < first->Sequence)
            first = r;
    });
    return first;
}
