/*
 * Defines three value types that pass themselves to ActionOf, each with its own name and with
 * equality by fields.
 */
#pragma once

// Small action types for the framework's own tests.

#include <string_view>

#include "framework/action.h"

namespace vorlamen::framework::test_actions {

struct Open final : ActionOf<Open> {
    static constexpr std::string_view action_name = "test::Open";
    bool operator==(const Open&) const = default;
};

struct Close final : ActionOf<Close> {
    static constexpr std::string_view action_name = "test::Close";
    bool operator==(const Close&) const = default;
};

struct Move final : ActionOf<Move> {
    static constexpr std::string_view action_name = "test::Move";
    // Has to be asked for, since the constructor below suppresses the implicit one. It leaves
    // steps at 0, so Move() equals Move(0).
    Move() = default;
    explicit Move(int steps) : steps(steps) {}
    int steps = 0;
    bool operator==(const Move&) const = default;
};

}  // namespace vorlamen::framework::test_actions
