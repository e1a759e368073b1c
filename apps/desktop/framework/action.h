#pragma once

#include <nlohmann/json_fwd.hpp>

#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace vorlamen::framework {

class Action;
using ActionBox = std::unique_ptr<Action>;

// A named command of the user interface, dispatched by a key binding, a menu entry or a button
// and handled by type. Values are held boxed by whoever dispatches them.
class Action {
  public:
    virtual ~Action() = default;

    // The concrete type, for handlers that take one action type.
    [[nodiscard]] virtual std::type_index type() const noexcept = 0;
    // A new boxed action of the same type with equal fields.
    [[nodiscard]] virtual ActionBox copy() const = 0;
    // Same type, and for an action with fields every field equal.
    [[nodiscard]] virtual bool equals(const Action& other) const noexcept = 0;
    // "namespace::Name", as the registry knows it.
    [[nodiscard]] virtual std::string_view name() const noexcept = 0;
};

// The four operations for a concrete action type `Derived`, which declares
// `static constexpr std::string_view action_name` and a defaulted `operator==`.
template <class Derived>
class ActionOf : public Action {
  public:
    [[nodiscard]] std::type_index type() const noexcept final { return typeid(Derived); }
    [[nodiscard]] ActionBox copy() const final {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    [[nodiscard]] bool equals(const Action& other) const noexcept final {
        return other.type() == type() &&
               static_cast<const Derived&>(*this) == static_cast<const Derived&>(other);
    }
    [[nodiscard]] std::string_view name() const noexcept final { return Derived::action_name; }

    // The base holds nothing: a derived type's defaulted comparison only compares its fields.
    constexpr bool operator==(const ActionOf&) const noexcept { return true; }
};

// Why the registry built no action.
struct ActionBuildError {
    enum class Kind {
        UnknownName,  // no record has that name
        Refused,      // the action's builder refused (an action with fields is never built so)
    };
    Kind kind;
    std::string message;
};

// Builds an action from a JSON value, or gives the builder's message.
using ActionBuilder = std::expected<ActionBox, std::string> (*)(const nlohmann::json& value);

struct ActionRecord {
    std::string_view name;
    ActionBuilder build;
};

// Builds actions by name from one table of records.
class ActionRegistry {
  public:
    // Later records of a name already present are ignored; `names` still lists them.
    explicit ActionRegistry(std::span<const ActionRecord> records);

    // The action named `name` built from `value`. Fails with `UnknownName` ("no action is named
    // " and the name) or with `Refused` and the builder's message.
    [[nodiscard]] std::expected<ActionBox, ActionBuildError> build(
        std::string_view name, const nlohmann::json& value) const;

    // Every record's name, in table order.
    [[nodiscard]] const std::vector<std::string_view>& names() const noexcept { return names_; }

  private:
    std::vector<std::string_view> names_;
    std::unordered_map<std::string_view, ActionBuilder> builders_;
};

// Record builders for action types: a type without fields is built from any value, never
// inspected; a type with fields refuses every value with "<name> cannot be built from JSON".
template <class A>
std::expected<ActionBox, std::string> build_ignoring_value(const nlohmann::json&) {
    return std::make_unique<A>();
}

template <class A>
std::expected<ActionBox, std::string> refuse_to_build(const nlohmann::json&) {
    return std::unexpected(std::string(A::action_name) + " cannot be built from JSON");
}

}  // namespace vorlamen::framework
