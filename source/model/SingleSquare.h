// A square of the grid, and the owner of its child squares when it is subdivided.
#pragma once

#include <memory>
#include <vector>

#include "CornerSurface.h"
#include "SquareBase.h"

class TSingleSquare : public TSquareBase {
public:
    // Reads the grid size from the project record and builds the child objects of a
    // subdivided square from their records.
    TSingleSquare(TKDMPtr<IKDMRecord> record, TSingleSquare* parent = nullptr,
                  std::shared_ptr<const TSquareFields> fields = nullptr);
    ~TSingleSquare() override;

    std::int32_t GridRowCount() const { return RowCount; }
    std::int32_t GridColCount() const { return ColCount; }

    int NodeIndexA() const override;
    int NodeIndexB() const override;
    int NodeIndexC() const override;
    int NodeIndexD() const override;

    void SetNaturalH(TCorner corner, const std::string& text) override;
    void SetDesignH(TCorner corner, const std::string& text) override;

    std::int32_t GetChildRow() const override;
    void SetChildRow(std::int32_t n) override;
    // The child at (row, col), 1-based; none outside the subdivision.
    TChildSquare* ChildAt(int row, int col) const override;
    // Each child object, child rows outer and columns inner.
    template <class Visit>
    void ForEachChild(Visit visit) const
    {
        for (const auto& child : Children) visit(*child);
    }

    // Writes the node value straight into the records of the up to four squares around
    // node (i, j), and into the corner child of each of them that is subdivided.
    void SetNodeValue(int i, int j, bool isNatural, const std::string& text) override;

    // Divides the square into n x n child squares (n from 2 to 10); the children at the
    // four corners take the square's corner values. With interpolate, every other node of
    // the subdivision takes the bilinear value of the square's corners, for the natural
    // elevations when all four are entered and for the design elevations when all four
    // have their own; such values are marked as interpolated until typed over.
    void Subdivide(int n, bool interpolate = false) override;
    // Deletes the child squares and their records.
    void RemoveChildren() override;
    // Makes the child objects anew from the records, after the records were put back by
    // an undo or redo underneath: none unless ChildRow says the square is subdivided.
    void RebuildChildren();

    // A subdivided square reports the sums of its children's volumes.
    void Calculate() override;
    // The grid's cover, through the slot the grid keeps for it.
    const ISquareCover* Cover() const override;
    void SetCoverSlot(const std::shared_ptr<const ISquareCover>* slot) { CoverSlot = slot; }
    // A subdivided square adds its children instead of its own corners, each weighing its
    // share of the square.
    void AddToNaturalMean(TNaturalMean& mean, double weight = 1) const override;

private:
    // The surfaces through the square's natural elevations and its own design elevations.
    TCornerSurface NaturalSurface() const;
    TCornerSurface DesignSurface() const;
    // The table "ChildSquare" of this square's database.
    TKDMPtr<IKDMTable> ChildTable() const;
    void BuildChildren(int n);

    // The field positions of "ChildSquare", shared by the children.
    std::shared_ptr<const TSquareFields> ChildFields() const;

    std::int32_t RowCount = 0;
    std::int32_t ColCount = 0;
    const std::shared_ptr<const ISquareCover>* CoverSlot = nullptr;
    int ChildCount = 0;                                   // n of the objects in Children
    std::vector<std::unique_ptr<TChildSquare>> Children;  // [(row - 1) * n + col - 1]
};
