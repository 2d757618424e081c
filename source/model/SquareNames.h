// Names of squares and child squares: the key by which their records are found.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// "FG3_12": square at row 3, column 12.
std::string SquareName(int row, int col);
// "FG3_12:2_1": child (2, 1) of the square named parentName.
std::string ChildSquareName(const std::string& parentName, int childRow, int childCol);
std::string ChildSquareName(int row, int col, int childRow, int childCol);

// A square's place in the grid; ChildRow and ChildCol are 0 for a top-level square.
struct TSquareAddress {
    int Row = 0;
    int Col = 0;
    int ChildRow = 0;
    int ChildCol = 0;
    friend bool operator==(const TSquareAddress&, const TSquareAddress&) = default;
};

// Reads a name back; none unless it has exactly one of the two forms above with
// positive numbers.
std::optional<TSquareAddress> ParseSquareName(std::string_view name);
