// Feeds arbitrary bytes to the survey point file reader: the first byte chooses the layout
// and whether bad lines are skipped, the rest is the file (any encoding). A file read is
// merged, triangulated and read at a few places, so that points the reader lets through
// reach the triangulation. Refusals (ESurveyFile) are expected; anything else is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "SurveyDuplicates.h"
#include "SurveyPointFile.h"
#include "SurveySurface.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    TSurveyReadOptions options;
    options.Layout = static_cast<TSurveyLayout>(data[0] % 4);
    options.SkipBadLines = (data[0] & 4) != 0;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        TSurveyPointFile file = ParseSurveyPoints(bytes, "fuzz.txt", options);
        MergeDuplicatePoints(file.Points,
                             (data[0] & 8) ? TDuplicatePolicy::Mean : TDuplicatePolicy::KeepFirst);
        std::vector<TSurfacePoint> points;
        for (const auto& p : file.Points) points.push_back({p.Easting, p.Northing, p.Elevation});
        TSurveySurface surface(points);
        for (const auto& p : points) {
            surface.ElevationAt({p.X + 0.5, p.Y - 0.25}, TInterpolationMethod::Tin, 10);
            surface.ElevationAt({p.X - 0.25, p.Y + 0.5}, TInterpolationMethod::NaturalNeighbour);
        }
    } catch (const ESurveyFile&) {
    }
    return 0;
}
