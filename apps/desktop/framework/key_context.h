#pragma once

#include <QWidget>

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/text_error.h"

namespace vorlamen::framework {

// The key context of the framework's text inputs: QLineEdit, QTextEdit and QPlainTextEdit that
// declare no context of their own.
inline constexpr std::string_view input_context = "Input";

// Declares `name` as the key context of `widget` (a property of its own; the object name stays
// the element id). An empty name removes the declaration. Takes effect from the next key.
void set_key_context(QWidget* widget, std::string_view name);

// The context `widget` declares, `input_context` for an undeclared text input, else none.
[[nodiscard]] std::optional<std::string> key_context_of(const QWidget* widget);

// Where a binding applies: one context name, matching while the focused element lies inside an
// element declaring it; or "Outer > Inner", matching while the innermost context is Inner and
// the one directly enclosing it is Outer.
class ContextPredicate {
  public:
    // Refuses, naming the text and the reason: an empty name, a space inside a name, a ">" not
    // written as " > ", and more than two names.
    [[nodiscard]] static std::expected<ContextPredicate, TextError> parse(std::string_view text);

    // How deep the match lies in `contexts` (innermost first): 0 for the innermost; none when
    // the predicate does not match.
    [[nodiscard]] std::optional<std::size_t> match_depth(
        std::span<const std::string_view> contexts) const noexcept;

    [[nodiscard]] std::string text() const;

    bool operator==(const ContextPredicate&) const = default;

  private:
    std::string outer_;  // empty for a one-name predicate
    std::string inner_;
};

}  // namespace vorlamen::framework
