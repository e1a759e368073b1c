/*
 * Ties key context names to widgets and matches binding predicates against them. A name is stored
 * as a dynamic property on the widget and read back on demand, so nothing here has to follow a
 * widget's lifetime. `parse` turns text into one or two names, and `match_depth` compares these
 * with a list of contexts ordered from the innermost outwards.
 */
#include "framework/key_context.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>

#include <algorithm>

namespace vorlamen::framework {
namespace {

constexpr const char* context_property = "vorlamenKeyContext";

std::unexpected<TextError> refuse(std::string_view text, std::string reason) {
    return std::unexpected(TextError{std::string(text), std::move(reason)});
}

std::optional<std::string> name_problem(std::string_view name) {
    if (name.empty()) {
        return "an empty name";
    }
    if (name.find(' ') != std::string_view::npos) {
        return "a space inside a name";
    }
    return std::nullopt;
}

}  // namespace

void set_key_context(QWidget* widget, std::string_view name) {
    if (name.empty()) {
        widget->setProperty(context_property, QVariant());
        return;
    }
    widget->setProperty(context_property,
                        QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

std::optional<std::string> key_context_of(const QWidget* widget) {
    const QVariant declared = widget->property(context_property);
    // A declared name is looked at first, so a text input with its own context no longer counts as
    // `input_context`.
    if (declared.isValid()) {
        return declared.toString().toStdString();
    }
    if (qobject_cast<const QLineEdit*>(widget) != nullptr ||
        qobject_cast<const QTextEdit*>(widget) != nullptr ||
        qobject_cast<const QPlainTextEdit*>(widget) != nullptr) {
        return std::string(input_context);
    }
    return std::nullopt;
}

std::expected<ContextPredicate, TextError> ContextPredicate::parse(std::string_view text) {
    const auto arrows = std::count(text.begin(), text.end(), '>');
    if (arrows > 1) {
        return refuse(text, "more than two names");
    }
    ContextPredicate predicate;
    if (arrows == 0) {
        if (auto problem = name_problem(text)) {
            return refuse(text, std::move(*problem));
        }
        predicate.inner_ = std::string(text);
        return predicate;
    }
    const std::size_t arrow = text.find('>');
    // Exactly one space must stand on each side. "A  > B" is refused here, while " > B" passes,
    // since nothing precedes its space, and is then refused for its empty outer name.
    const bool spaced_before =
        arrow >= 1 && text[arrow - 1] == ' ' && (arrow < 2 || text[arrow - 2] != ' ');
    const bool spaced_after = arrow + 1 < text.size() && text[arrow + 1] == ' ' &&
                              (arrow + 2 >= text.size() || text[arrow + 2] != ' ');
    if (!spaced_before || !spaced_after) {
        return refuse(text, "a \">\" not written as \" > \"");
    }
    // Cuts off the arrow with its two spaces: in "A > B" the arrow is at 2, so outer is the first
    // 1 character and inner starts at 4.
    const std::string_view outer = text.substr(0, arrow - 1);
    const std::string_view inner = text.substr(arrow + 2);
    for (const std::string_view name : {outer, inner}) {
        if (auto problem = name_problem(name)) {
            return refuse(text, std::move(*problem));
        }
    }
    predicate.outer_ = std::string(outer);
    predicate.inner_ = std::string(inner);
    return predicate;
}

std::optional<std::size_t> ContextPredicate::match_depth(
    std::span<const std::string_view> contexts) const noexcept {
    // Only the two innermost contexts count. With {"Input", "Panel", "Window"}, "Panel > Input"
    // gives 0 and "Window > Input" gives none, because Panel lies between them.
    if (!outer_.empty()) {
        if (contexts.size() >= 2 && contexts[0] == inner_ && contexts[1] == outer_) {
            return 0;
        }
        return std::nullopt;
    }
    // The first hit is the innermost one: with the same three contexts, "Panel" gives 1.
    for (std::size_t depth = 0; depth < contexts.size(); ++depth) {
        if (contexts[depth] == inner_) {
            return depth;
        }
    }
    return std::nullopt;
}

std::string ContextPredicate::text() const {
    return outer_.empty() ? inner_ : outer_ + " > " + inner_;
}

}  // namespace vorlamen::framework
