/*
 * Builds the grid either by writing a new project's records or by checking a loaded file's
 * records, then keeps one TSingleSquare per square record in row-major order. Both factories size
 * the list, share one TSquareFields among all squares and give each square the address of the
 * grid's cover slot, so SetCover reaches them all at once. Project-level values other than the
 * name and size are read and written by name on the project record at each call. Grid-wide passes
 * walk the list in row-major order and visit each square's children along with it.
 */
#include "SquareGrid.h"

#include <climits>
#include <cmath>
#include <stdexcept>
#include <unordered_set>

#include "ChildSquare.h"
#include "ExactSum.h"
#include "KDMUpdateScope.h"
#include "ProjectSchema.h"
#include "SingleSquare.h"
#include "SquareNames.h"
#include "SquareRecordCheck.h"

// A missing project database becomes an EKDMEngine of kind kdmeFile, so it is reported like the
// other faults of a file.
TSquareGrid::TSquareGrid(TKDMPtr<IKDMModel> model) : Model(std::move(model))
{
    // By name, as every other reader of the project finds it.
    try {
        Database = Model->DatabaseByName(ProjectDatabaseName);
    } catch (const EKDMException&) {
        throw EKDMEngine(std::string("工程文件中没有数据库 ") + ProjectDatabaseName, kdmeFile);
    }
    Project = Database->TableByName("Project");
    Squares = Database->TableByName("Square");
    Children = Database->TableByName("ChildSquare");
}

TSquareGrid::~TSquareGrid() = default;

// Rows and Cols are set here for SquareAt. The reserve multiplies in size_t, and both callers have
// already checked that the product fits in an int.
void TSquareGrid::SizeSquares(int rows, int cols)
{
    Rows = rows;
    Cols = cols;
    SquareList.clear();
    SquareList.reserve(static_cast<std::size_t>(rows) * cols);
}

std::unique_ptr<TSquareGrid> TSquareGrid::CreateNew(TKDMPtr<IKDMModel> model,
                                                    const std::string& name, int rowCount,
                                                    int colCount, int sideLength)
{
    // The product is taken in long long, so a grid such as 50000 x 50000, which overflows int, is
    // refused rather than wrapping.
    if (rowCount < 1 || colCount < 1 || static_cast<long long>(rowCount) * colCount > INT_MAX) {
        throw std::invalid_argument("方格网的行数和列数应为正整数");
    }
    std::unique_ptr<TSquareGrid> grid(new TSquareGrid(std::move(model)));
    grid->ProjectName = name;

    auto project = grid->Project->NewRecord();
    project->FieldByName("Name")->SetAsString(name);
    project->FieldByName("RowCount")->SetAsInteger(rowCount);
    project->FieldByName("ColCount")->SetAsInteger(colCount);
    project->FieldByName("sideLength")->SetAsInteger(sideLength);
    grid->Project->AddRecord(project.Get());

    grid->SizeSquares(rowCount, colCount);
    auto fields = std::make_shared<const TSquareFields>(*grid->Squares);
    TKDMUpdateScope update(grid->Model.Get());
    for (int r = 1; r <= rowCount; ++r) {
        for (int c = 1; c <= colCount; ++c) {
            auto record = grid->Squares->NewRecord();
            record->FieldByName("Name")->SetAsString(SquareName(r, c));
            record->FieldByName("Row")->SetAsInteger(r);
            record->FieldByName("Col")->SetAsInteger(c);
            grid->Squares->AddRecord(record.Get());
            // The record is fetched back at its row-major position, which matches only while the
            // table started empty and records are appended in loop order: with colCount 5, square
            // (2, 3) is record 7.
            grid->SquareList.push_back(std::make_unique<TSingleSquare>(
                grid->Squares->RecordAt((r - 1) * colCount + (c - 1)), nullptr, fields));
            // The slot is the address of the grid's SiteCover, not its current value, so a later
            // SetCover takes effect in every square without touching them.
            grid->SquareList.back()->SetCoverSlot(&grid->SiteCover);
        }
    }
    return grid;
}

