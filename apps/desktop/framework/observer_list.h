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
        auto entry = std::make_unique<Entry>();
        entry->id = next_id_++;
        entry->state = owner != nullptr ? State::Owned : State::Plain;
        entry->owner = owner;
        entry->observer = std::move(observer);
        const std::uint64_t id = entry->id;
        entries_.push_back(std::move(entry));
        return Subscription(this->weak_from_this(), id);
    }

    void unsubscribe(std::uint64_t id) noexcept override {
        for (auto& entry : entries_) {
            if (entry->id == id) {
                entry->state = State::Removed;
                has_removed_ = true;
            }
        }
        if (depth_ == 0) {
            compact();
        }
    }

    void notify(Args... args) noexcept {
        ++depth_;
        // Entries are boxed, so one added by an observer (which may grow the vector) leaves the
        // running one in place; removals only mark until no round runs.
        const std::size_t count = entries_.size();
        for (std::size_t i = 0; i < count; ++i) {
            Entry& entry = *entries_[i];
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
            compact();
        }
    }

    [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }

  private:
    enum class State : std::uint8_t { Plain, Owned, Removed };

    struct Entry {
        std::uint64_t id = 0;
        State state = State::Plain;
        QPointer<QObject> owner;
        Observer observer;
    };

    void compact() noexcept {
        if (!has_removed_) {
            return;
        }
        std::erase_if(entries_, [](const std::unique_ptr<Entry>& entry) {
            return entry->state == State::Removed;
        });
        has_removed_ = false;
    }

    std::vector<std::unique_ptr<Entry>> entries_;
    std::uint64_t next_id_ = 1;
    int depth_ = 0;
    bool has_removed_ = false;
};

}  // namespace vorlamen::framework::detail
