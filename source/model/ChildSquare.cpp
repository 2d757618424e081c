#include "ChildSquare.h"

#include "SingleSquare.h"
#include "SquareNames.h"

TChildSquare::TChildSquare(TKDMPtr<IKDMRecord> record, TSingleSquare* parent,
                           std::shared_ptr<const TSquareFields> fields)
    : TSquareBase(std::move(record), parent, std::move(fields)), Count(parent->GetChildRow())
{
}

bool TChildSquare::IsParentCorner(TCorner corner) const
{
    switch (corner) {
        case cnA:
            return Row() == 1 && Col() == 1;
        case cnB:
            return Row() == 1 && Col() == Count;
        case cnC:
            return Row() == Count && Col() == Count;
        case cnD:
            return Row() == Count && Col() == 1;
    }
    return false;
}

void TChildSquare::SetCornerValue(TCorner corner, bool isNatural, const std::string& text)
{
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
        auto record = table->FindRecord("Name", ChildSquareName(parent->Name(), row, col));
        if (record)
            record->FieldByName(CornerFieldName(corner, isNatural))->SetAsString(text);
    };
    if (i <= Count && j <= Count)
        write(i, j, cnA);
    if (i <= Count && j > 1)
        write(i, j - 1, cnB);
    if (i > 1 && j > 1)
        write(i - 1, j - 1, cnC);
    if (i > 1 && j <= Count)
        write(i - 1, j, cnD);
}
