#include "GridChangeDispatcher.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <tuple>
#include <utility>

#include "CloseScope.h"
#include "CornerSurface.h"
#include "SingleSquare.h"
#include "SquareGrid.h"

namespace {

// Rounds of work and telling before the rest waits for the next edit: a handler that
// edits the project on every change it hears of must not hang the program.
constexpr int MaxRounds = 8;

TSquareField FieldAt(int position)
{
    return RecomputeList[static_cast<std::size_t>(position)];
}

bool IsNatural(TSquareField field)
{
    return field >= sfNaturalHA && field <= sfNaturalHD;
}

bool IsDesign(TSquareField field)
{
    return field >= sfDesignHA && field <= sfDesignHD;
}

// Everything in the list but NeedCalc changes the square's own results.
bool ChangesResults(int position)
{
    return position < NotRecomputed && FieldAt(position) != sfNeedCalc;
}

// Natural elevations and NeedCalc take part in the automatic design elevation.
bool ChangesAutoH0(int position)
{
    return position < NotRecomputed &&
           (IsNatural(FieldAt(position)) || FieldAt(position) == sfNeedCalc);
}

// The corner a corner elevation field holds, counted from A.
TCorner CornerOf(TSquareField field)
{
    return static_cast<TCorner>(IsNatural(field) ? field - sfNaturalHA : field - sfDesignHA);
}

unsigned KindOf(int position)
{
    if (position >= NotRecomputed)
        return sckOther;
    if (IsNatural(FieldAt(position)))
        return sckNatural;
    if (IsDesign(FieldAt(position)))
        return sckDesign;
    return sckComputation;
}

int IntegerField(IKDMRecord* record, const char* name)
{
    return static_cast<int>(record->FieldByName(name)->AsInteger());
}

void KeepFirst(std::exception_ptr& error)
{
    if (!error)
        error = std::current_exception();
}

}  // namespace

int RecomputePosition(const std::string& fieldName)
{
    for (int i = 0; i < NotRecomputed; ++i) {
        if (fieldName == SquareFieldName(FieldAt(i)))
            return i;
    }
    return NotRecomputed;
}

std::optional<TCorner> NaturalCornerAt(int position)
{
    if (position < 0 || position >= NotRecomputed || !IsNatural(FieldAt(position)))
        return std::nullopt;
    return CornerOf(FieldAt(position));
}

TGridChangeDispatcher::TGridChangeDispatcher(TSquareGrid& grid)
    : Grid(grid),
      ProjectTable(grid.ProjectTable()),
      SquareTable(grid.SquareTable()),
      ChildTable(grid.ChildSquareTable()),
      Changes(grid.RowCount(), grid.ColCount())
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

TGridChangeSubscription TGridChangeDispatcher::Subscribe(TGridChangeHandler handler)
{
    return Subscribers.Subscribe(std::move(handler));
}

void TGridChangeDispatcher::Handle(THandler::TMethod method, const TKDMFieldChange& change)
{
    // Writes made by the recomputation come back here while it runs; they are gathered
    // and told with the edit that caused them.
    ++Handling;
    try {
        (this->*method)(change);
    } catch (...) {
        --Handling;
        throw;
    }
    if (--Handling == 0 && BatchLevel == 0)
        Flush();
}

void TGridChangeDispatcher::ProjectChanged(const TKDMFieldChange& change)
{
    Changes.AddProjectField(change.FieldName);
    if (Replaying == 0 && (change.FieldName == "H0" || change.FieldName == "SideLength" ||
                           change.FieldName == "SaddleByPrisms"))
        PendingCalculateAll = true;
}

void TGridChangeDispatcher::SquareChanged(const TKDMFieldChange& change)
{
    const int row = IntegerField(change.Record, "Row"), col = IntegerField(change.Record, "Col");
    const int position = RecomputePosition(change.FieldName);
    Changes.AddSquare({row, col, 0, 0}, KindOf(position));
    if (change.FieldName == SquareFieldName(sfChildRow))
        Changes.AddSubdivision(row, col);
    if (Replaying > 0)
        return;
    if (ChangesResults(position))
        Recalculate({row, col, 0, 0});
    if (ChangesAutoH0(position))
        PendingAutoH0 = true;
}

