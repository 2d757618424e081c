/*
 * Checks and builds a table's fixed description and answers field lookups by name. Make gives each
 * field its position, rejects invalid, reserved or case-insensitively repeated names and
 * out-of-range types, gives only data and enum fields a cell with its default, and picks the
 * auto-numbered field. It then fills NameHashes and the exact-spelling slots, which FieldIndex
 * reads: an exact-spelling probe first, then a case-insensitive scan filtered by hash.
 */
#include "KDMTableSchema.h"

#include <cstring>
#include <unordered_map>

#include "AsciiNames.h"
#include "KDMConvert.h"

bool KDMSameName(std::string_view a, std::string_view b)
{
    return SameAsciiName(a, b);
}

// Upper-case ASCII letters are lowered before each byte is mixed in, so names that differ only in
// case hash alike, matching KDMSameName; the duplicate check and FieldIndex's fallback rely on
// this.
std::uint32_t KDMNameHash(std::string_view name)
{
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return h;
}

// The first property whose key matches case-insensitively wins; an absent property and an empty
// value both come back as an empty string.
std::string KDMPropertyValue(const TKDMFieldInfo& info, std::string_view name)
{
    for (auto& [key, value] : info.Properties) {
        if (KDMSameName(key, name))
            return value;
    }
    return {};
}

