/*
 * Carries out the project edit commands. Each Apply checks its arguments against the grid before
 * writing through the grid's setters or data records, Text gives the history label, and Encode
 * writes the journal bytes, kind first. SquareAt and WriteAddress serve the square commands.
 * TImportSurveyPoints replaces one surface's survey records and then runs its embedded
 * TSetNodeElevations::WriteNodes. The free helpers let views read settings, survey points and
 * addresses, and write single values the way the commands do.
 */
#include "EditCommands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "ByteCodec.h"
#include "ChildSquare.h"
#include "CommandCodec.h"
#include "ProjectCommands.h"
#include "ProjectDocument.h"
#include "ProjectSchema.h"
#include "SingleSquare.h"
#include "SquareGrid.h"

namespace {

// Used both when Matrix finds ragged lines and when WriteNodes finds a matrix whose size differs
// from the grid's node lattice.
const std::string MatrixSizeMessage = "高程矩阵的大小与网格不符";

std::string ElevationKind(bool isNatural)
{
    return isNatural ? "自然标高" : "设计标高";
}

// Turns the grid's null for a row and column outside it into std::invalid_argument, so a command's
// Apply stops before it writes anything.
TSingleSquare& SquareAt(const TSquareGrid& grid, int row, int col)
{
    TSingleSquare* square = grid.SquareAt(row, col);
    if (!square) {
        throw std::invalid_argument("方格 (" + std::to_string(row) + ", " + std::to_string(col) +
                                    ") 不在网格内");
    }
    return *square;
}

// The square itself is returned only when both child indices are zero or less. A positive ChildRow
// or ChildCol goes to ChildAt, and a missing child raises with the parent's name.
TSquareBase& SquareAt(const TSquareGrid& grid, const TSquareAddress& address)
{
    TSingleSquare& square = SquareAt(grid, address.Row, address.Col);
    if (address.ChildRow <= 0 && address.ChildCol <= 0)
        return square;
    TSquareBase* child = square.ChildAt(address.ChildRow, address.ChildCol);
    if (!child) {
        throw std::invalid_argument("方格 " + square.Name() + " 没有子方格 (" +
                                    std::to_string(address.ChildRow) + ", " +
                                    std::to_string(address.ChildCol) + ")");
    }
    return *child;
}

// Four 32-bit integers in the order Row, Col, ChildRow, ChildCol, for every square address in the
// journal.
void WriteAddress(TByteWriter& out, const TSquareAddress& address)
{
    out.I32(address.Row);
    out.I32(address.Col);
    out.I32(address.ChildRow);
    out.I32(address.ChildCol);
}

// A presence byte, 1 or 0, comes first and the value follows only when present, so a reader takes
// the flag before deciding whether to read a value.
template <class T>
void WriteOptional(TByteWriter& out, const std::optional<T>& value, auto write)
{
    out.U8(value ? 1 : 0);
    if (value)
        write(*value);
}

}  // namespace

// std::to_chars with no format or precision gives the shortest text that parses back to the same
// double, for example 0.1 as "0.1".
std::string NumberText(double value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Depends on the enum order. The natural and design corners form one range from sfNaturalHA to
// sfDesignHD, sfCalcMode to sfSoilComposition forms another, and sfH0 is added alone.
bool IsSquareInputField(TSquareField field)
{
    return (field >= sfNaturalHA && field <= sfDesignHD) || field == sfH0 ||
           (field >= sfCalcMode && field <= sfSoilComposition);
}

// Node elevations ------------------------------------------------------------------------

TSetNodeElevations::TSetNodeElevations(bool isNatural, const std::vector<TNodeElevation>& nodes)
    : Natural(isNatural)
{
    Nodes.reserve(nodes.size());
    for (const auto& node : nodes) Add(node.I, node.J, node.Text);
}

TSetNodeElevations::TSetNodeElevations(bool isNatural, const std::vector<TNodeElevation>& nodes,
                                       int lines, int columns)
    : TSetNodeElevations(isNatural, nodes)
{
    // A nonzero size makes WriteNodes require the grid's node lattice to have exactly these
    // dimensions.
    MatrixLines = lines;
    MatrixColumns = columns;
}

std::unique_ptr<TSetNodeElevations> TSetNodeElevations::Matrix(
    bool isNatural, const std::vector<std::vector<std::string>>& matrix)
{
    // The width is taken from the first line. An empty matrix, an empty first line or any line of
    // another width raises before a command is made.
    std::size_t columns = matrix.empty() ? 0 : matrix.front().size();
    auto ragged = [&](const std::vector<std::string>& line) { return line.size() != columns; };
    if (columns == 0 || std::any_of(matrix.begin(), matrix.end(), ragged))
        throw std::invalid_argument(MatrixSizeMessage);
    std::unique_ptr<TSetNodeElevations> command(new TSetNodeElevations(isNatural, {}));
    command->MatrixLines = static_cast<int>(matrix.size());
    command->MatrixColumns = static_cast<int>(columns);
    command->Nodes.reserve(matrix.size() * columns);
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        for (std::size_t j = 0; j < columns; ++j)
            command->Add(static_cast<int>(i + 1), static_cast<int>(j + 1), matrix[i][j]);
    }
    return command;
}

