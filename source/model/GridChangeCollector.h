// Gathers the changes of one edit into a TGridChange, each square once with all that
// changed in it. The squares of a large site are marked in a table of the grid's size,
// so gathering stays linear however many fields an edit writes.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "GridChange.h"

class TGridChangeCollector {
public:
    explicit TGridChangeCollector(int rows, int cols) : Rows(rows), Cols(cols) {}

    void AddSquare(const TSquareAddress& square, unsigned kinds);
    void AddSubdivision(int row, int col);
    void AddProjectField(const std::string& name);
    // Every square is being recomputed: from now on results alone are not listed.
    void SetAllSquares();

    bool Empty() const { return Change.Empty(); }
    // What was gathered, leaving the collector empty.
    TGridChange Take();

private:
    using TChildKey = std::tuple<int, int, int, int>;

    int Rows, Cols;
    TGridChange Change;
    // Position + 1 in Change.Squares of each top-level square listed, 0 for none; made
    // on the first change.
    std::vector<std::uint32_t> SquareSlots;
    std::map<TChildKey, std::size_t> ChildSlots;
};
