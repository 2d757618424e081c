// An elevation raster (GeoTIFF, ESRI ASCII grid) read through GDAL, in its own
// coordinates: the grid is placed in the raster's system, nothing is reprojected.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "GridPlacement.h"

class TElevationRaster {
public:
    // Opens the file with the GeoTIFF and ESRI ASCII grid drivers only. Raises ESurveyFile
    // naming the file for one that is missing, too large, of another format, or without
    // an invertible georeference.
    explicit TElevationRaster(const std::string& fileName);
    ~TElevationRaster();
    TElevationRaster(const TElevationRaster&) = delete;
    TElevationRaster& operator=(const TElevationRaster&) = delete;

    int Width() const;
    int Height() const;

    // Loads the cells under a world rectangle (plus a cell around it) into memory; the
    // values read later come from them. Raises ESurveyFile when the window holds more
    // than MaxRasterWindowCells cells.
    void LoadWindow(TWorldPoint low, TWorldPoint high);
    // The bilinear value between the centres of the four cells around a point, none
    // outside the raster, outside the loaded window, or when one of them holds no data.
    // Within half a cell of the raster's border the border cells' centres stand in.
    std::optional<double> BilinearAt(TWorldPoint point) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};

// Bounded like the point files; a window of more cells than this is refused.
inline constexpr std::uint64_t MaxRasterFileBytes = std::uint64_t{4} << 30;
inline constexpr std::uint64_t MaxRasterWindowCells = std::uint64_t{64} << 20;