void TSetNodeElevations::Add(int i, int j, const std::string& text)
{
    // TextEnd is the buffer's length after the append, an end offset. Texts "12.5" then "" give
    // ends 4 and 4, so the second node reads back empty, which clears it.
    Texts += text;
    Nodes.push_back({i, j, Texts.size()});
}

TNodeElevation TSetNodeElevations::Node(std::size_t index) const
{
    std::size_t begin = index == 0 ? 0 : Nodes[index - 1].TextEnd;
    const TPackedNode& node = Nodes.at(index);
    return {node.I, node.J, Texts.substr(begin, node.TextEnd - begin)};
}

std::string TSetNodeElevations::Text() const
{
    if (MatrixLines > 0)
        return "导入" + ElevationKind(Natural) + "矩阵";
    if (Nodes.size() == 1)
        return "修改节点 (" + std::to_string(Nodes[0].I) + ", " + std::to_string(Nodes[0].J) +
               ") " + ElevationKind(Natural);
    return "修改 " + std::to_string(Nodes.size()) + " 个节点的" + ElevationKind(Natural);
}

void TSetNodeElevations::Apply(TProjectDocument& document)
{
    WriteNodes(document.Grid());
}

void TSetNodeElevations::WriteNodes(TSquareGrid& grid) const
{
    // The lattice has one more line and column than the squares: a grid of 5 rows and 4 columns
    // has nodes 1 to 6 by 1 to 5.
    const int lines = grid.RowCount() + 1, columns = grid.ColCount() + 1;
    if (MatrixLines > 0 && (MatrixLines != lines || MatrixColumns != columns))
        throw std::invalid_argument(MatrixSizeMessage);
    // All nodes are checked before any is written, so an out-of-range node raises with the grid
    // unchanged.
    for (const auto& node : Nodes) {
        if (node.I < 1 || node.I > lines || node.J < 1 || node.J > columns) {
            throw std::invalid_argument("节点 (" + std::to_string(node.I) + ", " +
                                        std::to_string(node.J) + ") 不在网格内");
        }
    }
    std::size_t begin = 0;
    std::string text;
    for (const auto& node : Nodes) {
        text.assign(Texts, begin, node.TextEnd - begin);
        begin = node.TextEnd;
        if (Natural)
            grid.SetNodeNatural(node.I, node.J, text);
        else
            grid.SetNodeDesign(node.I, node.J, text);
    }
}

// Layout: kind, natural flag, matrix lines and columns (0 for a set of nodes), node count, then I,
// J and text for each node.
void TSetNodeElevations::Encode(TByteWriter& out) const
{
    out.U8(static_cast<std::uint8_t>(TCommandKind::NodeElevations));
    out.U8(Natural ? 1 : 0);
    out.I32(MatrixLines);
    out.I32(MatrixColumns);
    out.U32(static_cast<std::uint32_t>(Nodes.size()));
    std::size_t begin = 0;
    for (const auto& node : Nodes) {
        out.I32(node.I);
        out.I32(node.J);
        out.Text(std::string_view(Texts).substr(begin, node.TextEnd - begin));
        begin = node.TextEnd;
    }
}

