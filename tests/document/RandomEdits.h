// Random edits of a small project, of every kind the program has, from a seeded
// generator: the same seed on the same project gives the same edits.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DesignCommand.h"
#include "EditCommands.h"
#include "ProjectDocument.h"
#include "SingleSquare.h"
#include "SquareGrid.h"

// Every choice is drawn from the one generator, so the same seed and the same sequence of Next
// calls on the same project give the same commands; Next only reads the grid, and the caller
// executes the command it returns.
class TRandomEdits {
public:
    explicit TRandomEdits(unsigned seed) : Random(seed) {}

    // Returns a value from 0 to n - 1 inclusive, so n must be at least 1.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Random); }
    // Chance(30) is true when Below(100) falls in 0 to 29, 30 times in 100.
    bool Chance(int percent) { return Below(100) < percent; }

    // An elevation as a surveyor types it, now and then an empty one.
    std::string Elevation()
    {
        if (Chance(5))
            return "";
        // The integer part runs from 95 to 104, and the fraction is not zero-padded: Below(10) = 2
        // and Below(1000) = 7 give 97.7.
        std::string text = std::to_string(95 + Below(10)) + "." + std::to_string(Below(1000));
        return text;
    }

    std::unique_ptr<TProjectCommand> Next(const TProjectDocument& document)
    {
        const TSquareGrid& grid = document.Grid();
        // Thirteen equally likely outcomes: one node 3/13, several nodes 1/13, square values 3/13,
        // subdivision 1/13, removal 1/13, settings 2/13, design 1/13, and clearing the design 1/13
        // through the default case.
        switch (Below(13)) {
            case 0:
            case 1:
            case 2:
                return Nodes(grid, 1);
            case 3:
                return Nodes(grid, 2 + Below(6));
            case 4:
            case 5:
            case 6:
                return SquareValues(grid);
            case 7:
                // When there is no candidate, a fallback is used, so Next always returns a
                // command.
                if (auto command = Subdivision(grid))
                    return command;
                return Nodes(grid, 1);
            case 8:
                if (auto command = Removal(grid))
                    return command;
                return SquareValues(grid);
            case 9:
            case 10:
                return Settings();
            case 11:
                return Design();
            default:
                return std::make_unique<TClearDesign>();
        }
    }

private:
    std::unique_ptr<TProjectCommand> Nodes(const TSquareGrid& grid, int count)
    {
        std::vector<TNodeElevation> nodes;
        for (int k = 0; k < count; ++k)
            nodes.push_back({1 + Below(grid.RowCount() + 1), 1 + Below(grid.ColCount() + 1),
                             Elevation()});
        return std::make_unique<TSetNodeElevations>(Chance(60), nodes);
    }

    TSquareAddress AnySquare(const TSquareGrid& grid)
    {
        TSquareAddress address{1 + Below(grid.RowCount()), 1 + Below(grid.ColCount())};
        // The same child count n bounds both the child row and the child column.
        int n = grid.SquareAt(address.Row, address.Col)->GetChildRow();
        if (n > 1 && Chance(60)) {
            address.ChildRow = 1 + Below(n);
            address.ChildCol = 1 + Below(n);
        }
        return address;
    }

    TSquareValue AnyValue(const TSquareGrid& grid)
    {
        static const TSquareField fields[] = {
            sfNaturalHA, sfNaturalHB,      sfNaturalHC,      sfNaturalHD,
            sfDesignHA,  sfDesignHB,       sfDesignHC,       sfDesignHD,
            sfH0,        sfCalcMode,       sfNeedCalc,       sfOnlyCalcByUser,
            sfSoilComposition, sfExtraExcavationVolume, sfExtraFillingVolume};
        TSquareValue value;
        value.Square = AnySquare(grid);
        // One of the fifteen fields, each equally likely.
        value.Field = fields[Below(static_cast<int>(std::size(fields)))];
        switch (value.Field) {
            case sfCalcMode:
                value.Text = std::to_string(Below(3));
                break;
            case sfSoilComposition:
                value.Text = std::to_string(Below(4));
                break;
            case sfNeedCalc:
            case sfOnlyCalcByUser:
                value.Text = Chance(70) ? "True" : "False";
                break;
            case sfExtraExcavationVolume:
            case sfExtraFillingVolume:
                // Below(20000) / 7.0 - 1000 runs from -1000 up to 19999 / 7 - 1000 = 1857.
                value.Text = NumberText(Below(20000) / 7.0 - 1000);
                break;
            default:
                value.Text = Elevation();
                // The table enters a design corner into its square alone.
                value.ThisSquareOnly = value.Field >= sfDesignHA && value.Field <= sfDesignHD &&
                                       Chance(30);
                break;
        }
        return value;
    }

