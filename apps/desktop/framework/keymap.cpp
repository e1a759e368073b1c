#include "framework/keymap.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace vorlamen::framework {

std::string describe(const BindingError& error) {
    std::string out = "\"" + error.keystroke + "\"";
    out += error.context.empty() ? " in every window" : " in \"" + error.context + "\"";
    out += ": " + error.error.reason;
    return out;
}

std::expected<void, BindingError> Keymap::install(std::span<const BindingRow> rows) {
    std::vector<Binding> parsed;
    parsed.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const BindingRow& row = rows[i];
        auto keystroke = Keystroke::parse(row.keystroke);
        if (!keystroke) {
            return std::unexpected(
                BindingError{i, row.keystroke, row.context, std::move(keystroke.error())});
        }
        std::optional<ContextPredicate> context;
        if (!row.context.empty()) {
            auto predicate = ContextPredicate::parse(row.context);
            if (!predicate) {
                return std::unexpected(
                    BindingError{i, row.keystroke, row.context, std::move(predicate.error())});
            }
            context = std::move(*predicate);
        }
        parsed.push_back(Binding{*keystroke, row.action->copy(), std::move(context)});
    }

    std::vector<std::uint32_t> order(parsed.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return parsed[a].keystroke.code() < parsed[b].keystroke.code();
    });
    std::unordered_map<std::uint64_t, Range> ranges;
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        Range& range = ranges[parsed[order[i]].keystroke.code()];
        if (range.count == 0) {
            range.first = i;
        }
        ++range.count;
    }

    bindings_ = std::move(parsed);
    by_keystroke_ = std::move(order);
    ranges_ = std::move(ranges);
    return {};
}

const Action* Keymap::resolve(const Keystroke& keystroke,
                              std::span<const std::string_view> contexts) const noexcept {
    const auto found = ranges_.find(keystroke.code());
    if (found == ranges_.end()) {
        return nullptr;
    }
    const Action* best = nullptr;
    std::size_t best_depth = std::numeric_limits<std::size_t>::max();
    const Range range = found->second;
    // Positions are in installation order within a keystroke, so a tie keeps the first.
    for (std::uint32_t i = range.first; i < range.first + range.count; ++i) {
        const Binding& binding = bindings_[by_keystroke_[i]];
        const std::optional<std::size_t> depth =
            binding.context ? binding.context->match_depth(contexts) : contexts.size();
        if (depth && *depth < best_depth) {
            best = binding.action.get();
            best_depth = *depth;
        }
    }
    return best;
}

std::vector<std::string> Keymap::keystroke_for(const Action& action,
                                               std::string_view context) const {
    const std::string_view named[] = {context};
    const std::span<const std::string_view> chain =
        context.empty() ? std::span<const std::string_view>() : std::span(named);
    for (const Binding& binding : bindings_) {
        if (!binding.action->equals(action)) {
            continue;
        }
        if (binding.context && !binding.context->match_depth(chain)) {
            continue;
        }
        // Shown only when that keystroke really dispatches this action there.
        if (const Action* winner = resolve(binding.keystroke, chain);
            winner != nullptr && winner->equals(action)) {
            return binding.keystroke.names();
        }
    }
    return {};
}

}  // namespace vorlamen::framework
