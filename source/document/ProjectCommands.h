// The edits a user makes to an open project, each with the follow-up it needs (batched
// recomputation, the automatic design elevation), shared by the project window and the
// batch tool so both leave a project in the same state.
#pragma once

#include <string>
#include <vector>

#include "SquareBase.h"

class TProjectDocument;

// A corner elevation typed for one square, through the square's corner setter: it reaches
// every square sharing the node, and from a child at its parent's corner the grid too.
void SetCornerElevation(TProjectDocument& document, TSquareBase& square, TCorner corner,
                        bool isNatural, const std::string& text);

// A value of the elevation matrices, at node (i, j) of the grid.
void SetNodeElevation(TProjectDocument& document, int i, int j, bool isNatural,
                      const std::string& text);

// A whole elevation matrix, (rows + 1) lines of (cols + 1) node values, top row first, in
// one batch. Raises std::invalid_argument when its size is not the grid's.
void SetElevationMatrix(TProjectDocument& document, bool isNatural,
                        const std::vector<std::vector<std::string>>& matrix);

// Turns the automatic design elevation on or off; on, it is computed at once.
void SetAutoH0(TProjectDocument& document, bool value);

// Splits square (r, c) into n x n child squares (n in 2 … 10), with the inner nodes filled
// in from the square's corners when asked, and renews the automatic design elevation.
// Raises std::invalid_argument for a square outside the grid or a bad n,
// std::logic_error for a square already subdivided.
void SubdivideSquare(TProjectDocument& document, int r, int c, int n, bool interpolate = false);

// Removes the child squares of square (r, c) and computes it again on its own corners.
void RemoveSubdivision(TProjectDocument& document, int r, int c);
