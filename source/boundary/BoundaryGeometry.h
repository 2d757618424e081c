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

using TFlatPoint = bg::model::d2::point_xy<double>;
using TFlatPolygon = bg::model::polygon<TFlatPoint, false, true>;
using TFlatRing = TFlatPolygon::ring_type;
using TFlatArea = bg::model::multi_polygon<TFlatPolygon>;
using TFlatBox = bg::model::box<TFlatPoint>;
using TFlatSegment = bg::model::segment<TFlatPoint>;
