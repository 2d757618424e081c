/*
 * Reads one band of an elevation raster through GDAL and interpolates heights from it. The
 * constructor bounds the file size, opens it read-only with two drivers, and keeps band 1, the
 * size, the inverted georeference and the no-data value in TImpl. BilinearAt reads only the cells
 * that LoadWindow last copied into memory, so until a window covering the point is loaded it
 * returns none.
 */
#include "ElevationRaster.h"

#include <gdal.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "BoundedFile.h"
#include "SurveyFileError.h"

namespace {

void RegisterDrivers()
{
    // call_once keeps driver registration to once per process, even when rasters are opened on
    // several threads.
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

}  // namespace

struct TElevationRaster::TImpl {
    std::string File;
    GDALDatasetH Dataset = nullptr;
    GDALRasterBandH Band = nullptr;
    int Width = 0, Height = 0;
    double ToPixel[6] = {};  // world -> (column, row) in cells from the top-left corner
    bool HasNoData = false;
    double NoData = 0;
    // The window loaded: cells [Col0, Col0 + Cols) x [Row0, Row0 + Rows).
    int Col0 = 0, Row0 = 0, Cols = 0, Rows = 0;
    std::vector<double> Cells;

    ~TImpl()
    {
        if (Dataset)
            GDALClose(Dataset);
    }

    // The value of a cell, none for no data or outside the window.
    std::optional<double> Cell(int col, int row) const
    {
        if (col < Col0 || row < Row0 || col >= Col0 + Cols || row >= Row0 + Rows)
            return std::nullopt;
        const double v =
            Cells[static_cast<std::size_t>(row - Row0) * static_cast<std::size_t>(Cols) +
                  static_cast<std::size_t>(col - Col0)];
        if (std::isnan(v) || (HasNoData && v == NoData))
            return std::nullopt;
        return v;
    }
};

TElevationRaster::TElevationRaster(const std::string& fileName) : Impl(std::make_unique<TImpl>())
{
    Impl->File = fileName;
    // The size is checked before GDAL touches the file.
    TBoundedFile check = CheckBoundedFile(fileName, MaxRasterFileBytes);
    if (!check.Ok())
        throw ESurveyFile(fileName, 0, "", BoundedFileReason(check, MaxRasterFileBytes));
    RegisterDrivers();
    // The null-terminated list limits GDAL to these two drivers.
    const char* drivers[] = {"GTiff", "AAIGrid", nullptr};
    Impl->Dataset =
        GDALOpenEx(fileName.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    if (!Impl->Dataset)
        throw ESurveyFile(fileName, 0, "", "不是可读的 GeoTIFF 或 ESRI ASCII 高程栅格");
    if (GDALGetRasterCount(Impl->Dataset) < 1)
        throw ESurveyFile(fileName, 0, "", "栅格中没有波段");
    Impl->Band = GDALGetRasterBand(Impl->Dataset, 1);
    Impl->Width = GDALGetRasterXSize(Impl->Dataset);
    Impl->Height = GDALGetRasterYSize(Impl->Dataset);
    double toWorld[6];
    // Fails both without a georeference and when it cannot be inverted, such as with a zero cell
    // size.
    if (GDALGetGeoTransform(Impl->Dataset, toWorld) != CE_None ||
        !GDALInvGeoTransform(toWorld, Impl->ToPixel)) {
        throw ESurveyFile(fileName, 0, "", "栅格没有有效的地理坐标");
    }
    int hasNoData = 0;
    Impl->NoData = GDALGetRasterNoDataValue(Impl->Band, &hasNoData);
    Impl->HasNoData = hasNoData != 0;
}

TElevationRaster::~TElevationRaster() = default;

int TElevationRaster::Width() const
{
    return Impl->Width;
}

int TElevationRaster::Height() const
{
    return Impl->Height;
}

void TElevationRaster::LoadWindow(TWorldPoint low, TWorldPoint high)
{
    // The rectangle's corners in cells, and the cells around them.
    double colMin = INFINITY, colMax = -INFINITY, rowMin = INFINITY, rowMax = -INFINITY;
    // All four corners are mapped, since a rotated georeference can make any of them the extreme
    // in columns or rows.
    for (double e : {low.Easting, high.Easting}) {
        for (double n : {low.Northing, high.Northing}) {
            double col = 0, row = 0;
            GDALApplyGeoTransform(Impl->ToPixel, e, n, &col, &row);
            colMin = std::min(colMin, col);
            colMax = std::max(colMax, col);
            rowMin = std::min(rowMin, row);
            rowMax = std::max(rowMax, row);
        }
    }
    auto clampTo = [](double v, int high) {
        return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(high)));
    };
    // One cell of padding on each side keeps the interpolation neighbours of points near the edge
    // loaded: colMin 10.3 and colMax 12.7 give columns 9 to 14, five columns.
    const int col0 = clampTo(std::floor(colMin) - 1, Impl->Width);
    const int col1 = clampTo(std::ceil(colMax) + 1, Impl->Width);
    const int row0 = clampTo(std::floor(rowMin) - 1, Impl->Height);
    const int row1 = clampTo(std::ceil(rowMax) + 1, Impl->Height);
    Impl->Col0 = col0;
    Impl->Row0 = row0;
    Impl->Cols = col1 - col0;
    Impl->Rows = row1 - row0;
    Impl->Cells.clear();
    // A rectangle wholly outside the raster leaves an empty window, and every later value is none.
    if (Impl->Cols <= 0 || Impl->Rows <= 0) {
        Impl->Cols = Impl->Rows = 0;
        return;
    }
    const std::uint64_t cells =
        static_cast<std::uint64_t>(Impl->Cols) * static_cast<std::uint64_t>(Impl->Rows);
    // The cap is checked before any memory is allocated.
    if (cells > MaxRasterWindowCells)
        throw ESurveyFile(Impl->File, 0, "",
                          "网格覆盖的栅格单元过多（" + std::to_string(cells) + " 个）");
    Impl->Cells.resize(cells);
    // Spacings of 0 ask GDAL for a packed row-major buffer of doubles, the layout Cell indexes.
    if (GDALRasterIO(Impl->Band, GF_Read, col0, row0, Impl->Cols, Impl->Rows, Impl->Cells.data(),
                     Impl->Cols, Impl->Rows, GDT_Float64, 0, 0) != CE_None) {
        throw ESurveyFile(Impl->File, 0, "", "读取栅格数据失败");
    }
}

