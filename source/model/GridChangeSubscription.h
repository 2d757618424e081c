// The one way to hear of a project's changes: a handler subscribed to its dispatcher,
// called with each TGridChange until the subscription goes. A subscription may outlive
// the dispatcher, and a handler may end its own or others' subscriptions while it runs.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "GridChange.h"

using TGridChangeHandler = std::function<void(const TGridChange&)>;

class TGridChangeSubscribers;

class TGridChangeSubscription {
public:
    TGridChangeSubscription() = default;
    ~TGridChangeSubscription() { Reset(); }
    TGridChangeSubscription(TGridChangeSubscription&& other) noexcept;
    TGridChangeSubscription& operator=(TGridChangeSubscription&& other) noexcept;
    TGridChangeSubscription(const TGridChangeSubscription&) = delete;
    TGridChangeSubscription& operator=(const TGridChangeSubscription&) = delete;

    // Unsubscribes now.
    void Reset();
    bool Active() const;

private:
    friend class TGridChangeSubscribers;
    using TEntry = std::shared_ptr<TGridChangeHandler>;
    std::weak_ptr<std::vector<TEntry>> List;
    std::weak_ptr<TGridChangeHandler> Entry;
};

class TGridChangeSubscribers {
public:
    [[nodiscard]] TGridChangeSubscription Subscribe(TGridChangeHandler handler);
    // Calls every handler subscribed when the call began and still subscribed, in the
    // order they subscribed. A handler that throws does not keep the others from
    // hearing; the first error is raised once all have.
    void Notify(const TGridChange& change) const;

private:
    using TEntry = std::shared_ptr<TGridChangeHandler>;
    std::shared_ptr<std::vector<TEntry>> Handlers = std::make_shared<std::vector<TEntry>>();
};
