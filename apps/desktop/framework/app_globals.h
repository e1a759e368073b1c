#pragma once

#include <QObject>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/main_thread.h"
#include "framework/observer_list.h"
#include "framework/subscription.h"

namespace vorlamen::framework {

namespace detail {

std::size_t next_global_index() noexcept;

// One small number per global type, handed out on first use.
template <class T>
std::size_t global_index() noexcept {
    static const std::size_t index = next_global_index();
    return index;
}

class GlobalSlotBase {
  public:
    virtual ~GlobalSlotBase() = default;
    virtual void notify(const void* value) noexcept = 0;
};

template <class T>
class GlobalSlot final : public GlobalSlotBase {
  public:
    void notify(const void* value) noexcept override {
        observers->notify(*static_cast<const T*>(value));
    }

    std::shared_ptr<T> value;
    std::shared_ptr<ObserverList<const T&>> observers = std::make_shared<ObserverList<const T&>>();
};

}  // namespace detail

// App-wide state: at most one value per type, looked up by its type, replaced as a whole and
// watched by observers. Main thread only (checked in debug builds); other threads hand their
// results over with a channel or `post_to_main`.
//
// Every replacement notifies, also one with an equal value, so a type without content works as
// a signal. Observers run after the replacement, in registration order, each given the value of
// its round. A replacement made inside an observer (of any global) is notified once the running
// round has ended, never from inside it; the replaced value stays alive until the round that was
// handed it ends. Values may be move-only or not movable at all (`emplace`).
class AppGlobals {
  public:
    AppGlobals() = default;
    AppGlobals(const AppGlobals&) = delete;
    AppGlobals& operator=(const AppGlobals&) = delete;

    // The current value, or null when none was ever set. Valid until the next replacement.
    template <class T>
    [[nodiscard]] const T* find() const noexcept {
        check_main_thread();
        const std::size_t index = detail::global_index<T>();
        if (index >= slots_.size() || !slots_[index]) {
            return nullptr;
        }
        return static_cast<const detail::GlobalSlot<T>*>(slots_[index].get())->value.get();
    }

    // Replaces the value (creating the global when missing), then notifies.
    template <class V>
    void set(V&& value) {
        using T = std::remove_cvref_t<V>;
        check_main_thread();
        auto& slot = slot_for<T>();
        if constexpr (std::is_assignable_v<T&, V&&>) {
            if (!notifying_ && slot.value) {
                // No round holds the old value: assign in place instead of allocating.
                *slot.value = std::forward<V>(value);
                run_rounds(slot);
                return;
            }
        }
        replace(slot, std::make_shared<T>(std::forward<V>(value)));
    }

    // As `set`, constructing the new value from `args` in place.
    template <class T, class... Args>
    void emplace(Args&&... args) {
        check_main_thread();
        replace(slot_for<T>(), std::make_shared<T>(std::forward<Args>(args)...));
    }

    // Calls `observer` after every replacement of `T` until the subscription goes.
    template <class T>
    [[nodiscard]] Subscription observe(std::move_only_function<void(const T&)> observer) {
        check_main_thread();
        return slot_for<T>().observers->add(nullptr, std::move(observer));
    }

    // As above, and only while `owner` lives.
    template <class T>
    [[nodiscard]] Subscription observe(QObject* owner,
                                       std::move_only_function<void(const T&)> observer) {
        check_main_thread();
        return slot_for<T>().observers->add(owner, std::move(observer));
    }

  private:
    struct PendingRound {
        detail::GlobalSlotBase* slot;
        std::shared_ptr<const void> value;
    };

    template <class T>
    detail::GlobalSlot<T>& slot_for() {
        const std::size_t index = detail::global_index<T>();
        if (index >= slots_.size()) {
            slots_.resize(index + 1);
        }
        if (!slots_[index]) {
            slots_[index] = std::make_unique<detail::GlobalSlot<T>>();
        }
        return static_cast<detail::GlobalSlot<T>&>(*slots_[index]);
    }

    template <class T>
    void replace(detail::GlobalSlot<T>& slot, std::shared_ptr<T> value) {
        if (notifying_) {
            // The running round may hold the old value: it goes once the rounds have ended.
            retired_.push_back(std::move(slot.value));
            slot.value = value;
            pending_.push_back({&slot, std::move(value)});
            return;
        }
        slot.value = std::move(value);
        run_rounds(slot);
    }

    // Notifies `slot`'s observers of its value, then every round queued meanwhile. Inline, and
    // straight to the observers: a replacement is the framework's most frequent call.
    template <class T>
    void run_rounds(detail::GlobalSlot<T>& slot) noexcept {
        notifying_ = true;
        slot.observers->notify(*slot.value);
        if (!pending_.empty()) {
            run_pending_rounds();
        }
        notifying_ = false;
        retired_.clear();
    }

    // The rounds queued while observers ran, in order, until none is left.
    void run_pending_rounds() noexcept;

    std::vector<std::unique_ptr<detail::GlobalSlotBase>> slots_;
    std::deque<PendingRound> pending_;
    std::vector<std::shared_ptr<const void>> retired_;
    bool notifying_ = false;
};

}  // namespace vorlamen::framework
