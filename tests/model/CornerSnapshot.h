// The stored corner fields of every square and child square record, to check that a
// node write reached exactly the copies it should and nothing else.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "SquareBase.h"
#include "SquareGrid.h"

inline constexpr TCorner kCorners[4] = {cnA, cnB, cnC, cnD};

// NaturalHA … NaturalHD, then DesignHA … DesignHD, as stored.
using TCornerFields = std::array<std::string, 8>;
// Every square and child square record by name.
using TSnapshot = std::map<std::string, TCornerFields>;

inline std::size_t Slot(TCorner corner, bool isNatural)
{
    return static_cast<std::size_t>(corner) + (isNatural ? 0 : 4);
}

inline TCornerFields CornerFields(IKDMRecord* record)
{
    TCornerFields fields;
    for (TCorner corner : kCorners) {
        for (bool natural : {true, false}) {
            fields[Slot(corner, natural)] =
                record->FieldByName(CornerFieldName(corner, natural))->AsString();
        }
    }
    return fields;
}

inline TSnapshot Snapshot(const TSquareGrid& grid)
{
    TSnapshot snapshot;
    for (IKDMTable* table : {grid.SquareTable(), grid.ChildSquareTable()}) {
        for (int k = 0; k < table->RecordCount(); ++k) {
            auto record = table->RecordAt(k);
            std::string name = record->FieldByName("Name")->AsString();
            EXPECT_TRUE(snapshot.emplace(name, CornerFields(record.Get())).second)
                << "two records named " << name;
        }
    }
    return snapshot;
}

// Reports every corner field that differs, by record name and field name.
inline void ExpectSnapshot(const TSnapshot& actual, const TSnapshot& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto& [name, fields] : expected) {
        auto found = actual.find(name);
        ASSERT_NE(found, actual.end()) << "no record " << name;
        for (TCorner corner : kCorners) {
            for (bool natural : {true, false}) {
                EXPECT_EQ(found->second[Slot(corner, natural)], fields[Slot(corner, natural)])
                    << name << "." << CornerFieldName(corner, natural);
            }
        }
    }
}

// Writes a corner through the square's own setter, natural or design.
inline void SetCornerValue(TSquareBase& square, TCorner corner, bool isNatural,
                           const std::string& text)
{
    if (isNatural)
        square.SetNaturalH(corner, text);
    else
        square.SetDesignH(corner, text);
}

// A corner copy that a write is expected to reach.
struct TCopy {
    std::string Name;
    TCorner Corner;
};

inline TSnapshot WithWrites(TSnapshot snapshot, const std::vector<TCopy>& copies, bool isNatural,
                            const std::string& text)
{
    for (const auto& copy : copies) {
        auto found = snapshot.find(copy.Name);
        EXPECT_NE(found, snapshot.end()) << "no record " << copy.Name;
        if (found != snapshot.end())
            found->second[Slot(copy.Corner, isNatural)] = text;
    }
    return snapshot;
}

// Gives every corner field of every record its own numeric value, written straight into
// the records so that nothing propagates.
inline void FillDistinct(const TSquareGrid& grid)
{
    int k = 0;
    for (IKDMTable* table : {grid.SquareTable(), grid.ChildSquareTable()}) {
        for (int r = 0; r < table->RecordCount(); ++r) {
            auto record = table->RecordAt(r);
            for (TCorner corner : kCorners) {
                ++k;
                record->FieldByName(NaturalFieldName(corner))
                    ->SetAsString(std::to_string(100 + k) + ".25");
                record->FieldByName(DesignFieldName(corner))
                    ->SetAsString(std::to_string(500 + k) + ".75");
            }
        }
    }
}