// Survey points ----------------------------------------------------------------------------

TImportSurveyPoints::TImportSurveyPoints(bool isNatural, std::vector<TSurveyPointRecord> points,
                                         std::unique_ptr<TSetNodeElevations> nodes)
    : Natural(isNatural), Kept(std::move(points)), NodeValues(std::move(nodes))
{
    // Nodes are required and must be of the same surface as the points; otherwise the constructor
    // raises.
    if (!NodeValues || NodeValues->IsNatural() != Natural)
        throw std::invalid_argument("测量点与节点标高的地面不一致");
}

std::string TImportSurveyPoints::Text() const
{
    return "导入" + std::string(Natural ? "自然地面" : "设计地面") + "测量点";
}

void TImportSurveyPoints::Apply(TProjectDocument& document)
{
    TSquareGrid& grid = document.Grid();
    auto table = grid.ProjectDatabase()->TableByName(SurveyPointTableName);
    // The Surface column holds 0 for natural points and 1 for design points; points of the other
    // surface are left alone.
    const int surface = Natural ? 0 : 1;
    // Records are deleted from last to first, so removing one does not shift the index of a record
    // still to be visited.
    for (int k = table->RecordCount() - 1; k >= 0; --k) {
        auto record = table->RecordAt(k);
        if (record->FieldByName("Surface")->AsInteger() == surface)
            record->Delete();
    }
    // Each kept point becomes a new record with this command's surface; the node elevations are
    // written only after the table is rebuilt.
    for (const auto& point : Kept) {
        auto record = table->NewRecord();
        record->FieldByName("Name")->SetAsString(point.Name);
        record->FieldByName("Code")->SetAsString(point.Code);
        record->FieldByName("Easting")->SetAsFloat(point.Easting);
        record->FieldByName("Northing")->SetAsFloat(point.Northing);
        record->FieldByName("Elevation")->SetAsFloat(point.Elevation);
        record->FieldByName("Surface")->SetAsInteger(surface);
        table->AddRecord(record.Get());
    }
    NodeValues->WriteNodes(grid);
}

// Layout: kind, surface flag, point count, then name, code, easting, northing and elevation for
// each point. The nested node command follows with its full encoding, so its own kind byte appears
// again inside this entry.
void TImportSurveyPoints::Encode(TByteWriter& out) const
{
    out.U8(static_cast<std::uint8_t>(TCommandKind::SurveyPoints));
    out.U8(Natural ? 1 : 0);
    out.U32(static_cast<std::uint32_t>(Kept.size()));
    for (const auto& point : Kept) {
        out.Text(point.Name);
        out.Text(point.Code);
        out.F64(point.Easting);
        out.F64(point.Northing);
        out.F64(point.Elevation);
    }
    NodeValues->Encode(out);
}

std::size_t SurveyPointCount(IKDMModel& model, bool isNatural)
{
    auto table = model.TableOf(SurveyPointTableName, ProjectDatabaseName);
    const int surface = isNatural ? 0 : 1;
    auto surfaceField = table->FieldIndex("Surface");
    std::size_t count = 0;
    for (int k = 0; k < table->RecordCount(); ++k) {
        if (table->RecordAt(k)->FieldAt(surfaceField)->AsInteger() == surface)
            ++count;
    }
    return count;
}

std::vector<TSurveyPointRecord> SurveyPointsOf(IKDMModel& model, bool isNatural)
{
    auto table = model.TableOf(SurveyPointTableName, ProjectDatabaseName);
    const int surface = isNatural ? 0 : 1;
    // Every column index is resolved once before the loop, which then reads fields by index and
    // keeps the table's record order.
    const auto field = [&](const char* name) { return table->FieldIndex(name); };
    const auto surfaceField = field("Surface"), name = field("Name"), code = field("Code"),
               easting = field("Easting"), northing = field("Northing"),
               elevation = field("Elevation");
    std::vector<TSurveyPointRecord> points;
    for (int k = 0; k < table->RecordCount(); ++k) {
        auto record = table->RecordAt(k);
        if (record->FieldAt(surfaceField)->AsInteger() != surface)
            continue;
        points.push_back({record->FieldAt(name)->AsString(), record->FieldAt(code)->AsString(),
                          record->FieldAt(easting)->AsFloat(), record->FieldAt(northing)->AsFloat(),
                          record->FieldAt(elevation)->AsFloat()});
    }
    return points;
}

