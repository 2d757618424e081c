// The ground between survey points: their Delaunay triangulation (CGAL, exact predicates),
// read linearly on each triangle or by natural-neighbour interpolation. Points are in
// metres relative to a local origin (GridPlacement.h), so nothing is lost to the size of
// survey coordinates.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "GridPlacement.h"

struct TSurfacePoint {
    double X = 0;
    double Y = 0;
    double Z = 0;
};

enum class TInterpolationMethod { Tin, NaturalNeighbour };

class TSurveySurface {
public:
    // Points at one place must have been merged (SurveyDuplicates.h): the triangulation
    // keeps only the first of them.
    explicit TSurveySurface(const std::vector<TSurfacePoint>& points);
    ~TSurveySurface();
    TSurveySurface(const TSurveySurface&) = delete;
    TSurveySurface& operator=(const TSurveySurface&) = delete;

    std::size_t VertexCount() const;
    // The triangulation's edges, each once, in the points' local coordinates.
    std::vector<std::pair<TLocalPoint, TLocalPoint>> Edges() const;

    // The elevation at a point; none outside the points' convex hull, in a triangle with an
    // edge longer than maxEdge (when above 0), or when the points do not span an area.
    // Reading points near each other in turn is fast: each search starts where the last
    // one ended.
    std::optional<double> ElevationAt(TLocalPoint point, TInterpolationMethod method,
                                      double maxEdge = 0) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};
