#include <gtest/gtest.h>

#include <gdal.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "CliTestSupport.h"
#include "ElevationRaster.h"
#include "SurveyCommands.h"
#include "SurveyFileError.h"

namespace {

constexpr int Width = 11, Height = 10;
constexpr double NoData = -9999;

// Cells of 5 m from (1000, 2000) east and south, holding col + 100 row, so that the
// bilinear value at a point is the same linear function of its cell coordinates.
void WriteGeoTiff(const std::string& file, int noDataCol, int noDataRow)
{
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    GDALDatasetH dataset = GDALCreate(driver, file.c_str(), Width, Height, 1, GDT_Float64, nullptr);
    ASSERT_NE(dataset, nullptr);
    double transform[6] = {1000, 5, 0, 2000, 0, -5};
    GDALSetGeoTransform(dataset, transform);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    GDALSetRasterNoDataValue(band, NoData);
    std::vector<double> cells(Width * Height);
    for (int row = 0; row < Height; ++row)
        for (int col = 0; col < Width; ++col) cells[row * Width + col] = col + 100.0 * row;
    cells[noDataRow * Width + noDataCol] = NoData;
    ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, Width, Height, cells.data(), Width, Height,
                           GDT_Float64, 0, 0),
              CE_None);
    GDALClose(dataset);
}

double Expected(double e, double n)
{
    const double col = (e - 1000) / 5 - 0.5, row = (2000 - n) / 5 - 0.5;
    return col + 100 * row;
}

class ElevationRasterTest : public testing::Test, public TCliFixture {
protected:
    static void SetUpTestSuite() { RegisterSurveyCommands(); }
};

// The grid over the raster: each node the bilinear value at its place; the node beside a
// no-data cell and the column of nodes beyond the raster's east edge are left out.
TEST_F(ElevationRasterTest, NodesTakeTheBilinearValueAtTheirPlace)
{
    // Node (2, 3) stands at (1030, 1980), among the cells (5 … 6, 3 … 4).
    WriteGeoTiff(File("dem.tif"), 6, 4);
    ASSERT_EQ(Cli({"new", "@site.ewcdb", "--rows", "3", "--cols", "5", "--side", "10", "--origin",
                   "1010", "1990"})
                  .Status,
              0);
    TCliResult result = Cli({"raster", "@site.ewcdb", "@dem.tif"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(result.Out.find("栅格大小: 11 x 10\n"), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("已赋值节点: 19\n"), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("未赋值节点: 5\n"), std::string::npos);

    TCliResult summary = Cli({"summary", "@site.ewcdb", "--json"});
    ASSERT_EQ(summary.Status, 0) << summary.Err;
    auto json = nlohmann::json::parse(summary.Out);
    for (const auto& square : json["Square"]) {
        const int r = square["Row"], c = square["Col"];
        // Corner A is node (r, c).
        const double e = 1010 + (c - 1) * 10.0, n = 1990 - (r - 1) * 10.0;
        const auto& value = square["NaturalHA"];
        if (r == 2 && c == 3) {
            EXPECT_TRUE(value.is_null());
            continue;
        }
        ASSERT_FALSE(value.is_null()) << r << ", " << c;
        EXPECT_NEAR(std::stod(value.get<std::string>()), Expected(e, n), 1e-9) << r << ", " << c;
    }
    // The east column of nodes, at easting 1060, is beyond the raster (to 1055).
    for (const auto& square : json["Square"]) {
        if (square["Col"] == 5) {
            EXPECT_TRUE(square["NaturalHB"].is_null()) << square["Row"];
        }
    }
}

// An ESRI ASCII grid read directly: a cell's centre is its value, between centres the
// bilinear mean, outside nothing.
TEST_F(ElevationRasterTest, AsciiGridReadsBetweenCellCentres)
{
    Write("dem.asc",
          "ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 10\nNODATA_value -1\n"
          "1 2 3\n4 5 -1\n");
    TElevationRaster raster(File("dem.asc"));
    raster.LoadWindow({100, 200}, {130, 220});
    EXPECT_EQ(raster.BilinearAt({105, 215}), 1.0);
    EXPECT_EQ(raster.BilinearAt({110, 215}), 1.5);
    EXPECT_EQ(raster.BilinearAt({110, 210}), 3.0);
    EXPECT_EQ(raster.BilinearAt({101, 219}), 1.0) << "the border cell's centre stands in";
    EXPECT_FALSE(raster.BilinearAt({125, 205})) << "beside no data";
    EXPECT_FALSE(raster.BilinearAt({99, 210}));
    EXPECT_FALSE(raster.BilinearAt({110, 221}));
}

// Files that are not rasters of the allowed kinds are refused with their name.
TEST_F(ElevationRasterTest, RefusesWhatIsNotARaster)
{
    Write("points.csv", "1,2,3\n");
    for (const std::string& name : {std::string("points.csv"), std::string("missing.tif")}) {
        try {
            TElevationRaster raster(File(name));
            ADD_FAILURE() << name << " opened";
        } catch (const ESurveyFile& e) {
            EXPECT_EQ(e.File(), File(name));
        }
    }
    ASSERT_EQ(Cli({"new", "@site.ewcdb", "--rows", "1", "--cols", "1", "--side", "10"}).Status, 0);
    const std::string before = Read("site.ewcdb");
    TCliResult result = Cli({"raster", "@site.ewcdb", "@points.csv"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find(File("points.csv")), std::string::npos) << result.Err;
    EXPECT_EQ(Read("site.ewcdb"), before);
}

}  // namespace