// Square values ----------------------------------------------------------------------------

TSetSquareValues::TSetSquareValues(std::vector<TSquareValue> values) : Entries(std::move(values)) {}

std::string TSetSquareValues::Text() const
{
    if (Entries.size() == 1) {
        const TSquareValue& value = Entries.front();
        std::string name = value.Square.ChildRow > 0
                               ? ChildSquareName(value.Square.Row, value.Square.Col,
                                                 value.Square.ChildRow, value.Square.ChildCol)
                               : SquareName(value.Square.Row, value.Square.Col);
        return "修改方格 " + name + " 的 " + SquareFieldName(value.Field);
    }
    return "修改方格参数";
}

void TSetSquareValues::Apply(TProjectDocument& document)
{
    // Every value is checked before the first is written.
    std::vector<TSquareBase*> squares;
    squares.reserve(Entries.size());
    for (const auto& value : Entries) {
        if (!IsSquareInputField(value.Field))
            throw std::invalid_argument("方格的 " + SquareFieldName(value.Field) + " 不能输入");
        squares.push_back(&SquareAt(document.Grid(), value.Square));
    }
    // Writes go in the order given, each to the square found in the first loop; a later entry for
    // the same field overwrites an earlier one.
    for (std::size_t k = 0; k < Entries.size(); ++k)
        ApplySquareValue(*squares[k], Entries[k].Field, Entries[k].Text, Entries[k].ThisSquareOnly);
}

void ApplySquareValue(TSquareBase& square, TSquareField field, const std::string& text,
                      bool thisSquareOnly)
{
    // The field is checked here too, because views call this directly without the command.
    if (!IsSquareInputField(field))
        throw std::invalid_argument("方格的 " + SquareFieldName(field) + " 不能输入");
    // ThisSquareOnly writes the text to the square's own record under the schema field name. This
    // skips the setter that would pass a corner value on to the node's other squares. Corner
    // fields map to a TCorner by their offset from the first corner: sfNaturalHC minus sfNaturalHA
    // gives corner 2.
    if (thisSquareOnly)
        square.DataRecord()->FieldByName(SquareFieldName(field))->SetAsString(text);
    else if (field >= sfNaturalHA && field <= sfNaturalHD)
        square.SetNaturalH(static_cast<TCorner>(field - sfNaturalHA), text);
    else if (field >= sfDesignHA && field <= sfDesignHD)
        square.SetDesignH(static_cast<TCorner>(field - sfDesignHA), text);
    else
        square.DataRecord()->FieldByName(SquareFieldName(field))->SetAsString(text);
}

TSquareAddress SquareAddressOf(const TSquareBase& square)
{
    // A child's address is its parent's row and column followed by its own row and column within
    // the parent. A top-level square leaves the child indices at their defaults.
    if (const TSingleSquare* parent = square.ParentSquare())
        return {parent->Row(), parent->Col(), square.Row(), square.Col()};
    return {square.Row(), square.Col()};
}

std::optional<TSquareField> SquareInputFieldNamed(const std::string& name)
{
    for (int field = 0; field < sfFieldCount; ++field) {
        auto candidate = static_cast<TSquareField>(field);
        if (IsSquareInputField(candidate) && SquareFieldName(candidate) == name)
            return candidate;
    }
    return std::nullopt;
}

void TSetSquareValues::Encode(TByteWriter& out) const
{
    out.U8(static_cast<std::uint8_t>(TCommandKind::SquareValues));
    // Layout: kind, entry count, then for each entry the address, the field as one byte, the text
    // and the this-square-only flag.
    out.U32(static_cast<std::uint32_t>(Entries.size()));
    for (const auto& value : Entries) {
        WriteAddress(out, value.Square);
        out.U8(static_cast<std::uint8_t>(value.Field));
        out.Text(value.Text);
        out.U8(value.ThisSquareOnly ? 1 : 0);
    }
}

