/*
 * Carries out each project edit on the document's grid inside a batch of the document's change
 * dispatcher that lasts until the function returns. SetElevationMatrix opens one outer batch and
 * calls SetNodeElevation for each node, whose own batches nest inside it. Edits that set the flag
 * or change squares then renew the automatic design elevation when the grid has it on.
 */
#include "ProjectCommands.h"

#include <algorithm>
#include <stdexcept>

#include "ProjectDocument.h"
#include "SingleSquare.h"
#include "SquareGrid.h"

namespace {

// Raises instead of returning null; callers look the square up before opening a batch, so an
// address outside the grid changes nothing.
TSingleSquare& SquareAt(TProjectDocument& document, int r, int c)
{
    TSingleSquare* square = document.Grid().SquareAt(r, c);
    if (!square) {
        throw std::invalid_argument("方格 (" + std::to_string(r) + ", " + std::to_string(c) +
                                    ") 不在网格内");
    }
    return *square;
}

void RenewAutoH0(TProjectDocument& document)
{
    if (document.Grid().AutoH0())
        document.Grid().ComputeAutoH0();
}

}  // namespace

void SetCornerElevation(TProjectDocument& document, TSquareBase& square, TCorner corner,
                        bool isNatural, const std::string& text)
{
    TGridChangeDispatcher::TBatch batch(document.Dispatcher());
    if (isNatural)
        square.SetNaturalH(corner, text);
    else
        square.SetDesignH(corner, text);
}

void SetNodeElevation(TProjectDocument& document, int i, int j, bool isNatural,
                      const std::string& text)
{
    TGridChangeDispatcher::TBatch batch(document.Dispatcher());
    if (isNatural)
        document.Grid().SetNodeNatural(i, j, text);
    else
        document.Grid().SetNodeDesign(i, j, text);
}

void SetElevationMatrix(TProjectDocument& document, bool isNatural,
                        const std::vector<std::vector<std::string>>& matrix)
{
    // Node counts are one more than square counts: a 10 x 8 grid needs 11 lines of 9 values.
    const int rows = document.Grid().RowCount() + 1, cols = document.Grid().ColCount() + 1;
    auto fits = [&](const std::vector<std::string>& line) {
        return static_cast<int>(line.size()) == cols;
    };
    // The whole size is checked before the batch opens, so a matrix of the wrong shape leaves the
    // grid untouched.
    if (static_cast<int>(matrix.size()) != rows || !std::all_of(matrix.begin(), matrix.end(), fits))
        throw std::invalid_argument("高程矩阵的大小与网格不符");
    TGridChangeDispatcher::TBatch batch(document.Dispatcher());
    // Node indices start at 1, hence matrix[i - 1][j - 1].
    for (int i = 1; i <= rows; ++i) {
        for (int j = 1; j <= cols; ++j)
            SetNodeElevation(document, i, j, isNatural, matrix[i - 1][j - 1]);
    }
}

void SetAutoH0(TProjectDocument& document, bool value)
{
    TGridChangeDispatcher::TBatch batch(document.Dispatcher());
    document.Grid().SetAutoH0(value);
    // Runs after the flag is set and in the same batch, so turning it on computes the value at
    // once.
    RenewAutoH0(document);
}

void SubdivideSquare(TProjectDocument& document, int r, int c, int n, bool interpolate)
{
    TSingleSquare& square = SquareAt(document, r, c);
    TGridChangeDispatcher::TBatch batch(document.Dispatcher());
    square.Subdivide(n, interpolate);
    RenewAutoH0(document);
}

void RemoveSubdivision(TProjectDocument& document, int r, int c)
{
    TSingleSquare& square = SquareAt(document, r, c);
    TGridChangeDispatcher::TBatch batch(document.Dispatcher());
    square.RemoveChildren();
    // After the children are gone, the square is computed again from its own corners.
    square.Calculate();
    RenewAutoH0(document);
}