    std::unique_ptr<TProjectCommand> SquareValues(const TSquareGrid& grid)
    {
        std::vector<TSquareValue> values{AnyValue(grid)};
        if (Chance(25))
            values.push_back(AnyValue(grid));
        return std::make_unique<TSetSquareValues>(values);
    }

    std::unique_ptr<TProjectCommand> Subdivision(const TSquareGrid& grid)
    {
        int r = 1 + Below(grid.RowCount()), c = 1 + Below(grid.ColCount());
        // An already subdivided square gives no command, and Next falls back to setting a node.
        if (grid.SquareAt(r, c)->GetChildRow() > 1)
            return nullptr;
        // The new subdivision count runs from 2 to 4.
        const int n = 2 + Below(3);
        // Half of them fill the new nodes from the square's corners.
        return std::make_unique<TSubdivideSquare>(r, c, n, Chance(50));
    }

    std::unique_ptr<TProjectCommand> Removal(const TSquareGrid& grid)
    {
        // The scan goes row by row and takes each subdivided square with a 50% chance, so earlier
        // squares are picked more often, and it can return nothing even when subdivided squares
        // exist.
        for (int r = 1; r <= grid.RowCount(); ++r) {
            for (int c = 1; c <= grid.ColCount(); ++c) {
                if (grid.SquareAt(r, c)->GetChildRow() > 1 && Chance(50))
                    return std::make_unique<TRemoveSubdivision>(r, c);
            }
        }
        return nullptr;
    }

    std::unique_ptr<TProjectCommand> Settings()
    {
        TProjectSettings s;
        if (Chance(50))
            s.H0 = Elevation();
        if (Chance(30))
            s.SideLength = 5 + Below(30);
        if (Chance(30))
            s.AutoH0 = Chance(50);
        if (Chance(30)) {
            // Extra excavation runs from 0 down to about -1666.67, and extra filling from 0 up to
            // about 1666.67.
            s.ExtraExcavation = -Below(5000) / 3.0;
            s.ExtraFilling = Below(5000) / 3.0;
        }
        if (Chance(20)) {
            s.Split = Chance(50);
            // Only the first two shares are random (0 to 0.39 and 0 to 0.29); the last two are
            // fixed.
            s.Shares = {Below(40) / 100.0, Below(30) / 100.0, 0.1, 0.2};
        }
        if (Chance(10))
            s.Name = "工程" + std::to_string(Below(100));
        if (Chance(20))
            s.SaddleByPrisms = Chance(50);
        return std::make_unique<TSetProjectSettings>(s, Chance(10));
    }

    std::unique_ptr<TProjectCommand> Design()
    {
        TProjectDesign d;
        // Below(3) is cast straight to TDesignKind, and the slopes and reference point are set
        // only for kinds other than dkLevel.
        d.Kind = static_cast<TDesignKind>(Below(3));
        d.Plane.H0 = Elevation();
        if (d.Kind != dkLevel) {
            // Slopes run from -2.0 to 2.0 in steps of 0.1.
            d.Plane.SlopeX = Below(41) / 10.0 - 2;
            d.Plane.SlopeY = Below(41) / 10.0 - 2;
            d.Plane.RefX = Below(100);
            d.Plane.RefY = Below(100);
        }
        // The four swell values run over 1.00 to 1.29, 0.90 to 1.09, 0 to 148.5 and 0 to 247.5.
        d.Swell = {1 + Below(30) / 100.0, 0.9 + Below(20) / 100.0, Below(100) * 1.5,
                   Below(100) * 2.5};
        return std::make_unique<TApplyDesign>(d);
    }

    // The generator is the class's only state.
    std::mt19937 Random;
};
