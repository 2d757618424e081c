// A child square of a subdivided square. Its corner values are shared with the other
// children around each node; only the parent's four corners reach the rest of the grid.
#pragma once

#include "SquareBase.h"

class TChildSquare : public TSquareBase {
public:
    // Takes n from the parent.
    TChildSquare(TKDMPtr<IKDMRecord> record, TSingleSquare* parent,
                 std::shared_ptr<const TSquareFields> fields = nullptr);

    // The n of the parent's n x n subdivision.
    int ChildCount() const { return Count; }
    TSquareSpot Spot() const override;

    void SetNaturalH(TCorner corner, const std::string& text) override;
    void SetDesignH(TCorner corner, const std::string& text) override;
    // Writes the node value into the children around node (i, j) of the subdivision.
    void SetNodeValue(int i, int j, bool isNatural, const std::string& text) override;
    // Within the parent: its first corner plus the child's offset.
    TSitePoint CornerPlace(TCorner corner) const override;

private:
    // True when the child's corner lies on the parent's same corner.
    bool IsParentCorner(TCorner corner) const;
    void SetCornerValue(TCorner corner, bool isNatural, const std::string& text);

    int Count;
};
