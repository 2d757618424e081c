/*
 * Gathers one edit's changes into a TGridChange, merging repeated reports: each square keeps one
 * entry whose kind bits accumulate, each subdivision and project field appears once. Take hands
 * the result over and resets the collector for the next edit.
 */
#include "GridChangeCollector.h"

#include <algorithm>
#include <utility>

void TGridChangeCollector::AddSquare(const TSquareAddress& square, unsigned kinds)
{
    if (Change.AllSquares)
        kinds &= ~static_cast<unsigned>(sckOther);
    if (kinds == 0)
        return;
    if (square.ChildRow > 0) {
        auto key = TChildKey{square.Row, square.Col, square.ChildRow, square.ChildCol};
        // Child squares are found through a map keyed by all four coordinates, holding the index
        // of their entry.
        auto [at, added] = ChildSlots.try_emplace(key, Change.Squares.size());
        if (!added) {
            Change.Squares[at->second].Kinds |= kinds;
            return;
        }
    } else {
        if (square.Row < 1 || square.Row > Rows || square.Col < 1 || square.Col > Cols)
            return;
        // Top-level squares use a dense table, made on first use, whose slots hold the entry index
        // plus 1 so that 0 means not yet listed.
        if (SquareSlots.empty())
            SquareSlots.assign(static_cast<std::size_t>(Rows) * Cols, 0);
        std::uint32_t& at =
            SquareSlots[static_cast<std::size_t>(square.Row - 1) * Cols + (square.Col - 1)];
        if (at != 0) {
            Change.Squares[at - 1].Kinds |= kinds;
            return;
        }
        at = static_cast<std::uint32_t>(Change.Squares.size() + 1);
    }
    Change.Squares.push_back({square, kinds});
}

void TGridChangeCollector::AddSubdivision(int row, int col)
{
    TSquareAddress square{row, col, 0, 0};
    if (std::find(Change.Subdivisions.begin(), Change.Subdivisions.end(), square) ==
        Change.Subdivisions.end())
        Change.Subdivisions.push_back(square);
}

void TGridChangeCollector::AddProjectField(const std::string& name)
{
    if (!Change.ProjectFieldChanged(name))
        Change.ProjectFields.push_back(name);
}

void TGridChangeCollector::SetAllSquares()
{
    Change.AllSquares = true;
}

TGridChange TGridChangeCollector::Take()
{
    // Only the slots in use are cleared: a small edit on a large site stays small.
    for (const TSquareChange& square : Change.Squares) {
        // Child squares have no slot in the table; the map holding their indexes is cleared below.
        if (square.Square.ChildRow == 0)
            SquareSlots[static_cast<std::size_t>(square.Square.Row - 1) * Cols +
                        (square.Square.Col - 1)] = 0;
    }
    ChildSlots.clear();
    return std::exchange(Change, TGridChange{});
}