std::unique_ptr<TSquareGrid> TSquareGrid::Create(TKDMPtr<IKDMModel> model)
{
    std::unique_ptr<TSquareGrid> grid(new TSquareGrid(std::move(model)));
    if (grid->Project->RecordCount() < 1)
        throw EKDMEngine("工程文件中没有工程记录", kdmeFile);
    // The totals and every square's fallbacks read the first; a second would be ignored.
    if (grid->Project->RecordCount() > 1) {
        throw EKDMEngine("工程文件中有 " + std::to_string(grid->Project->RecordCount()) +
                             " 个工程记录，应为 1 个",
                         kdmeFile);
    }
    auto project = grid->Project->RecordAt(0);
    // Checked before anything is built from it; RowCount and ColCount are not among its checks and
    // are tested below.
    CheckProjectRecord(*project);
    grid->ProjectName = project->FieldByName("Name")->AsString();
    // Read as 64-bit so that a count beyond int is refused by the test below instead of being
    // narrowed; with both at most INT_MAX, rows * cols fits in 64 bits.
    std::int64_t rows = project->FieldByName("RowCount")->AsInteger();
    std::int64_t cols = project->FieldByName("ColCount")->AsInteger();
    // The file decides how many objects are made and where each record is looked for.
    if (rows < 1 || cols < 1 || rows > INT_MAX || cols > INT_MAX ||
        rows * cols != grid->Squares->RecordCount()) {
        throw EKDMEngine("工程文件的方格记录数与行数 " + std::to_string(rows) + "、列数 " +
                             std::to_string(cols) + " 不符",
                         kdmeFile);
    }
    grid->SizeSquares(static_cast<int>(rows), static_cast<int>(cols));
    auto fields = std::make_shared<const TSquareFields>(*grid->Squares);
    TKDMUpdateScope update(grid->Model.Get());
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            auto square = std::make_unique<TSingleSquare>(
                grid->Squares->RecordAt(static_cast<int>((r - 1) * cols + (c - 1))), nullptr,
                fields);
            // Each record must be the square its position implies: with cols 5, record 7 must
            // carry Row 2, Col 3 and the name SquareName(2, 3). A shuffled or renamed record is
            // refused, with both its expected and its actual identity in the message.
            if (square->Row() != r || square->Col() != c || square->Name() != SquareName(r, c)) {
                auto place = [](const std::string& name, std::int64_t row, std::int64_t col) {
                    return name + "（Row " + std::to_string(row) + "，Col " + std::to_string(col) +
                           "）";
                };
                // The position in the message counts from 1, so record 7 above is reported as the
                // 8th.
                throw EKDMEngine("工程文件中第 " + std::to_string((r - 1) * cols + c) +
                                     " 个方格记录应为 " + place(SquareName(r, c), r, c) +
                                     "，实为 " +
                                     place(square->Name(), square->Row(), square->Col()),
                                 kdmeFile);
            }
            // The values are checked only after the place is confirmed, so the label names the
            // right square.
            CheckSquareRecord(*square->DataRecord(), *fields, square->RecordLabel());
            square->SetCoverSlot(&grid->SiteCover);
            grid->SquareList.push_back(std::move(square));
        }
    }
    // Run after every square exists, since the children are gathered from all of them.
    grid->CheckNoStrayChildren();
    return grid;
}

void TSquareGrid::CheckNoStrayChildren() const
{
    // Children of a square that is not subdivided, or second copies, would shadow the
    // children a later subdivision makes under the same names.
    std::int64_t expected = 0;
    std::unordered_set<const IKDMRecord*> claimed;
    for (const auto& square : SquareList) {
        square->ForEachChild([&](const TChildSquare& child) {
            claimed.insert(child.DataRecord());
            ++expected;
        });
    }
    // Equal counts end the check at once. Otherwise the first record that no square claimed is
    // reported, with count - expected as the number of surplus records; for example, 10 records
    // against 8 claimed gives 2.
    const int count = Children->RecordCount();
    if (count == expected)
        return;
    for (int i = 0; i < count; ++i) {
        auto record = Children->RecordAt(i);
        if (claimed.count(record.Get()))
            continue;
        throw EKDMEngine("工程文件中的子方格 " + record->FieldByName("Name")->AsString() +
                             " 不属于任何二次划分的方格（多余的子方格记录共 " +
                             std::to_string(count - expected) + " 个）",
                         kdmeFile);
    }
}

TSingleSquare* TSquareGrid::SquareAt(int r, int c) const
{
    if (r < 1 || r > Rows || c < 1 || c > Cols)
        return nullptr;
    // Row-major index in size_t: with Cols 4, square (2, 1) is entry 4.
    return SquareList[static_cast<std::size_t>(r - 1) * Cols + (c - 1)].get();
}