// Subdivision ------------------------------------------------------------------------------

std::string TSubdivideSquare::Text() const
{
    return "二次方格化 " + SquareName(Row, Col);
}

void TSubdivideSquare::Apply(TProjectDocument& document)
{
    // The split itself, including interpolation of new nodes, is left to SubdivideSquare, with the
    // count passed on as given.
    SubdivideSquare(document, Row, Col, Count, Interpolate);
}

void TSubdivideSquare::Replayed(TProjectDocument& document)
{
    // Rebuilds the child squares of (Row, Col); SquareAt raises if that square is outside the
    // grid.
    SquareAt(document.Grid(), Row, Col).RebuildChildren();
}

void TSubdivideSquare::Encode(TByteWriter& out) const
{
    out.U8(static_cast<std::uint8_t>(TCommandKind::Subdivide));
    out.I32(Row);
    out.I32(Col);
    out.I32(Count);
    // Last, so that an entry written before the offer existed still reads.
    out.U8(Interpolate ? 1 : 0);
}

std::string TRemoveSubdivision::Text() const
{
    return "取消二次方格化 " + SquareName(Row, Col);
}

void TRemoveSubdivision::Apply(TProjectDocument& document)
{
    // A square with fewer than 2 child rows has no subdivision, so removal raises before touching
    // the grid.
    if (SquareAt(document.Grid(), Row, Col).GetChildRow() < 2)
        throw std::invalid_argument("方格 " + SquareName(Row, Col) + " 没有二次方格化");
    RemoveSubdivision(document, Row, Col);
}

void TRemoveSubdivision::Replayed(TProjectDocument& document)
{
    SquareAt(document.Grid(), Row, Col).RebuildChildren();
}

void TRemoveSubdivision::Encode(TByteWriter& out) const
{
    out.U8(static_cast<std::uint8_t>(TCommandKind::RemoveSubdivision));
    out.I32(Row);
    out.I32(Col);
}

// Project settings ---------------------------------------------------------------------------

TProjectSettings CurrentSettings(const TSquareGrid& grid)
{
    // Every optional is filled, so OnlyPlacement is false for the result, and applying it writes
    // each value back.
    TProjectSettings settings;
    settings.Name = grid.Name();
    settings.H0 = grid.H0();
    settings.SideLength = grid.SideLength();
    settings.ExtraExcavation = grid.ExtraExcavationVolume();
    settings.ExtraFilling = grid.ExtraFillingVolume();
    settings.AutoH0 = grid.AutoH0();
    settings.Split = grid.CalcWithSoilComposition();
    settings.Shares = {grid.PersentOfMud(), grid.PersentOfEarth(), grid.PersentOfFlabbyStone(),
                       grid.PersentOfNormalStone()};
    settings.SaddleByPrisms = grid.SaddleByPrisms();
    settings.OriginEasting = grid.OriginEasting();
    settings.OriginNorthing = grid.OriginNorthing();
    settings.Rotation = grid.Rotation();
    return settings;
}

bool TProjectSettings::OnlyPlacement() const
{
    // True only when at least one placement value is present and no other setting is: a lone
    // Rotation gives true, and adding Name gives false.
    const bool placement = OriginEasting || OriginNorthing || Rotation;
    return placement && !Name && !H0 && !SideLength && !ExtraExcavation && !ExtraFilling &&
           !AutoH0 && !Split && !Shares && !SaddleByPrisms;
}

std::string TSetProjectSettings::Text() const
{
    if (ClearDesign)
        return "修改工程设置并清除设计标高";
    return Settings.OnlyPlacement() ? "修改网格位置" : "修改工程设置";
}

void TSetProjectSettings::Apply(TProjectDocument& document)
{
    TSquareGrid& grid = document.Grid();
    // The settings are written first. Automatic H0 is recomputed only when this command turns it
    // on; an absent AutoH0 leaves H0 as written.
    ApplyProjectSettings(grid, Settings);
    if (Settings.AutoH0 && *Settings.AutoH0)
        grid.ComputeAutoH0();
    // Clearing empties the design elevations and square H0, then every square is recomputed on the
    // project's H0.
    if (ClearDesign) {
        grid.ClearDesign();
        grid.CalculateAll();
    }
}

