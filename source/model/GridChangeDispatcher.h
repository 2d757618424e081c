// Keeps a grid computed as its records change: the engine reports every field change of
// "Project", "Square" and "ChildSquare", and this recomputes what depends on it, renews
// the automatic design elevation and tells its owner (the project window) that the
// project was modified and when the project's figures need showing again.
#pragma once

#include <string>
#include <vector>

#include "KDMInterface.h"
#include "SquareNames.h"

class TSquareGrid;

class IGridChangeListener {
public:
    // Any field of the project changed.
    virtual void ProjectModified() = 0;
    // A field of the project record changed: its totals, H0 or area may read differently.
    virtual void ResultLabelsChanged() = 0;

protected:
    ~IGridChangeListener() = default;
};

// The fields whose change needs a recomputation, at their positions 0 … 13; any other
// name, or one spelled in another case, is at 14.
int RecomputePosition(const std::string& fieldName);
inline constexpr int NotRecomputed = 14;

class TGridChangeDispatcher {
public:
    // Handles the notifications of the grid's three tables until destroyed. Neither the
    // grid nor the listener is owned; both must outlive the dispatcher.
    TGridChangeDispatcher(TSquareGrid& grid, IGridChangeListener& listener);
    ~TGridChangeDispatcher();
    TGridChangeDispatcher(const TGridChangeDispatcher&) = delete;
    TGridChangeDispatcher& operator=(const TGridChangeDispatcher&) = delete;

    // An edit that writes many fields (a node shared by four squares, clearing every
    // design elevation) may be bracketed in a batch: the recomputations it asks for are
    // gathered and done once when the outermost batch ends, with the same result as one
    // by one. Batches nest.
    void BeginBatch();
    void EndBatch();

    // While a change log is replayed (undo, redo) the records already hold every computed
    // value: changes are passed on to the listener, nothing is recomputed. Nests.
    class TReplay {
    public:
        explicit TReplay(TGridChangeDispatcher& dispatcher) : Dispatcher(dispatcher)
        {
            ++Dispatcher.Replaying;
        }
        ~TReplay() { --Dispatcher.Replaying; }
        TReplay(const TReplay&) = delete;
        TReplay& operator=(const TReplay&) = delete;

    private:
        TGridChangeDispatcher& Dispatcher;
    };

    class TBatch {
    public:
        explicit TBatch(TGridChangeDispatcher& dispatcher);
        ~TBatch() noexcept(false);
        TBatch(const TBatch&) = delete;
        TBatch& operator=(const TBatch&) = delete;

    private:
        TGridChangeDispatcher& Dispatcher;
        int Unwinding;
    };

private:
    class THandler : public IKDMFieldChangedHandler {
    public:
        using TMethod = void (TGridChangeDispatcher::*)(const TKDMFieldChange&);
        THandler(TGridChangeDispatcher& owner, TMethod method) : Owner(owner), Method(method) {}
        void FieldChanged(const TKDMFieldChange& change) override { (Owner.*Method)(change); }

    private:
        TGridChangeDispatcher& Owner;
        TMethod Method;
    };

    void ProjectChanged(const TKDMFieldChange& change);
    void SquareChanged(const TKDMFieldChange& change);
    void ChildSquareChanged(const TKDMFieldChange& change);

    void DropInterpolatedMark(IKDMRecord& record, int position);
    void Recalculate(const TSquareAddress& address);
    void RenewAutoH0();
    void CalculateAll();
    void ShowResults();
    void RunPending();

    TSquareGrid& Grid;
    IGridChangeListener& Listener;
    TKDMPtr<IKDMTable> ProjectTable, SquareTable, ChildTable;
    THandler ProjectHandler{*this, &TGridChangeDispatcher::ProjectChanged};
    THandler SquareHandler{*this, &TGridChangeDispatcher::SquareChanged};
    THandler ChildHandler{*this, &TGridChangeDispatcher::ChildSquareChanged};

    int BatchLevel = 0;
    int Replaying = 0;
    bool PendingCalculateAll = false;
    bool PendingAutoH0 = false;
    bool PendingResults = false;
    // Squares and child squares to recompute, by place, so that a subdivision removed
    // inside the batch leaves nothing dangling.
    std::vector<TSquareAddress> PendingSquares;
};