namespace {

// A valid name has 1 to 128 characters, starts with an ASCII letter or underscore and goes on with
// letters, digits or underscores: "_x1" passes, "2nd" and "a-b" fail.
bool ValidName(std::string_view name)
{
    if (name.empty() || name.size() > 128)
        return false;
    auto start = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    if (!start(name[0]))
        return false;
    for (char c : name) {
        if (!start(c) && !(c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<TKDMTableSchema> TKDMTableSchema::Make(const TKDMTableInfo& info)
{
    if (!ValidName(info.Name)) {
        throw EKDMException("表名 \"" + info.Name + "\" 不合法", kdmeSchema);
    }
    auto schema = std::make_shared<TKDMTableSchema>();
    schema->Info = info;
    // Names seen so far by hash: a file may name any number of fields.
    std::unordered_multimap<std::uint32_t, std::size_t> seen;
    seen.reserve(info.Fields.size());
    for (std::size_t i = 0; i < info.Fields.size(); ++i) {
        auto& field = schema->Info.Fields[i];
        field.Position = static_cast<int>(i);
        if (!ValidName(field.Name)) {
            throw EKDMException("表 " + info.Name + " 的字段名 \"" + field.Name + "\" 不合法",
                                kdmeSchema);
        }
        // Files keep the order of records in a column of this name.
        if (KDMSameName(field.Name, "_seq")) {
            throw EKDMException("表 " + info.Name + " 的字段名 _seq 是保留的名称", kdmeSchema);
        }
        std::uint32_t hash = KDMNameHash(field.Name);
        // Only fields with the same folded hash are compared, so "Name" after "NAME" lands in the
        // same bucket and is rejected.
        auto [first, last] = seen.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            if (KDMSameName(schema->Info.Fields[it->second].Name, field.Name)) {
                throw EKDMException("表 " + info.Name + " 的字段 " + field.Name + " 重复",
                                    kdmeSchema);
            }
        }
        seen.emplace(hash, i);
        // The check takes each enumeration as one contiguous range between its first and last
        // value.
        if (field.DataType < dtString || field.DataType > dtBoolean || field.Kind < fkData ||
            field.Kind > fkNestedTable) {
            throw EKDMException("表 " + info.Name + " 的字段 " + field.Name + " 类型不合法",
                                kdmeSchema);
        }
        // Fields of any other kind get -1 and no cell; fields of kinds data, computed, enum give
        // CellOf {0, -1, 1} and CellCount 2.
        bool stored = field.Kind == fkData || field.Kind == fkEnum;
        schema->CellOf.push_back(stored ? schema->CellCount++ : -1);
        schema->NameHashes.push_back(hash);
        if (stored) {
            TKDMCell value;
            // An empty default leaves the cell default-constructed; any other text is converted
            // for the field's type.
            if (!field.DefaultValue.empty())
                value = KDMCellFromText(field, field.DefaultValue);
            schema->Defaults.push_back(std::move(value));
            // The property's value is compared without case; if several integer fields ask for it,
            // the last one is kept.
            if (field.DataType == dtInteger &&
                KDMSameName(KDMPropertyValue(field, "AutoInc"), "true")) {
                schema->AutoIdField = static_cast<int>(i);
            }
        }
    }
    schema->IndexExactNames();
    return schema;
}

namespace {

// Field names are short: the length and the first and last eight bytes (four, one for
// shorter names) tell them apart, and for names of up to 16 bytes they cover the whole
// name. Hashing and comparing those words takes a few instructions instead of work per
// byte.
struct TNameWords {
    std::uint64_t Head = 0;
    std::uint64_t Tail = 0;
};

// For 1 to 3 bytes the first, middle and last bytes are packed, which for those lengths is every
// byte ("ab" gives a, b, b); an empty name gives zeros, told apart by its size.
TNameWords WordsOf(std::string_view name)
{
    TNameWords w;
    if (name.size() >= 8) {
        std::memcpy(&w.Head, name.data(), 8);
        std::memcpy(&w.Tail, name.data() + name.size() - 8, 8);
    } else if (name.size() >= 4) {
        // Fixed-size loads, overlapping for short names: a copy of a length known only
        // now would be a call.
        std::uint32_t head = 0, tail = 0;
        std::memcpy(&head, name.data(), 4);
        std::memcpy(&tail, name.data() + name.size() - 4, 4);
        w.Head = head;
        w.Tail = tail;
    } else if (!name.empty()) {
        auto byte = [&](std::size_t i) {
            return std::uint64_t{static_cast<unsigned char>(name[i])};
        };
        w.Head = byte(0) | byte(name.size() / 2) << 8 | byte(name.size() - 1) << 16;
    }
    return w;
}

// The slot comes from the top bits, where every input bit has had its say.
std::size_t SlotOf(const TNameWords& w, std::size_t size, int shift)
{
    // The size is mixed in so names with equal words but different lengths land apart.
    std::uint64_t h = w.Head * 0x9E3779B97F4A7C15ULL ^ (w.Tail + size);
    h ^= h >> 32;
    h *= 0xC2B2AE3D27D4EB4FULL;
    return static_cast<std::size_t>(h >> shift);
}

}  // namespace

// The slot count is the smallest power of two of at least 16 and twice the field count, so at most
// half the slots are used and every probe meets a free slot: 20 fields give 64 slots and
// ExactShift 58.
void TKDMTableSchema::IndexExactNames()
{
    std::size_t size = 16;
    ExactShift = 60;
    while (size < 2 * Info.Fields.size()) {
        size *= 2;
        --ExactShift;
    }
    ExactSlots.assign(size, TExactSlot{});
    for (std::size_t i = 0; i < Info.Fields.size(); ++i) {
        const std::string& name = Info.Fields[i].Name;
        TNameWords words = WordsOf(name);
        std::size_t slot = SlotOf(words, name.size(), ExactShift);
        while (ExactSlots[slot].Index >= 0) slot = (slot + 1) & (size - 1);
        ExactSlots[slot] = {words.Head, words.Tail, name.size(), static_cast<int>(i)};
    }
}

int TKDMTableSchema::ExactFieldIndex(std::string_view name) const
{
    // Empty only when the slots were never built, as in a default-made schema.
    if (ExactSlots.empty())
        return -1;
    TNameWords words = WordsOf(name);
    std::size_t mask = ExactSlots.size() - 1;
    for (std::size_t slot = SlotOf(words, name.size(), ExactShift); ExactSlots[slot].Index >= 0;
         slot = (slot + 1) & mask) {
        const TExactSlot& s = ExactSlots[slot];
        // Size, Head and Tail together fix a name of up to 16 bytes; longer names are compared in
        // full. The match is case-sensitive, so another spelling misses here.
        if (s.Head == words.Head && s.Tail == words.Tail && s.Size == name.size() &&
            (name.size() <= 16 || Info.Fields[s.Index].Name == name)) {
            return s.Index;
        }
    }
    return -1;
}

int TKDMTableSchema::FieldIndex(std::string_view name) const
{
    if (int index = ExactFieldIndex(name); index >= 0)
        return index;
    // Fallback for spellings that differ in case: a linear scan where the hash skips most string
    // comparisons; -1 when nothing matches.
    std::uint32_t h = KDMNameHash(name);
    for (std::size_t i = 0; i < NameHashes.size(); ++i) {
        if (NameHashes[i] == h && KDMSameName(Info.Fields[i].Name, name))
            return static_cast<int>(i);
    }
    return -1;
}
