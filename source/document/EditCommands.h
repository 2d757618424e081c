// The edits of a project, as commands (ProjectCommand.h): node elevations, square values,
// subdivision and its removal, project settings, clearing the design. Windows and the
// batch tool build one and hand it to TProjectDocument::Execute, or to an undo stack that
// does. Arguments are checked when the command runs: a node or square outside the grid,
// a field that is not the user's to edit, raise std::invalid_argument and change nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProjectCommand.h"
#include "SquareFields.h"

class TSquareBase;
class TSquareGrid;

// A node of the elevation matrices: I the row from the top, J the column, both from 1
// to the grid's rows + 1 and cols + 1. An empty text clears the node.
struct TNodeElevation {
    int I = 0;
    int J = 0;
    std::string Text;
};

// Natural or design elevations of nodes: one typed into a matrix, a pasted block, or a
// whole imported matrix, in one step of the history.
class TSetNodeElevations final : public TProjectCommand {
public:
    TSetNodeElevations(bool isNatural, const std::vector<TNodeElevation>& nodes);
    // A whole matrix, (rows + 1) lines of (cols + 1) values, top row first; it must have
    // the grid's size when it runs. Raises std::invalid_argument for ragged lines.
    static std::unique_ptr<TSetNodeElevations> Matrix(
        bool isNatural, const std::vector<std::vector<std::string>>& matrix);
    // A whole matrix of lines x columns nodes, as the journal keeps one.
    TSetNodeElevations(bool isNatural, const std::vector<TNodeElevation>& nodes, int lines,
                       int columns);

    bool IsNatural() const { return Natural; }
    std::size_t NodeCount() const { return Nodes.size(); }
    TNodeElevation Node(std::size_t index) const;

    std::string Text() const override;
    void Encode(TByteWriter& out) const override;
    // The edit itself, for commands that make it part of theirs.
    void WriteNodes(TSquareGrid& grid) const;

protected:
    void Apply(TProjectDocument& document) override;

private:
    // Nodes are kept packed: a large import holds one text buffer, not a string each.
    struct TPackedNode {
        std::int32_t I, J;
        std::size_t TextEnd;  // in Texts
    };
    void Add(int i, int j, const std::string& text);

    bool Natural = true;
    int MatrixLines = 0, MatrixColumns = 0;  // a whole matrix when not 0
    std::vector<TPackedNode> Nodes;
    std::string Texts;  // the node texts one after the other
};

// A survey point as the project keeps it (table SurveyPoint).
struct TSurveyPointRecord {
    std::string Name;
    std::string Code;
    double Easting = 0;
    double Northing = 0;
    double Elevation = 0;
};

// Survey points of the natural or the design surface, imported with the node elevations
// read from them: the points take the place of those the project kept for that surface,
// and the nodes are written, in one step of the history.
class TImportSurveyPoints final : public TProjectCommand {
public:
    TImportSurveyPoints(bool isNatural, std::vector<TSurveyPointRecord> points,
                        std::unique_ptr<TSetNodeElevations> nodes);
    bool IsNatural() const { return Natural; }
    const std::vector<TSurveyPointRecord>& Points() const { return Kept; }
    const TSetNodeElevations& Nodes() const { return *NodeValues; }

    std::string Text() const override;
    void Encode(TByteWriter& out) const override;

protected:
    void Apply(TProjectDocument& document) override;

private:
    bool Natural;
    std::vector<TSurveyPointRecord> Kept;
    std::unique_ptr<TSetNodeElevations> NodeValues;
};

// The number of survey points the project keeps for the natural or the design surface.
class IKDMModel;
std::size_t SurveyPointCount(IKDMModel& model, bool isNatural);
// The survey points the project keeps for the surface, in the order they were kept.
std::vector<TSurveyPointRecord> SurveyPointsOf(IKDMModel& model, bool isNatural);

// A value of a square or child square as the square dialog and the table enter it. Field
// is one of the corner elevations (sfNaturalHA … sfDesignHD, passed on to every square
// sharing the node), sfH0, sfCalcMode, sfNeedCalc, sfOnlyCalcByUser,
// sfExtraExcavationVolume, sfExtraFillingVolume or sfSoilComposition; Text is the value
// as the data engine reads it ("12.5", "True", "2"; NumberText for a double).
struct TSquareValue {
    TSquareAddress Square;
    TSquareField Field = sfH0;
    std::string Text;
    // A corner elevation kept by this square alone, not passed to the node's other
    // squares: the table of squares enters design elevations so.
    bool ThisSquareOnly = false;
};