void TGridChangeDispatcher::ChildSquareChanged(const TKDMFieldChange& change)
{
    const int position = RecomputePosition(change.FieldName);
    if (Replaying == 0) {
        DropInterpolatedMark(*change.Record, position);
        if (ChangesAutoH0(position))
            PendingAutoH0 = true;
    }
    auto parent = SquareTable->FindRecord("ID", change.Record->FieldByName("PID")->AsString());
    // A child whose parent is gone belongs to no square that could show it.
    if (!parent)
        return;
    const int row = IntegerField(parent.Get(), "Row"), col = IntegerField(parent.Get(), "Col");
    const TSquareAddress child{row, col, IntegerField(change.Record, "Row"),
                               IntegerField(change.Record, "Col")};
    Changes.AddSquare(child, KindOf(position));
    if (Replaying == 0 && ChangesResults(position)) {
        Recalculate(child);
        Recalculate({row, col, 0, 0});
    }
}

// A value written over an interpolated one, by whatever path, is the user's own.
void TGridChangeDispatcher::DropInterpolatedMark(IKDMRecord& record, int position)
{
    if (position >= NotRecomputed)
        return;
    const TSquareField field = FieldAt(position);
    if (!IsNatural(field) && !IsDesign(field))
        return;
    auto marks = record.FindField(InterpolatedField);
    if (!marks)
        return;
    const int bit = InterpolatedBit(CornerOf(field), IsNatural(field));
    const std::int64_t value = marks->AsInteger();
    if (value & bit)
        marks->SetAsInteger(value & ~bit);
}

void TGridChangeDispatcher::Recalculate(const TSquareAddress& address)
{
    if (PendingCalculateAll)
        return;
    PendingSquares.push_back(address);
    // A batch over most of the grid (clearing every design elevation) is a whole-grid
    // recomputation; say so before the list outgrows the grid.
    if (PendingSquares.size() > 2 * static_cast<std::size_t>(Grid.RowCount()) * Grid.ColCount()) {
        PendingCalculateAll = true;
        PendingSquares.clear();
        PendingSquares.shrink_to_fit();
    }
}

bool TGridChangeDispatcher::HasPendingWork() const
{
    return PendingCalculateAll || PendingAutoH0 || !PendingSquares.empty();
}

void TGridChangeDispatcher::RetryPendingWork()
{
    if (BatchLevel == 0 && Handling == 0)
        Flush();
}

void TGridChangeDispatcher::Settle()
{
    if (Flushing || Handling > 0)
        return;
    // The automatic design elevation may ask for the whole grid again.
    for (int step = 0; HasPendingWork() && step < MaxRounds; ++step) RunPending();
}

void TGridChangeDispatcher::Flush()
{
    if (Flushing)
        return;
    Flushing = true;
    std::exception_ptr error;
    for (int round = 0; round < MaxRounds; ++round) {
        bool failed = false;
        // The automatic design elevation may ask for the whole grid again.
        for (int step = 0; HasPendingWork() && step < MaxRounds; ++step) {
            try {
                RunPending();
            } catch (...) {
                KeepFirst(error);
                failed = true;
                break;
            }
        }
        // What was written is told even when its recomputation failed: the views show
        // the values the project holds.
        if (Changes.Empty())
            break;
        try {
            Subscribers.Notify(Changes.Take());
        } catch (...) {
            KeepFirst(error);
        }
        if (failed)
            break;
    }
    Flushing = false;
    if (error)
        std::rethrow_exception(error);
}

// Work that fails stays pending and its error is raised once the rest is done.
void TGridChangeDispatcher::RunPending()
{
    std::exception_ptr error;
    if (PendingCalculateAll) {
        Changes.SetAllSquares();
        try {
            Grid.CalculateAll();
            PendingCalculateAll = false;
            PendingSquares.clear();
        } catch (...) {
            KeepFirst(error);
        }
    } else if (!PendingSquares.empty()) {
        try {
            RecalculateSquares();
        } catch (...) {
            KeepFirst(error);
        }
    }
    if (PendingAutoH0) {
        PendingAutoH0 = false;
        try {
            if (Grid.AutoH0())
                Grid.ComputeAutoH0();
        } catch (...) {
            PendingAutoH0 = true;
            KeepFirst(error);
        }
    }
    if (error)
        std::rethrow_exception(error);
}

void TGridChangeDispatcher::RecalculateSquares()
{
    std::vector<TSquareAddress> squares;
    squares.swap(PendingSquares);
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
    std::exception_ptr error;
    for (const auto& address : squares) {
        try {
            if (TSquareBase* square = Grid.SquareOrChild(address.Row, address.Col, address.ChildRow,
                                                         address.ChildCol))
                square->Calculate();
        } catch (...) {
            PendingSquares.push_back(address);
            KeepFirst(error);
        }
    }
    if (error)
        std::rethrow_exception(error);
}

void TGridChangeDispatcher::BeginBatch()
{
    ++BatchLevel;
}

void TGridChangeDispatcher::EndBatch()
{
    if (BatchLevel == 0 || --BatchLevel > 0)
        return;
    if (Handling == 0)
        Flush();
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
