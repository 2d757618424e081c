// The survey points over the drawing and the edges of their triangulation, placed on the
// drawing's plane (one unit a square, as the cells). Held in floats: a million points
// and three million edges stay within some 70 MB, and a float of the plane is a fraction
// of a millimetre on any square.
#pragma once

#include <array>
#include <string>
#include <vector>

struct TSurveyMark {
    float X = 0;
    float Y = 0;
    float Elevation = 0;
    bool Natural = true;  // else a point of the design surface
};

struct TSurveyLayer {
    std::vector<TSurveyMark> Marks;
    std::vector<std::string> Names;  // by mark
    struct TEdge {
        std::array<float, 4> Ends;  // x1, y1, x2, y2
        bool Natural = true;
    };
    std::vector<TEdge> Edges;  // empty until asked for

    bool Empty() const { return Marks.empty() && Edges.empty(); }
};
