#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "framework/future.h"

namespace vorlamen::auth::testing {

// The answers a test gives to the requests a controller makes: each request keeps its promise
// here, in order, and hands its future to the controller; the test keeps a promise later with
// `answers[i]->set_value(...)` or `answers.back()->set_value(...)`.
template <class T>
class Answers {
  public:
    // The future of a new request.
    [[nodiscard]] framework::Future<T> next() {
        auto [promise, future] = framework::make_promise<T>();
        promises_.push_back(std::make_unique<framework::Promise<T>>(std::move(promise)));
        return std::move(future);
    }

    [[nodiscard]] std::unique_ptr<framework::Promise<T>>& operator[](std::size_t i) {
        return promises_.at(i);
    }
    [[nodiscard]] std::unique_ptr<framework::Promise<T>>& back() { return promises_.back(); }
    [[nodiscard]] std::size_t size() const noexcept { return promises_.size(); }
    [[nodiscard]] bool empty() const noexcept { return promises_.empty(); }

  private:
    std::vector<std::unique_ptr<framework::Promise<T>>> promises_;
};

}  // namespace vorlamen::auth::testing
