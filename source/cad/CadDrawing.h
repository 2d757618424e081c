// A drawing as plain entities on named layers, in world coordinates (metres east and
// north), before it is written to a CAD file. Kept apart from the file format so the
// layout can be tested and timed on its own.
#pragma once

#include <string>
#include <vector>

struct TCadPoint {
    double X = 0;
    double Y = 0;
};

struct TCadLayer {
    std::string Name;
    int Colour = 7;  // AutoCAD colour index
};

// Where a text's alignment point lies on the text.
enum class TCadHAlign { Left, Centre, Right };
enum class TCadVAlign { Bottom, Middle, Top };

struct TCadText {
    int Layer = 0;  // index into TCadDrawing::Layers
    TCadPoint At;
    double Height = 1;
    double AngleDegrees = 0;  // counter-clockwise from east
    TCadHAlign HAlign = TCadHAlign::Left;
    TCadVAlign VAlign = TCadVAlign::Bottom;
    std::string Text;  // UTF-8
};

struct TCadLine {
    int Layer = 0;
    TCadPoint From;
    TCadPoint To;
};

struct TCadPolyline {
    int Layer = 0;
    std::vector<TCadPoint> Points;
    bool Closed = false;
};

// A hatched area bounded by one closed loop.
struct TCadHatch {
    int Layer = 0;
    std::vector<TCadPoint> Loop;
    std::string Pattern = "ANSI31";
    double Scale = 1;
};

struct TCadDrawing {
    std::vector<TCadLayer> Layers;
    std::vector<TCadLine> Lines;
    std::vector<TCadPolyline> Polylines;
    std::vector<TCadText> Texts;
    std::vector<TCadHatch> Hatches;

    // Adds a layer and returns its index.
    int AddLayer(const std::string& name, int colour)
    {
        Layers.push_back({name, colour});
        return static_cast<int>(Layers.size()) - 1;
    }
};
