#pragma once

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "framework/main_thread.h"
#include "framework/subscription.h"

namespace vorlamen::framework::detail {

// Observers called in registration order. An observer added while a round runs is first called
// in the next round; one removed while a round runs is not called again. An observer with an
// owner is skipped, and forgotten, once its owner is gone. Main thread only.
template <class... Args>
class ObserverList final : public Unsubscribe,
                           public std::enable_shared_from_this<ObserverList<Args...>> {
  public:
    using Observer = std::move_only_function<void(Args...)>;

    // `owner` may be null: the observer then lives until its subscription goes.
    Subscription add(QObject* owner, Observer observer) {
        const std::uint64_t id = next_id_++;
        // While a round runs, the entries stay where they are (the running observer among them):
        // a new one waits beside them until no round runs.
        (depth_ == 0 ? entries_ : added_)
            .push_back(Entry{id, owner != nullptr ? State::Owned : State::Plain, owner,
                             std::move(observer)});
        return Subscription(this->weak_from_this(), id);
    }

    void unsubscribe(std::uint64_t id) noexcept override {
        for (std::vector<Entry>* list : {&entries_, &added_}) {
            for (Entry& entry : *list) {
                if (entry.id == id) {
                    entry.state = State::Removed;
                    has_removed_ = true;
                }
            }
        }
        if (depth_ == 0) {
            compact();
        }
    }

    void notify(Args... args) noexcept {
        ++depth_;
        // Nothing moves the entries during a round (additions wait, removals only mark), so
        // their place is read once.
        Entry* const entries = entries_.data();
        const std::size_t count = entries_.size();
        for (std::size_t i = 0; i < count; ++i) {
            Entry& entry = entries[i];
            // One test on the common path: an observer without an owner, not removed.
            if (entry.state != State::Plain) {
                if (entry.state == State::Removed) {
                    continue;
                }
                if (entry.owner.isNull()) {
                    entry.state = State::Removed;
                    has_removed_ = true;
                    continue;
                }
            }
            run_callback([&] { entry.observer(args...); });
        }
        --depth_;
        if (depth_ == 0) {
            settle();
        }
    }

    [[nodiscard]] bool empty() const noexcept { return entries_.empty() && added_.empty(); }

  private:
    enum class State : std::uint8_t { Plain, Owned, Removed };

    struct Entry {
        std::uint64_t id = 0;
        State state = State::Plain;
        QPointer<QObject> owner;
        Observer observer;
    };

    // After the outermost round: the observers added meanwhile join, in order.
    void settle() noexcept {
        if (!added_.empty()) {
            entries_.insert(entries_.end(), std::make_move_iterator(added_.begin()),
                            std::make_move_iterator(added_.end()));
            added_.clear();
        }
        compact();
    }

    void compact() noexcept {
        if (!has_removed_) {
            return;
        }
        std::erase_if(entries_, [](const Entry& entry) { return entry.state == State::Removed; });
        has_removed_ = false;
    }

    std::vector<Entry> entries_;
    std::vector<Entry> added_;  // added while a round ran
    std::uint64_t next_id_ = 1;
    int depth_ = 0;
    bool has_removed_ = false;
};

}  // namespace vorlamen::framework::detail
