#include "GridChangeDispatcher.h"

#include <algorithm>
#include <array>
#include <exception>
#include <tuple>
#include <utility>

#include "CloseScope.h"
#include "CornerSurface.h"
#include "SingleSquare.h"
#include "SquareFields.h"
#include "SquareGrid.h"

namespace {

// The fields whose change needs a recomputation, in the order of their positions.
constexpr std::array<TSquareField, NotRecomputed> RecomputeList = {sfNaturalHA,
                                                                   sfNaturalHB,
                                                                   sfNaturalHC,
                                                                   sfNaturalHD,
                                                                   sfDesignHA,
                                                                   sfDesignHB,
                                                                   sfDesignHC,
                                                                   sfDesignHD,
                                                                   sfH0,
                                                                   sfCalcMode,
                                                                   sfExtraExcavationVolume,
                                                                   sfExtraFillingVolume,
                                                                   sfNeedCalc,
                                                                   sfOnlyCalcByUser};

constexpr int NeedCalcPosition = 12;

// Everything but NeedCalc changes the square's own results.
bool ChangesResults(int position)
{
    return position < NotRecomputed && position != NeedCalcPosition;
}

// Natural elevations and NeedCalc take part in the automatic design elevation.
bool ChangesAutoH0(int position)
{
    return position < 4 || position == NeedCalcPosition;
}

int IntegerField(IKDMRecord* record, const char* name)
{
    return static_cast<int>(record->FieldByName(name)->AsInteger());
}

}  // namespace

int RecomputePosition(const std::string& fieldName)
{
    for (int i = 0; i < NotRecomputed; ++i) {
        if (fieldName == SquareFieldName(RecomputeList[i]))
            return i;
    }
    return NotRecomputed;
}

TGridChangeDispatcher::TGridChangeDispatcher(TSquareGrid& grid, IGridChangeListener& listener)
    : Grid(grid),
      Listener(listener),
      ProjectTable(grid.ProjectTable()),
      SquareTable(grid.SquareTable()),
      ChildTable(grid.ChildSquareTable())
{
    ProjectTable->FieldChanged().AddHandler(&ProjectHandler);
    SquareTable->FieldChanged().AddHandler(&SquareHandler);
    ChildTable->FieldChanged().AddHandler(&ChildHandler);
}

TGridChangeDispatcher::~TGridChangeDispatcher()
{
    ProjectTable->FieldChanged().RemoveHandler(&ProjectHandler);
    SquareTable->FieldChanged().RemoveHandler(&SquareHandler);
    ChildTable->FieldChanged().RemoveHandler(&ChildHandler);
}

void TGridChangeDispatcher::ProjectChanged(const TKDMFieldChange& change)
{
    Listener.ProjectModified();
    if (Replaying == 0 && (change.FieldName == "H0" || change.FieldName == "SideLength" ||
                           change.FieldName == "SaddleByPrisms"))
        CalculateAll();
    ShowResults();
}

void TGridChangeDispatcher::SquareChanged(const TKDMFieldChange& change)
{
    Listener.ProjectModified();
    if (Replaying > 0)
        return;
    int position = RecomputePosition(change.FieldName);
    if (ChangesResults(position)) {
        Recalculate({IntegerField(change.Record, "Row"), IntegerField(change.Record, "Col")});
    }
    if (ChangesAutoH0(position))
        RenewAutoH0();
}

void TGridChangeDispatcher::ChildSquareChanged(const TKDMFieldChange& change)
{
    Listener.ProjectModified();
    if (Replaying > 0)
        return;
    int position = RecomputePosition(change.FieldName);
    if (position < 8)
        DropInterpolatedMark(*change.Record, position);
    if (ChangesResults(position)) {
        auto parent = SquareTable->FindRecord("ID", change.Record->FieldByName("PID")->AsString());
        // A child whose parent is gone belongs to no square that could show it.
        if (parent) {
            int row = IntegerField(parent.Get(), "Row"), col = IntegerField(parent.Get(), "Col");
            Recalculate(
                {row, col, IntegerField(change.Record, "Row"), IntegerField(change.Record, "Col")});
            Recalculate({row, col});
        }
    }
    if (ChangesAutoH0(position))
        RenewAutoH0();
}

