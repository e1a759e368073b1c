#pragma once

#include <cstdint>
#include <memory>

namespace vorlamen::framework {

namespace detail {

// Whatever holds a registration a `Subscription` can take back.
class Unsubscribe {
  public:
    virtual ~Unsubscribe() = default;
    virtual void unsubscribe(std::uint64_t id) noexcept = 0;
};

}  // namespace detail

// A registered observer, handler or interceptor. Dropping it (or `reset`) takes the
// registration back; `detach` leaves it registered for as long as what it is registered with.
// Outliving that is harmless.
class Subscription {
  public:
    Subscription() noexcept = default;
    Subscription(std::weak_ptr<detail::Unsubscribe> list, std::uint64_t id) noexcept
        : list_(std::move(list)), id_(id) {}
    Subscription(Subscription&& other) noexcept : list_(std::move(other.list_)), id_(other.id_) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            list_ = std::move(other.list_);
            id_ = other.id_;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() noexcept {
        if (auto list = list_.lock()) {
            list->unsubscribe(id_);
        }
        list_.reset();
    }
    void detach() noexcept { list_.reset(); }

  private:
    std::weak_ptr<detail::Unsubscribe> list_;
    std::uint64_t id_ = 0;
};

}  // namespace vorlamen::framework
