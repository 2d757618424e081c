/*
 * Holds a Delaunay triangulation of local points whose vertices carry elevations, and answers the
 * elevation at a local point. It gives none outside the hull or over a triangle with an edge
 * beyond a length limit. Otherwise it uses natural-neighbour interpolation when asked and when
 * that succeeds, else linear interpolation on the containing triangle. The last face found is kept
 * as the starting point of the next locate, so queries at nearby points in order, as node sampling
 * makes them, begin their walk close to the answer.
 */
#include "SurveySurface.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/natural_neighbor_coordinates_2.h>

#include <utility>

namespace {

using TKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using TVertexBase = CGAL::Triangulation_vertex_base_with_info_2<double, TKernel>;
using TFaceBase = CGAL::Triangulation_face_base_2<TKernel>;
using TDataStructure = CGAL::Triangulation_data_structure_2<TVertexBase, TFaceBase>;
using TDelaunay = CGAL::Delaunay_triangulation_2<TKernel, TDataStructure>;
using TPoint = TKernel::Point_2;

// Kept squared, so edge limits are compared without a square root.
double SquaredLength(const TPoint& a, const TPoint& b)
{
    const double dx = a.x() - b.x(), dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

// Linear on the triangle: the barycentric weights of the point, worked out in doubles
// on coordinates near the origin.
double Linear(TDelaunay::Face_handle face, const TPoint& p)
{
    const TPoint& a = face->vertex(0)->point();
    const TPoint& b = face->vertex(1)->point();
    const TPoint& c = face->vertex(2)->point();
    // area is twice the signed area of abc. Each weight is the twice-area of p with the other two
    // vertices, divided by it. Example: a=(0,0), b=(1,0), c=(0,1) and p=(0.25,0.25) give area 1,
    // wa 0.5, wb 0.25 and wc 0.25.
    const double area = (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
    const double wa =
        ((b.x() - p.x()) * (c.y() - p.y()) - (c.x() - p.x()) * (b.y() - p.y())) / area;
    const double wb =
        ((c.x() - p.x()) * (a.y() - p.y()) - (a.x() - p.x()) * (c.y() - p.y())) / area;
    const double wc = 1 - wa - wb;
    return wa * face->vertex(0)->info() + wb * face->vertex(1)->info() +
           wc * face->vertex(2)->info();
}

}  // namespace

struct TSurveySurface::TImpl {
    TDelaunay Triangulation;
    // Mutable so that the const ElevationAt can update it. Each query writes it, so even const
    // calls change the surface's state.
    mutable TDelaunay::Face_handle Hint;
};

TSurveySurface::TSurveySurface(const std::vector<TSurfacePoint>& points)
    : Impl(std::make_unique<TImpl>())
{
    std::vector<std::pair<TPoint, double>> withElevations;
    withElevations.reserve(points.size());
    // The elevation is stored as the vertex's info, which both interpolations read back.
    for (const auto& p : points) withElevations.emplace_back(TPoint(p.X, p.Y), p.Z);
    // Inserted as a range, the points are sorted along a space-filling curve first.
    Impl->Triangulation.insert(withElevations.begin(), withElevations.end());
}

TSurveySurface::~TSurveySurface() = default;

std::size_t TSurveySurface::VertexCount() const
{
    return Impl->Triangulation.number_of_vertices();
}

std::vector<std::pair<TLocalPoint, TLocalPoint>> TSurveySurface::Edges() const
{
    const TDelaunay& t = Impl->Triangulation;
    std::vector<std::pair<TLocalPoint, TLocalPoint>> edges;
    // With no point, or a single one, there is no edge.
    if (t.dimension() < 1)
        return edges;
    // A planar triangulation of n vertices has fewer than 3n edges, so one reservation covers them
    // all.
    edges.reserve(3 * t.number_of_vertices());
    for (auto e = t.finite_edges_begin(); e != t.finite_edges_end(); ++e) {
        // The edge is the face's side opposite vertex e->second, and its ends are the face's other
        // two vertices.
        const auto& from = e->first->vertex(t.cw(e->second))->point();
        const auto& to = e->first->vertex(t.ccw(e->second))->point();
        edges.push_back({{from.x(), from.y()}, {to.x(), to.y()}});
    }
    return edges;
}

std::optional<double> TSurveySurface::ElevationAt(TLocalPoint point, TInterpolationMethod method,
                                                  double maxEdge) const
{
    const TDelaunay& t = Impl->Triangulation;
    // A dimension below 2 means fewer than three points, or all of them on one line, so there is
    // no triangle to read.
    if (t.dimension() < 2)
        return std::nullopt;
    const TPoint p(point.X, point.Y);
    TDelaunay::Locate_type type;
    int index = 0;
    TDelaunay::Face_handle face = t.locate(p, type, index, Impl->Hint);
    if (type == TDelaunay::OUTSIDE_CONVEX_HULL || type == TDelaunay::OUTSIDE_AFFINE_HULL)
        return std::nullopt;
    if (t.is_infinite(face)) {
        // On the hull: an edge or vertex of an infinite face; read it on the finite side.
        face = face->neighbor(face->index(t.infinite_vertex()));
    }
    // The finite face becomes the starting point of the next locate.
    Impl->Hint = face;
    if (type == TDelaunay::VERTEX)
        return face->vertex(index)->info();
    // Points found at a vertex have already returned above and skip this test. Example: maxEdge 50
    // gives a limit of 2500, so a triangle with an edge of 60 (3600) reads as none.
    if (maxEdge > 0) {
        const double limit = maxEdge * maxEdge;
        for (int k = 0; k < 3; ++k) {
            if (SquaredLength(face->vertex(k)->point(), face->vertex((k + 1) % 3)->point()) > limit)
                return std::nullopt;
        }
    }
    if (method == TInterpolationMethod::NaturalNeighbour) {
        using TCoordinate = std::pair<TDelaunay::Vertex_handle, double>;
        std::vector<TCoordinate> coordinates;
        auto result = CGAL::natural_neighbor_coordinates_2(t, p, std::back_inserter(coordinates),
                                                           CGAL::Identity<TCoordinate>(), face);
        // third is the library's success flag and second the sum of the weights; the weighted
        // elevations are divided by that sum.
        if (result.third && result.second > 0) {
            double sum = 0;
            for (const auto& [vertex, weight] : coordinates) sum += weight * vertex->info();
            return sum / result.second;
        }
    }
    // On the hull's edges, where the library may give none, natural neighbours are the
    // edge's ends, weighted as the linear reading weighs them.
    return Linear(face, p);
}