std::optional<double> TElevationRaster::BilinearAt(TWorldPoint point) const
{
    double col = 0, row = 0;
    GDALApplyGeoTransform(Impl->ToPixel, point.Easting, point.Northing, &col, &row);
    // Written as a negated test so a NaN coordinate also returns none; the far edges, col equal to
    // Width, still count as inside.
    if (!(col >= 0 && row >= 0 && col <= Impl->Width && row <= Impl->Height))
        return std::nullopt;
    // Between cell centres; the border cells' centres stand for the half cell beyond them.
    const double x = std::clamp(col - 0.5, 0.0, static_cast<double>(Impl->Width - 1));
    const double y = std::clamp(row - 0.5, 0.0, static_cast<double>(Impl->Height - 1));
    // c0 is capped at Width - 2 so c1 stays in the raster: at x = Width - 1 this gives fx 1 and
    // the last column alone; for a one-column raster both neighbours are column 0.
    const int c0 = std::min(static_cast<int>(std::floor(x)), std::max(Impl->Width - 2, 0));
    const int r0 = std::min(static_cast<int>(std::floor(y)), std::max(Impl->Height - 2, 0));
    const int c1 = std::min(c0 + 1, Impl->Width - 1), r1 = std::min(r0 + 1, Impl->Height - 1);
    const double fx = x - c0, fy = y - r0;
    auto a = Impl->Cell(c0, r0), b = Impl->Cell(c1, r0), c = Impl->Cell(c0, r1),
         d = Impl->Cell(c1, r1);
    if (!a || !b || !c || !d)
        return std::nullopt;
    // Blends along columns on each row, then between the rows: col 3.5 gives x 3, fx 0 and column
    // 3's value alone.
    return (*a * (1 - fx) + *b * fx) * (1 - fy) + (*c * (1 - fx) + *d * fx) * fy;
}
