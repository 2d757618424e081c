/*
 * Handles a child square of a subdivided square: it places its corners in metres and passes corner
 * and node elevations on. A corner value is first stored on the child; a corner that lies on the
 * parent's own corner is handed to the parent, which spreads it over the grid, while any other
 * corner goes to SetCorner. SetNodeValue writes straight into the records of every child around a
 * node, found by name in the child's table.
 */
#include "ChildSquare.h"

#include "SingleSquare.h"
#include "SquareNames.h"

// The count is read from the parent's GetChildRow once, at construction, and kept for every later
// corner and node computation.
TChildSquare::TChildSquare(TKDMPtr<IKDMRecord> record, TSingleSquare* parent,
                           std::shared_ptr<const TSquareFields> fields)
    : TSquareBase(std::move(record), parent, std::move(fields)), Count(parent->GetChildRow())
{
}

TSquareSpot TChildSquare::Spot() const
{
    return {ParentSquare()->Row(), ParentSquare()->Col(), Count, Row(), Col()};
}

bool TChildSquare::IsParentCorner(TCorner corner) const
{
    return Row() == CornerChildRow(corner, Count) && Col() == CornerChildCol(corner, Count);
}

void TChildSquare::SetCornerValue(TCorner corner, bool isNatural, const std::string& text)
{
    // The value is stored on this child before it is passed on, so it is already present when the
    // parent's update comes back through its corner child.
    StoreCorner(corner, isNatural, text);
    if (IsParentCorner(corner)) {
        // The parent passes it over the grid, and back into this child through its
        // corner child.
        if (isNatural)
            ParentSquare()->SetNaturalH(corner, text);
        else
            ParentSquare()->SetDesignH(corner, text);
    } else {
        SetCorner(CornerLetter(corner), text, isNatural);
    }
}

void TChildSquare::SetNaturalH(TCorner corner, const std::string& text)
{
    SetCornerValue(corner, true, text);
}

void TChildSquare::SetDesignH(TCorner corner, const std::string& text)
{
    SetCornerValue(corner, false, text);
}

void TChildSquare::SetNodeValue(int i, int j, bool isNatural, const std::string& text)
{
    auto table = DataRecord()->Table();
    const TSingleSquare* parent = ParentSquare();
    auto write = [&](int row, int col, TCorner corner) {
        // A child that has no record under its name is skipped, so the nodes on the subdivision's
        // edge write only into the children that exist.
        auto record = table->FindRecord("Name", ChildSquareName(parent->Name(), row, col));
        if (record)
            record->FieldByName(CornerFieldName(corner, isNatural))->SetAsString(text);
    };
    ForEachSquareAtNode(i, j, Count, Count, write);
}

TSitePoint TChildSquare::CornerPlace(TCorner corner) const
{
    // The same operations as the engine's formula of the construction heights.
    const TSingleSquare* parent = ParentSquare();
    const double parentSide = parent->SideLength();
    const double side = SideLength();
    // B and C lie one side to the right of A, C and D one side down. E.g. parent at row 2, column
    // 3 with side 20, child at row 1, column 2 with side 5, corner C: x = 2 · 20 + 2 · 5 = 50, y =
    // 1 · 20 + 1 · 5 = 25.
    const double right = corner == cnB || corner == cnC ? 1 : 0;
    const double down = corner == cnC || corner == cnD ? 1 : 0;
    return {(parent->Col() - 1) * parentSide + (Col() - 1 + right) * side,
            (parent->Row() - 1) * parentSide + (Row() - 1 + down) * side};
}
