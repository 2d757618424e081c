/*
 * Subscribers are kept as shared handler entries in a shared list, while each subscription holds
 * only weak references to the list and to its own entry. Subscribe creates the entry and links a
 * subscription to it. Reset removes that entry if both still exist. Notify walks a snapshot of the
 * list.
 */
#include "GridChangeSubscription.h"

#include <algorithm>
#include <exception>
#include <utility>

TGridChangeSubscription::TGridChangeSubscription(TGridChangeSubscription&& other) noexcept
    : List(std::move(other.List)), Entry(std::move(other.Entry))
{
}

TGridChangeSubscription& TGridChangeSubscription::operator=(
    TGridChangeSubscription&& other) noexcept
{
    // Moving onto itself is skipped, because the Reset that comes first would unsubscribe the very
    // handler being kept.
    if (this != &other) {
        Reset();
        List = std::move(other.List);
        Entry = std::move(other.Entry);
    }
    return *this;
}

void TGridChangeSubscription::Reset()
{
    auto list = List.lock();
    auto entry = Entry.lock();
    // Both must still be alive: if the subscribers were destroyed first, List has expired and
    // there is nothing to erase; after one Reset, both pointers are empty.
    if (list && entry)
        std::erase(*list, entry);
    List.reset();
    Entry.reset();
}

bool TGridChangeSubscription::Active() const
{
    return !Entry.expired() && !List.expired();
}

TGridChangeSubscription TGridChangeSubscribers::Subscribe(TGridChangeHandler handler)
{
    auto entry = std::make_shared<TGridChangeHandler>(std::move(handler));
    Handlers->push_back(entry);
    TGridChangeSubscription subscription;
    subscription.List = Handlers;
    subscription.Entry = entry;
    return subscription;
}

void TGridChangeSubscribers::Notify(const TGridChange& change) const
{
    // A copy: handlers may subscribe or unsubscribe while they are called. An entry
    // dropped meanwhile is no longer in the list and is skipped.
    const std::vector<TEntry> handlers = *Handlers;
    std::exception_ptr error;
    for (const TEntry& handler : handlers) {
        // Checked against the live list, so a handler removed by an earlier handler during this
        // call is not called.
        if (std::find(Handlers->begin(), Handlers->end(), handler) == Handlers->end())
            continue;
        try {
            (*handler)(change);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
}