void ApplyProjectSettings(TSquareGrid& grid, const TProjectSettings& s)
{
    // Both checks run before any setter, so a zero or negative side length, or a non-finite
    // placement value, raises with the grid unchanged.
    if (s.SideLength && *s.SideLength <= 0)
        throw std::invalid_argument("方格边长应为正整数");
    for (const auto& value : {s.OriginEasting, s.OriginNorthing, s.Rotation}) {
        if (value && !std::isfinite(*value))
            throw std::invalid_argument("网格位置应为有限的数");
    }
    if (s.SaddleByPrisms && *s.SaddleByPrisms != grid.SaddleByPrisms())
        grid.SetSaddleByPrisms(*s.SaddleByPrisms);
    if (s.Name)
        grid.SetName(*s.Name);
    if (s.H0)
        grid.SetH0(*s.H0);
    if (s.SideLength)
        grid.SetSideLength(*s.SideLength);
    if (s.ExtraExcavation)
        grid.SetExtraExcavationVolume(*s.ExtraExcavation);
    if (s.ExtraFilling)
        grid.SetExtraFillingVolume(*s.ExtraFilling);
    if (s.AutoH0)
        grid.SetAutoH0(*s.AutoH0);
    if (s.Split)
        grid.SetCalcWithSoilComposition(*s.Split);
    if (s.OriginEasting)
        grid.SetOriginEasting(*s.OriginEasting);
    if (s.OriginNorthing)
        grid.SetOriginNorthing(*s.OriginNorthing);
    if (s.Rotation)
        grid.SetRotation(*s.Rotation);
    // Shares are taken in the order silt, earth, loose rock, hard rock, matching the array in
    // TProjectSettings and CurrentSettings.
    if (s.Shares) {
        grid.SetPersentOfMud((*s.Shares)[0]);
        grid.SetPersentOfEarth((*s.Shares)[1]);
        grid.SetPersentOfFlabbyStone((*s.Shares)[2]);
        grid.SetPersentOfNormalStone((*s.Shares)[3]);
    }
}

void TSetProjectSettings::Encode(TByteWriter& out) const
{
    const TProjectSettings& s = Settings;
    out.U8(static_cast<std::uint8_t>(TCommandKind::ProjectSettings));
    // Each optional is a presence byte then its value. The order here, with the ClearDesign byte
    // between Shares and SaddleByPrisms, is the order a reader must follow.
    WriteOptional(out, s.Name, [&](const std::string& v) { out.Text(v); });
    WriteOptional(out, s.H0, [&](const std::string& v) { out.Text(v); });
    WriteOptional(out, s.SideLength, [&](std::int32_t v) { out.I32(v); });
    WriteOptional(out, s.ExtraExcavation, [&](double v) { out.F64(v); });
    WriteOptional(out, s.ExtraFilling, [&](double v) { out.F64(v); });
    WriteOptional(out, s.AutoH0, [&](bool v) { out.U8(v ? 1 : 0); });
    WriteOptional(out, s.Split, [&](bool v) { out.U8(v ? 1 : 0); });
    WriteOptional(out, s.Shares, [&](const std::array<double, 4>& v) {
        for (double share : v) out.F64(share);
    });
    out.U8(ClearDesign ? 1 : 0);
    // Last, so that an entry written before the setting existed still reads.
    WriteOptional(out, s.SaddleByPrisms, [&](bool v) { out.U8(v ? 1 : 0); });
    // Then the placement, for the same reason.
    for (const auto& value : {s.OriginEasting, s.OriginNorthing, s.Rotation})
        WriteOptional(out, value, [&](double v) { out.F64(v); });
}

std::string TClearDesign::Text() const
{
    return "清除设计标高";
}

void TClearDesign::Apply(TProjectDocument& document)
{
    document.Grid().ClearDesign();
    document.Grid().CalculateAll();
}

void TClearDesign::Encode(TByteWriter& out) const
{
    out.U8(static_cast<std::uint8_t>(TCommandKind::ClearDesign));
}
