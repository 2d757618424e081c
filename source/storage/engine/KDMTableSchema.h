// The fixed description of a table, shared by the table and every record made from it,
// so that a record taken out of its table can still name and read its fields.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "KDMCell.h"
#include "KDMInterface.h"

struct TKDMTableSchema {
    TKDMTableInfo Info;
    std::vector<int> CellOf;  // field -> cell of the record, -1 when computed on read
    int CellCount = 0;
    bool IsStored(int field) const { return CellOf[field] >= 0; }
    std::vector<TKDMCell> Defaults;  // by cell
    int AutoIdField = -1;            // filled with the next number when a record is added

    // Validates names and types; raises EKDMException.
    static std::shared_ptr<TKDMTableSchema> Make(const TKDMTableInfo& info);

    // -1 when there is no field of that name; case does not matter.
    int FieldIndex(std::string_view name) const;

private:
    // Names are nearly always asked for as the schema spells them: an open-addressing
    // table of the exact spellings answers those without folding case.
    void IndexExactNames();
    int ExactFieldIndex(std::string_view name) const;

    std::vector<std::uint32_t> NameHashes;
    struct TExactSlot {
        std::uint64_t Head = 0;  // the name's first and last eight bytes
        std::uint64_t Tail = 0;
        std::size_t Size = 0;
        int Index = -1;  // the field, or -1 for a free slot
    };
    std::vector<TExactSlot> ExactSlots;  // a power of two long
    int ExactShift = 60;                 // 64 - log2 of the slot count
};

// Case-insensitive comparison of ASCII names.
bool KDMSameName(std::string_view a, std::string_view b);
std::uint32_t KDMNameHash(std::string_view name);
std::string KDMPropertyValue(const TKDMFieldInfo& info, std::string_view name);
