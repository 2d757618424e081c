// The main window's raster import: an ESRI ASCII grid chosen through the file dialog, its
// surface through the import's dialog, the nodes set in one step of the history.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QUndoStack>

#include <cmath>
#include <fstream>

#include "MainFrm.h"
#include "ProjectFrm.h"
#include "RasterImportFrm.h"
#include "SingleSquare.h"
#include "SquareGrid.h"
#include "UiTestSupport.h"

namespace {

struct RasterWindowTest : ::testing::Test, TMainWindowFixture {
    // A plane over the grid's nodes (the grid at (0, 0), columns east, rows south): its
    // bilinear samples are the plane itself.
    static double Plane(double e, double n) { return 100 + 0.01 * e - 0.02 * n; }

    std::string WritePlaneRaster(double side, int rows, int cols)
    {
        const double cell = side / 2;
        const int nx = cols * 2 + 3, ny = rows * 2 + 3;
        const double west = -1.5 * cell, south = -(rows * side) - 1.5 * cell;
        const std::string path = Files.File("ground.asc");
        std::ofstream out(path);
        out.precision(12);
        out << "ncols " << nx << "\nnrows " << ny << "\nxllcorner " << west << "\nyllcorner "
            << south << "\ncellsize " << cell << "\nNODATA_value -9999\n";
        for (int r = 0; r < ny; ++r) {
            for (int c = 0; c < nx; ++c) {
                // Cell centres, the top row first.
                const double e = west + (c + 0.5) * cell;
                const double n = south + (ny - r - 0.5) * cell;
                out << Plane(e, n) << (c + 1 < nx ? " " : "\n");
            }
        }
        return path;
    }
};

TEST_F(RasterWindowTest, TheChosenSurfaceTakesTheRastersElevations)
{
    TProjectForm* form = NewProject("栅格场地", 2, 3);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(Main->acImportRaster->isEnabled());
    const double side = form->Grid().SideLength();
    const std::string raster = WritePlaneRaster(side, 2, 3);

    // Cancelled in the dialog: nothing changes.
    Prompts.Files.push_back(QString::fromStdString(raster));
    Prompts.Dialogs.push_back([](QDialog&) { return int(QDialog::Rejected); });
    Main->acImportRaster->trigger();
    EXPECT_EQ(form->UndoStack().count(), 0);

    Prompts.Files.push_back(QString::fromStdString(raster));
    Prompts.Dialogs.push_back([](QDialog& dialog) {
        auto& frm = dynamic_cast<TRasterImportFrm&>(dialog);
        EXPECT_TRUE(frm.rbNatural->isChecked());
        frm.rbDesign->setChecked(true);
        return int(QDialog::Accepted);
    });
    Main->acImportRaster->trigger();
    ASSERT_EQ(form->UndoStack().count(), 1);
    EXPECT_TRUE(Prompts.Messages().back().contains("12"))
        << Prompts.Messages().back().toStdString();
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c) {
            const TSingleSquare& square = *form->Grid().SquareAt(r, c);
            EXPECT_EQ(square.NaturalHA(), "") << "the natural surface is left alone";
            const double e = (c - 1) * side, n = -(r - 1) * side;
            // GDAL reads an ASCII grid in single precision: a few micrometres.
            EXPECT_NEAR(std::stod(square.DesignHA()), Plane(e, n), 1e-4) << r << ", " << c;
        }
    form->UndoStack().undo();
    EXPECT_EQ(form->Grid().SquareAt(2, 2)->DesignHA(), "");

    // Not a raster: said so, the project as it was.
    const std::string bad = Files.File("bad.asc");
    std::ofstream(bad) << "not a raster\n";
    Prompts.Files.push_back(QString::fromStdString(bad));
    Prompts.Dialogs.push_back([](QDialog&) { return int(QDialog::Accepted); });
    Main->acImportRaster->trigger();
    EXPECT_TRUE(Prompts.Messages().back().startsWith("高程栅格无法导入，工程未作改动"))
        << Prompts.Messages().back().toStdString();
    EXPECT_EQ(form->UndoStack().index(), 0);
}

}  // namespace