TSquareBase* TSquareGrid::SquareOrChild(int r, int c, int childRow, int childCol) const
{
    TSingleSquare* square = SquareAt(r, c);
    if (!square)
        return nullptr;
    if (childRow <= 0 || childCol <= 0)
        return square;
    return square->ChildAt(childRow, childCol);
}

void TSquareGrid::SetNodeNatural(int i, int j, const std::string& text)
{
    // Each square gets the text for its own corner at this node; the null test skips any (r, c)
    // that SquareAt rejects as off the grid.
    ForEachSquareAtNode(i, j, Rows, Cols, [&](int r, int c, TCorner corner) {
        if (TSingleSquare* square = SquareAt(r, c))
            square->SetNaturalH(corner, text);
    });
}

void TSquareGrid::SetNodeDesign(int i, int j, const std::string& text)
{
    ForEachSquareAtNode(i, j, Rows, Cols, [&](int r, int c, TCorner corner) {
        if (TSingleSquare* square = SquareAt(r, c))
            square->SetDesignH(corner, text);
    });
}

void TSquareGrid::SetName(const std::string& name)
{
    // Name returns the cached copy, and the record copy is the one that is saved.
    ProjectName = name;
    ProjectField("Name")->SetAsString(name);
}

TKDMPtr<IKDMField> TSquareGrid::ProjectField(const std::string& name) const
{
    // Always the first project record, which Create has checked to be the only one; each call
    // looks the field up by name.
    return Project->RecordAt(0)->FieldByName(name);
}

std::string TSquareGrid::H0() const
{
    return ProjectField("H0")->AsString();
}

void TSquareGrid::SetH0(const std::string& text)
{
    if (text.empty())
        ProjectField("H0")->SetNull(true);
    else
        ProjectField("H0")->SetAsString(text);
}

bool TSquareGrid::AutoH0() const
{
    return ProjectField("AutoH0")->AsBoolean();
}

void TSquareGrid::SetAutoH0(bool value)
{
    ProjectField("AutoH0")->SetAsBoolean(value);
}

std::int32_t TSquareGrid::SideLength() const
{
    // The cast is exact for a loaded file, because CheckProjectRecord limits SideLength to between
    // 1 and the int32 maximum.
    return static_cast<std::int32_t>(ProjectField("SideLength")->AsInteger());
}

void TSquareGrid::SetSideLength(std::int32_t value)
{
    ProjectField("SideLength")->SetAsInteger(value);
}

double TSquareGrid::ExtraExcavationVolume() const
{
    return ProjectField("ExtraExcavationVolume")->AsFloat();
}

void TSquareGrid::SetExtraExcavationVolume(double value)
{
    ProjectField("ExtraExcavationVolume")->SetAsFloat(value);
}

double TSquareGrid::ExtraFillingVolume() const
{
    return ProjectField("ExtraFillingVolume")->AsFloat();
}

void TSquareGrid::SetExtraFillingVolume(double value)
{
    ProjectField("ExtraFillingVolume")->SetAsFloat(value);
}

bool TSquareGrid::CalcWithSoilComposition() const
{
    return ProjectField("CalcWithSoilComposition")->AsBoolean();
}

void TSquareGrid::SetCalcWithSoilComposition(bool value)
{
    ProjectField("CalcWithSoilComposition")->SetAsBoolean(value);
}

double TSquareGrid::PersentOfMud() const
{
    return ProjectField("PersentOfMud")->AsFloat();
}

void TSquareGrid::SetPersentOfMud(double value)
{
    ProjectField("PersentOfMud")->SetAsFloat(value);
}

double TSquareGrid::PersentOfEarth() const
{
    return ProjectField("PersentOfEarth")->AsFloat();
}

void TSquareGrid::SetPersentOfEarth(double value)
{
    ProjectField("PersentOfEarth")->SetAsFloat(value);
}

double TSquareGrid::PersentOfFlabbyStone() const
{
    return ProjectField("PersentOfFlabbyStone")->AsFloat();
}

void TSquareGrid::SetPersentOfFlabbyStone(double value)
{
    ProjectField("PersentOfFlabbyStone")->SetAsFloat(value);
}

double TSquareGrid::PersentOfNormalStone() const
{
    return ProjectField("PersentOfNormalStone")->AsFloat();
}

void TSquareGrid::SetPersentOfNormalStone(double value)
{
    ProjectField("PersentOfNormalStone")->SetAsFloat(value);
}

