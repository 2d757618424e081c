// The plane geometry of the boundary work, in Boost.Geometry's models. Rings run
// counter-clockwise and are closed (the first point repeated at the end).
#pragma once

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/geometries/segment.hpp>

namespace bg = boost::geometry;

using TPlanePoint = bg::model::d2::point_xy<double>;
using TPlanePolygon = bg::model::polygon<TPlanePoint, false, true>;
using TPlaneRing = TPlanePolygon::ring_type;
using TPlaneArea = bg::model::multi_polygon<TPlanePolygon>;
using TPlaneBox = bg::model::box<TPlanePoint>;
using TPlaneSegment = bg::model::segment<TPlanePoint>;
