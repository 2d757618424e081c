/*
 * Turns the set of edges that carry zero points into at most two line segments. ZeroLineSegments
 * picks the batches of edges by mode and point count. Pair walks each batch and joins the present
 * points two at a time into the shared result.
 */
#include "ZeroLineSegments.h"

#include <initializer_list>

namespace {

// One batch of edges: its present points pair up in order.
void Pair(TZeroLineSegments& result, const std::array<bool, 4>& present,
          std::initializer_list<TZeroLineEdge> edges)
{
    const TZeroLineEdge* first = nullptr;
    for (const TZeroLineEdge& edge : edges) {
        if (!present[static_cast<int>(edge)])
            continue;
        if (!first) {
            first = &edge;
        } else {
            // Count never passes 2: mode 0 uses one batch of four edges, giving at most two pairs,
            // and the prism modes use two batches of two, giving at most one pair each.
            result.Segments[result.Count++] = {*first, edge};
            first = nullptr;
        }
    }
}

}  // namespace

TZeroLineSegments ZeroLineSegments(int calcMode, const std::array<bool, 4>& present)
{
    using E = TZeroLineEdge;
    TZeroLineSegments result;
    const int count = int(present[0]) + int(present[1]) + int(present[2]) + int(present[3]);
    // Two points always make one line, whatever the mode; for example, in mode 1 with points only
    // on AD and AB, each triangle batch holds a single point and would pair nothing.
    if (calcMode == 0 || count == 2) {
        Pair(result, present, {E::AD, E::AB, E::CB, E::CD});
    } else if (calcMode == 1) {
        Pair(result, present, {E::AD, E::CD});
        Pair(result, present, {E::AB, E::CB});
    } else if (calcMode == 2) {
        Pair(result, present, {E::AD, E::AB});
        Pair(result, present, {E::CD, E::CB});
    }
    return result;
}