// Writes one square value as TSetSquareValues does: a corner elevation through the
// square's setter, which passes it to every square on the node. For views that edit a
// grid without a document; everything else runs the command.
void ApplySquareValue(TSquareBase& square, TSquareField field, const std::string& text,
                      bool thisSquareOnly = false);
// The square's place in the grid.
TSquareAddress SquareAddressOf(const TSquareBase& square);
// The input field (IsSquareInputField) of that name, spelled as the schema spells it.
std::optional<TSquareField> SquareInputFieldNamed(const std::string& name);

// The shortest text that reads back as exactly this double.
std::string NumberText(double value);

// True for the fields a user enters into a square.
bool IsSquareInputField(TSquareField field);

class TSetSquareValues final : public TProjectCommand {
public:
    explicit TSetSquareValues(std::vector<TSquareValue> values);
    const std::vector<TSquareValue>& Values() const { return Entries; }

    std::string Text() const override;
    void Encode(TByteWriter& out) const override;

protected:
    void Apply(TProjectDocument& document) override;

private:
    std::vector<TSquareValue> Entries;
};

// Splits square (row, col) into n x n child squares (n from 2 to 10); with interpolate,
// the new nodes take the bilinear values of the square's corners, marked as filled in.
class TSubdivideSquare final : public TProjectCommand {
public:
    TSubdivideSquare(int row, int col, int n, bool interpolate = false)
        : Row(row), Col(col), Count(n), Interpolate(interpolate)
    {
    }
    bool Interpolates() const { return Interpolate; }

    std::string Text() const override;
    std::vector<TSquareAddress> RestructuredSquares() const override { return {{Row, Col}}; }
    void Encode(TByteWriter& out) const override;

protected:
    void Apply(TProjectDocument& document) override;
    void Replayed(TProjectDocument& document) override;

private:
    int Row, Col, Count;
    bool Interpolate;
};

// Removes the child squares of square (row, col); undo brings them back with every value
// they had.
class TRemoveSubdivision final : public TProjectCommand {
public:
    TRemoveSubdivision(int row, int col) : Row(row), Col(col) {}

    std::string Text() const override;
    std::vector<TSquareAddress> RestructuredSquares() const override { return {{Row, Col}}; }
    void Encode(TByteWriter& out) const override;

protected:
    void Apply(TProjectDocument& document) override;
    void Replayed(TProjectDocument& document) override;

private:
    int Row, Col;
};

// The project's own values, as the settings dialog writes them; a value left out is not
// written. Shares are fractions (0.3 for 30 %).
struct TProjectSettings {
    std::optional<std::string> Name;
    std::optional<std::string> H0;  // empty empties it
    std::optional<std::int32_t> SideLength;
    std::optional<double> ExtraExcavation, ExtraFilling;
    std::optional<bool> AutoH0;  // on: the design elevation is computed at once
    std::optional<bool> Split;
    std::optional<std::array<double, 4>> Shares;  // silt, earth, loose rock, hard rock
    // Four-corner saddles by triangular prisms.
    std::optional<bool> SaddleByPrisms;
    // The grid's place in the world: the first node's easting and northing, and the turn
    // counter-clockwise about it in degrees. Finite values only.
    std::optional<double> OriginEasting, OriginNorthing, Rotation;

    bool OnlyPlacement() const;
};

class TSquareGrid;
// Every value of the project's settings as they are now.
TProjectSettings CurrentSettings(const TSquareGrid& grid);
// Writes the values given, nothing else (no recomputation of an automatic H0).
void ApplyProjectSettings(TSquareGrid& grid, const TProjectSettings& settings);

class TSetProjectSettings final : public TProjectCommand {
public:
    // clearDesign: afterwards every design elevation and square H0 is emptied, as the
    // settings dialog's "clear" box asks.
    explicit TSetProjectSettings(TProjectSettings settings, bool clearDesign = false)
        : Settings(std::move(settings)), ClearDesign(clearDesign)
    {
    }
    const TProjectSettings& Values() const { return Settings; }

    std::string Text() const override;
    void Encode(TByteWriter& out) const override;
    bool MovesSite() const override
    {
        return Settings.SideLength || Settings.OriginEasting || Settings.OriginNorthing ||
               Settings.Rotation;
    }

protected:
    void Apply(TProjectDocument& document) override;

private:
    TProjectSettings Settings;
    bool ClearDesign;
};

// Empties every design elevation and square H0, so the project's H0 applies all over.
class TClearDesign final : public TProjectCommand {
public:
    TClearDesign() = default;
    std::string Text() const override;
    void Encode(TByteWriter& out) const override;

protected:
    void Apply(TProjectDocument& document) override;
};
