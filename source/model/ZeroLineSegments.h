// Which of a square's zero points its zero line joins, shared by the drawing on screen
// and the grid plan of the report so that both draw the same line.
#pragma once

#include <array>

// The edges in the order their points are paired.
enum class TZeroLineEdge { AD, AB, CB, CD };

struct TZeroLineSegments {
    struct TSegment {
        TZeroLineEdge From;
        TZeroLineEdge To;
    };
    int Count = 0;
    std::array<TSegment, 2> Segments{};
};

// present[e]: the edge e (indexed as TZeroLineEdge) has a zero point. In the four-corner
// mode, or with exactly two points, the points pair up in the order AD, AB, CB, CD; in
// the prism modes they pair up within each triangle (1: AD–CD and AB–CB, 2: AD–AB and
// CD–CB). An odd point left over joins nothing; an unknown mode draws nothing.
TZeroLineSegments ZeroLineSegments(int calcMode, const std::array<bool, 4>& present);