// A value written over an interpolated one, by whatever path, is the user's own.
void TGridChangeDispatcher::DropInterpolatedMark(IKDMRecord& record, int position)
{
    auto marks = record.FindField(InterpolatedField);
    if (!marks)
        return;
    const auto corner = static_cast<TCorner>(position % 4);
    const int bit = InterpolatedBit(corner, position < 4);
    const std::int64_t value = marks->AsInteger();
    if (value & bit)
        marks->SetAsInteger(value & ~bit);
}

void TGridChangeDispatcher::Recalculate(const TSquareAddress& address)
{
    if (BatchLevel > 0) {
        if (PendingCalculateAll)
            return;
        PendingSquares.push_back(address);
        // A batch over most of the grid (clearing every design elevation) is a whole-grid
        // recomputation; say so before the list outgrows the grid.
        if (PendingSquares.size() >
            2 * static_cast<std::size_t>(Grid.RowCount()) * Grid.ColCount()) {
            PendingCalculateAll = true;
            PendingSquares.clear();
            PendingSquares.shrink_to_fit();
        }
        return;
    }
    if (TSquareBase* square =
            Grid.SquareOrChild(address.Row, address.Col, address.ChildRow, address.ChildCol)) {
        square->Calculate();
    }
}

void TGridChangeDispatcher::RenewAutoH0()
{
    if (BatchLevel > 0) {
        PendingAutoH0 = true;
        return;
    }
    if (Grid.AutoH0())
        Grid.ComputeAutoH0();
}

void TGridChangeDispatcher::CalculateAll()
{
    if (BatchLevel > 0) {
        PendingCalculateAll = true;
        return;
    }
    Grid.CalculateAll();
}

void TGridChangeDispatcher::ShowResults()
{
    if (BatchLevel > 0) {
        PendingResults = true;
        return;
    }
    Listener.ResultLabelsChanged();
}

void TGridChangeDispatcher::BeginBatch()
{
    ++BatchLevel;
}

void TGridChangeDispatcher::EndBatch()
{
    if (BatchLevel == 0 || --BatchLevel > 0)
        return;
    RunPending();
}

void TGridChangeDispatcher::RunPending()
{
    std::vector<TSquareAddress> squares;
    squares.swap(PendingSquares);
    bool calculateAll = std::exchange(PendingCalculateAll, false);
    bool autoH0 = std::exchange(PendingAutoH0, false);
    bool results = std::exchange(PendingResults, false);

    if (calculateAll) {
        Grid.CalculateAll();
    } else {
        // Children before squares, so that a square sums its children's new volumes.
        auto childrenFirst = [](const TSquareAddress& a, const TSquareAddress& b) {
            bool aChild = a.ChildRow > 0, bChild = b.ChildRow > 0;
            if (aChild != bChild)
                return aChild;
            return std::tie(a.Row, a.Col, a.ChildRow, a.ChildCol) <
                   std::tie(b.Row, b.Col, b.ChildRow, b.ChildCol);
        };
        std::sort(squares.begin(), squares.end(), childrenFirst);
        squares.erase(std::unique(squares.begin(), squares.end()), squares.end());
        for (const auto& address : squares) Recalculate(address);
    }
    if (autoH0)
        RenewAutoH0();
    if (results)
        ShowResults();
}

TGridChangeDispatcher::TBatch::TBatch(TGridChangeDispatcher& dispatcher)
    : Dispatcher(dispatcher), Unwinding(std::uncaught_exceptions())
{
    Dispatcher.BeginBatch();
}

TGridChangeDispatcher::TBatch::~TBatch() noexcept(false)
{
    CloseScope(Unwinding, [this] { Dispatcher.EndBatch(); });
}
