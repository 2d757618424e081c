#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "SurveySurface.h"

namespace {

const TInterpolationMethod Methods[] = {TInterpolationMethod::Tin,
                                        TInterpolationMethod::NaturalNeighbour};

const char* NameOf(TInterpolationMethod method)
{
    return method == TInterpolationMethod::Tin ? "tin" : "natural neighbour";
}

// Both methods reproduce a plane: any point inside the hull of points taken from a plane
// reads the plane.
TEST(SurveySurfaceTest, PointsOfAPlaneGiveThePlane)
{
    auto plane = [](double x, double y) { return 12.5 + 0.031 * x - 0.0173 * y; };
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> coordinate(0, 400);
    std::vector<TSurfacePoint> points;
    for (int k = 0; k < 500; ++k) {
        double x = coordinate(random), y = coordinate(random);
        points.push_back({x, y, plane(x, y)});
    }
    // The corners, so the whole square is inside the hull.
    for (double x : {0.0, 400.0})
        for (double y : {0.0, 400.0}) points.push_back({x, y, plane(x, y)});
    TSurveySurface surface(points);
    for (auto method : Methods) {
        SCOPED_TRACE(NameOf(method));
        for (double x = 0; x <= 400; x += 12.5) {
            for (double y = 0; y <= 400; y += 12.5) {
                auto z = surface.ElevationAt({x, y}, method);
                ASSERT_TRUE(z) << x << ", " << y;
                EXPECT_NEAR(*z, plane(x, y), 1e-9) << x << ", " << y;
            }
        }
    }
}

// The centre of a square from its four corners: on the diagonal both ways, and by
// symmetry the mean of the four for natural neighbours, whichever diagonal the
// triangulation took.
TEST(SurveySurfaceTest, SquareCornersGiveItsCentre)
{
    const std::vector<TSurfacePoint> planar = {{0, 0, 10}, {20, 0, 12}, {20, 20, 16}, {0, 20, 14}};
    TSurveySurface flat(planar);
    for (auto method : Methods)
        EXPECT_NEAR(*flat.ElevationAt({10, 10}, method), 13.0, 1e-12) << NameOf(method);

    const std::vector<TSurfacePoint> saddle = {{0, 0, 10}, {20, 0, 14}, {20, 20, 10}, {0, 20, 14}};
    TSurveySurface surface(saddle);
    EXPECT_NEAR(*surface.ElevationAt({10, 10}, TInterpolationMethod::NaturalNeighbour), 12.0,
                1e-12);
    const double tin = *surface.ElevationAt({10, 10}, TInterpolationMethod::Tin);
    EXPECT_TRUE(std::abs(tin - 10) < 1e-12 || std::abs(tin - 14) < 1e-12) << tin;
    // A corner is its own point.
    EXPECT_EQ(*surface.ElevationAt({20, 0}, TInterpolationMethod::Tin), 14.0);
    EXPECT_EQ(*surface.ElevationAt({20, 0}, TInterpolationMethod::NaturalNeighbour), 14.0);
}

// The edges the drawing shows: a square's four sides and one diagonal, each once; a
// line of points has the segments between neighbours; one point none.
TEST(SurveySurfaceTest, EdgesAreEachOnce)
{
    using TEdge = std::pair<std::pair<double, double>, std::pair<double, double>>;
    const auto edgesOf = [](const std::vector<TSurfacePoint>& points) {
        std::set<TEdge> edges;
        for (const auto& [a, b] : TSurveySurface(points).Edges()) {
            std::pair<double, double> p{a.X, a.Y}, q{b.X, b.Y};
            EXPECT_TRUE(edges.insert(std::minmax(p, q)).second) << "an edge twice";
        }
        return edges;
    };
    const auto square = edgesOf({{0, 0, 1}, {20, 0, 1}, {20, 20, 1}, {0, 20, 1}});
    EXPECT_EQ(square.size(), 5u);
    for (const TEdge& side : {TEdge{{0, 0}, {20, 0}}, TEdge{{20, 0}, {20, 20}},
                             TEdge{{0, 20}, {20, 20}}, TEdge{{0, 0}, {0, 20}}})
        EXPECT_EQ(square.count(side), 1u);
    EXPECT_EQ(edgesOf({{0, 0, 1}, {10, 0, 1}, {30, 0, 1}}),
              (std::set<TEdge>{{{0, 0}, {10, 0}}, {{10, 0}, {30, 0}}}));
    EXPECT_TRUE(edgesOf({{5, 5, 1}}).empty());
}

// Outside the convex hull nothing is read; on its edges the edge is read.
TEST(SurveySurfaceTest, NothingOutsideTheHull)
{
    const std::vector<TSurfacePoint> triangle = {{0, 0, 1}, {100, 0, 3}, {0, 100, 5}};
    TSurveySurface surface(triangle);
    for (auto method : Methods) {
        SCOPED_TRACE(NameOf(method));
        EXPECT_FALSE(surface.ElevationAt({60, 60}, method));
        EXPECT_FALSE(surface.ElevationAt({-0.001, 50}, method));
        EXPECT_FALSE(surface.ElevationAt({1000, -1000}, method));
        EXPECT_NEAR(*surface.ElevationAt({50, 50}, method), 4.0, 1e-12) << "on the hypotenuse";
        EXPECT_NEAR(*surface.ElevationAt({0, 50}, method), 3.0, 1e-12);
        EXPECT_NEAR(*surface.ElevationAt({10, 10}, method), 1.0 + 0.2 + 0.4, 1e-12);
    }
}

// Triangles with an edge beyond the limit are left out: a notch between two clusters is
// not bridged, their own triangles are read.
TEST(SurveySurfaceTest, LongEdgesAreNotRead)
{
    std::vector<TSurfacePoint> points;
    for (double x0 : {0.0, 100.0})
        for (double x : {0.0, 10.0})
            for (double y : {0.0, 10.0}) points.push_back({x0 + x, y, 7});
    TSurveySurface surface(points);
    for (auto method : Methods) {
        SCOPED_TRACE(NameOf(method));
        EXPECT_TRUE(surface.ElevationAt({50, 5}, method)) << "bridged without a limit";
        EXPECT_FALSE(surface.ElevationAt({50, 5}, method, 20));
        EXPECT_EQ(surface.ElevationAt({5, 5}, method, 20), 7.0);
        EXPECT_EQ(surface.ElevationAt({105, 5}, method, 20), 7.0);
    }
}

// Points in a line, or one point, span no area.
TEST(SurveySurfaceTest, PointsWithoutAreaReadNothing)
{
    TSurveySurface line({{0, 0, 1}, {1, 1, 2}, {2, 2, 3}});
    EXPECT_FALSE(line.ElevationAt({1, 1}, TInterpolationMethod::Tin));
    TSurveySurface none({});
    EXPECT_EQ(none.VertexCount(), 0u);
    EXPECT_FALSE(none.ElevationAt({0, 0}, TInterpolationMethod::NaturalNeighbour));
}

}  // namespace