double TSquareGrid::OriginEasting() const
{
    return ProjectField("OriginEasting")->AsFloat();
}

void TSquareGrid::SetOriginEasting(double value)
{
    ProjectField("OriginEasting")->SetAsFloat(value);
}

double TSquareGrid::OriginNorthing() const
{
    return ProjectField("OriginNorthing")->AsFloat();
}

void TSquareGrid::SetOriginNorthing(double value)
{
    ProjectField("OriginNorthing")->SetAsFloat(value);
}

double TSquareGrid::Rotation() const
{
    return ProjectField("Rotation")->AsFloat();
}

void TSquareGrid::SetRotation(double degrees)
{
    ProjectField("Rotation")->SetAsFloat(degrees);
}

bool TSquareGrid::SaddleByPrisms() const
{
    return ProjectField("SaddleByPrisms")->AsBoolean();
}

void TSquareGrid::SetSaddleByPrisms(bool value)
{
    ProjectField("SaddleByPrisms")->SetAsBoolean(value);
}

std::string TSquareGrid::SavePath() const
{
    return ProjectField("SavePath")->AsString();
}

void TSquareGrid::SetSavePath(const std::string& path)
{
    ProjectField("SavePath")->SetAsString(path);
}

double TSquareGrid::ExcavationVolume() const
{
    return ProjectField("ExcavationVolume")->AsFloat();
}

double TSquareGrid::FillingVolume() const
{
    return ProjectField("FillingVolume")->AsFloat();
}

double TSquareGrid::Area() const
{
    return ProjectField("Area")->AsFloat();
}

void TSquareGrid::CalculateAll()
{
    // One update scope covers the whole pass. Within each square its children are calculated
    // first, then the square itself, so the order goes square by square rather than all children
    // and then all squares.
    TKDMUpdateScope update(Model.Get());
    for (const auto& square : SquareList) {
        square->ForEachChild([](TChildSquare& child) { child.Calculate(); });
        square->Calculate();
    }
}

void TSquareGrid::SetCover(std::shared_ptr<const ISquareCover> cover)
{
    // Replacing the shared pointer is enough, since every square holds the slot's address rather
    // than a copy.
    SiteCover = std::move(cover);
}

TNaturalMean TSquareGrid::NaturalMean() const
{
    TNaturalMean mean;
    // Every square adds into the same accumulator, in row-major order.
    for (const auto& square : SquareList) square->AddToNaturalMean(mean);
    return mean;
}

std::int64_t TSquareGrid::ComputeAutoH0()
{
    // LeftOut is stored even when nothing is written. A zero weight gives NAN, and a non-finite
    // mean is skipped too, so in both cases H0 keeps its old value. A Sum of 1200 over a Weight of
    // 12 writes 100.
    const TNaturalMean mean = NaturalMean();
    LeftOutOfAutoH0 = mean.LeftOut;
    double average = mean.Weight > 0 ? mean.Sum.Value() / mean.Weight : NAN;
    if (std::isfinite(average))
        ProjectField("H0")->SetAsFloat(average);
    return LeftOutOfAutoH0;
}

std::vector<const TSquareBase*> TSquareGrid::UncomputedSquares() const
{
    std::vector<const TSquareBase*> squares;
    auto uncomputed = [](const TSquareBase& square) {
        return square.NeedCalc() && !square.OnlyCalcByUser() && !square.CanCalc();
    };
    for (const auto& square : SquareList) {
        // A square that is not counted is skipped with all its children, whatever their own flags.
        // A counted square is tested first, and its failing children follow it.
        if (!square->NeedCalc())
            continue;
        if (uncomputed(*square))
            squares.push_back(square.get());
        square->ForEachChild([&](const TChildSquare& child) {
            if (uncomputed(child))
                squares.push_back(&child);
        });
    }
    return squares;
}

void TSquareGrid::ClearDesign()
{
    TKDMUpdateScope update(Model.Get());
    // Each corner's design elevation and the square's own H0 are set to the empty text through the
    // setters, for squares and children alike. The project H0 is left as it is, and one update
    // scope covers the whole pass.
    auto clear = [](TSquareBase& square) {
        for (TCorner corner : {cnA, cnB, cnC, cnD}) square.SetDesignH(corner, "");
        square.SetH0("");
    };
    for (const auto& square : SquareList) {
        clear(*square);
        square->ForEachChild(clear);
    }
}
