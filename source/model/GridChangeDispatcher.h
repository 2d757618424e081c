// Keeps a grid computed as its records change, and tells whoever subscribed what changed.
// The engine reports every field change of "Project", "Square" and "ChildSquare"; this
// recomputes what depends on it and renews the automatic design elevation, then hands
// the subscribers one TGridChange for the whole edit.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "GridChangeCollector.h"
#include "GridChangeSubscription.h"
#include "KDMInterface.h"
#include "SquareBase.h"
#include "SquareFields.h"
#include "SquareNames.h"

class TSquareGrid;

// The fields whose change needs a recomputation, in the order of their positions.
inline constexpr std::array RecomputeList = {sfNaturalHA,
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
// The position of any other name, or of one spelled in another case.
inline constexpr int NotRecomputed = static_cast<int>(RecomputeList.size());

// The field's position in RecomputeList, NotRecomputed for any other name.
int RecomputePosition(const std::string& fieldName);
// The corner whose natural elevation the position holds, if it holds one.
std::optional<TCorner> NaturalCornerAt(int position);

class TGridChangeDispatcher {
public:
    // Handles the notifications of the grid's three tables until destroyed. The grid is
    // not owned and must outlive the dispatcher.
    explicit TGridChangeDispatcher(TSquareGrid& grid);
    ~TGridChangeDispatcher();
    TGridChangeDispatcher(const TGridChangeDispatcher&) = delete;
    TGridChangeDispatcher& operator=(const TGridChangeDispatcher&) = delete;

    // The handler hears of every edit once it is done and recomputed: after each field
    // written outside a batch, or when the outermost batch ends.
    [[nodiscard]] TGridChangeSubscription Subscribe(TGridChangeHandler handler);

    // An edit that writes many fields (a node shared by four squares, clearing every
    // design elevation) may be bracketed in a batch: the recomputations it asks for are
    // gathered and done once when the outermost batch ends, with the same result as one
    // by one. Batches nest.
    void BeginBatch();
    void EndBatch();

    // While a change log is replayed (undo, redo) the records already hold every computed
    // value: changes are told to the subscribers, nothing is recomputed. Nests.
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

    // A recomputation that failed raised its error and is kept: it runs again with the
    // next edit, or now.
    bool HasPendingWork() const;
    void RetryPendingWork();
    // Runs the recomputations gathered so far inside a batch, while the caller still holds
    // the model in one update; the change is told when the outermost batch ends.
    void Settle();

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
        void FieldChanged(const TKDMFieldChange& change) override { Owner.Handle(Method, change); }

    private:
        TGridChangeDispatcher& Owner;
        TMethod Method;
    };

    void Handle(THandler::TMethod method, const TKDMFieldChange& change);
    void ProjectChanged(const TKDMFieldChange& change);
    void SquareChanged(const TKDMFieldChange& change);
    void ChildSquareChanged(const TKDMFieldChange& change);

    void DropInterpolatedMark(IKDMRecord& record, int position);
    void Recalculate(const TSquareAddress& address);
    // Runs the work gathered, then tells the subscribers, until neither is left.
    void Flush();
    void RunPending();
    void RecalculateSquares();

    TSquareGrid& Grid;
    TKDMPtr<IKDMTable> ProjectTable, SquareTable, ChildTable;
    THandler ProjectHandler{*this, &TGridChangeDispatcher::ProjectChanged};
    THandler SquareHandler{*this, &TGridChangeDispatcher::SquareChanged};
    THandler ChildHandler{*this, &TGridChangeDispatcher::ChildSquareChanged};
    TGridChangeSubscribers Subscribers;
    TGridChangeCollector Changes;

    int BatchLevel = 0;
    int Replaying = 0;
    // Notifications being handled now; work is done when the outermost one ends.
    int Handling = 0;
    bool Flushing = false;
    bool PendingCalculateAll = false;
    bool PendingAutoH0 = false;
    // Squares and child squares to recompute, by place, so that a subdivision removed
    // inside the batch leaves nothing dangling.
    std::vector<TSquareAddress> PendingSquares;
};
