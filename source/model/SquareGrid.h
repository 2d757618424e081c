// The grid of a project: its squares as objects over the records of "Square", and the
// project-level values on the one record of "Project".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KDMInterface.h"
#include "SquareBase.h"
#include "SquareCover.h"

class TSquareBase;
class TSingleSquare;

class TSquareGrid {
public:
    // A new project: writes the project record and rows x cols square records in
    // row-major order into an empty model with the project schema.
    static std::unique_ptr<TSquareGrid> CreateNew(TKDMPtr<IKDMModel> model, const std::string& name,
                                                  int rowCount, int colCount, int sideLength);
    // The grid of a loaded project. Raises EKDMEngine when the records do not form the
    // grid that the project record describes.
    static std::unique_ptr<TSquareGrid> Create(TKDMPtr<IKDMModel> model);
    ~TSquareGrid();
    TSquareGrid(const TSquareGrid&) = delete;
    TSquareGrid& operator=(const TSquareGrid&) = delete;

    IKDMModel* ProjectModel() const { return Model.Get(); }
    IKDMDatabase* ProjectDatabase() const { return Database.Get(); }
    IKDMTable* ProjectTable() const { return Project.Get(); }
    IKDMTable* SquareTable() const { return Squares.Get(); }
    IKDMTable* ChildSquareTable() const { return Children.Get(); }
    std::int32_t RowCount() const { return Rows; }
    std::int32_t ColCount() const { return Cols; }
    // The project name, the report's name.
    const std::string& Name() const { return ProjectName; }
    // Renames the project in memory and in its record, so the name is saved with it.
    void SetName(const std::string& name);

    // None unless 1 <= r <= RowCount and 1 <= c <= ColCount.
    TSingleSquare* SquareAt(int r, int c) const;
    // The square itself when childRow or childCol is 0 or less, else its child, which
    // may be none.
    TSquareBase* SquareOrChild(int r, int c, int childRow, int childCol) const;

    // A node value from the elevation matrices, through the setters of the up to four
    // squares around node (i, j).
    void SetNodeNatural(int i, int j, const std::string& text);
    void SetNodeDesign(int i, int j, const std::string& text);

    // Project-level values.
    std::string H0() const;
    // An empty text empties the field.
    void SetH0(const std::string& text);
    bool AutoH0() const;
    void SetAutoH0(bool value);
    std::int32_t SideLength() const;
    void SetSideLength(std::int32_t value);
    double ExtraExcavationVolume() const;
    void SetExtraExcavationVolume(double value);
    double ExtraFillingVolume() const;
    void SetExtraFillingVolume(double value);
    bool CalcWithSoilComposition() const;
    void SetCalcWithSoilComposition(bool value);
    // Shares as fractions (0.3 for 30 %).
    double PersentOfMud() const;
    void SetPersentOfMud(double value);
    double PersentOfEarth() const;
    void SetPersentOfEarth(double value);
    double PersentOfFlabbyStone() const;
    void SetPersentOfFlabbyStone(double value);
    double PersentOfNormalStone() const;
    void SetPersentOfNormalStone(double value);
    // A four-corner saddle, which the four-corner formulas cannot compute, is computed by
    // triangular prisms along A–C instead of counting as 0. Off in a file without it.
    bool SaddleByPrisms() const;
    void SetSaddleByPrisms(bool value);
    // The grid's place in the world: the easting and northing of its first node (row 1,
    // column 1) and its turn counter-clockwise about that node in degrees.
    double OriginEasting() const;
    void SetOriginEasting(double value);
    double OriginNorthing() const;
    void SetOriginNorthing(double value);
    double Rotation() const;
    void SetRotation(double degrees);
    std::string SavePath() const;
    void SetSavePath(const std::string& path);
    // Totals kept by the engine: cut zero or negative, fill zero or positive.
    double ExcavationVolume() const;
    double FillingVolume() const;
    double Area() const;

    // Every child square, then its square, in row-major order.
    void CalculateAll();
    // How the site covers the squares; none makes every square whole again. Takes effect
    // at the next computation.
    void SetCover(std::shared_ptr<const ISquareCover> cover);
    const ISquareCover* Cover() const { return SiteCover.get(); }
    // The counted squares and child squares (of counted squares) whose volumes could not
    // be computed and so count as 0: an elevation missing, no design elevation, or a
    // four-corner saddle. Squares in row-major order, each followed by its children.
    // Squares that count only their extra volumes are not among them.
    std::vector<const TSquareBase*> UncomputedSquares() const;
    // H0 := the mean natural elevation of the counted squares (and child squares of
    // counted squares) whose four corners all have one, weighted by their area; nothing
    // is written while there is none. Returns how many counted squares and child squares
    // were left out for a missing natural elevation, which AutoH0LeftOut keeps.
    std::int64_t ComputeAutoH0();
    std::int64_t AutoH0LeftOut() const { return LeftOutOfAutoH0; }
    // What ComputeAutoH0 averages, without writing anything.
    TNaturalMean NaturalMean() const;
    // Empties every design elevation and square H0, so the project's H0 applies all over.
    void ClearDesign();

private:
    explicit TSquareGrid(TKDMPtr<IKDMModel> model);
    TKDMPtr<IKDMField> ProjectField(const std::string& name) const;
    void SizeSquares(int rows, int cols);
    // Raises EKDMEngine for a child square record that no subdivided square owns.
    void CheckNoStrayChildren() const;

    TKDMPtr<IKDMModel> Model;
    TKDMPtr<IKDMDatabase> Database;
    TKDMPtr<IKDMTable> Project, Squares, Children;
    std::int32_t Rows = 0;
    std::int32_t Cols = 0;
    std::string ProjectName;
    std::int64_t LeftOutOfAutoH0 = 0;
    std::vector<std::unique_ptr<TSingleSquare>> SquareList;  // [(r - 1) * cols + c - 1]
    std::shared_ptr<const ISquareCover> SiteCover;           // the squares reach it through a slot
};
