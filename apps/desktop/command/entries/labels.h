#pragma once

// The folded labels a rebuild compares with the search words: the seven kind labels and the
// four quick-action labels of one locale, folded once and kept until the locale changes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorlamen::command {

// The quick actions a list row may hold. Never renumber: rows and selections keep them.
enum class QuickAction : std::uint8_t {
    NewItem = 0,
    Generator = 1,
    Security = 2,
    NewLoginWithCode = 3,
};

// The kinds in the order they are listed to the user: Wi-Fi before the account item.
inline constexpr std::array<std::uint8_t, 7> kind_scan_order{0, 1, 2, 3, 4, 6, 5};

struct ListLabels {
    std::string locale;
    // By kind byte.
    std::array<std::string, 7> folded_kinds;
    // By quick action.
    std::array<std::string, 4> folded_actions;

    // The labels of the current locale, translated and folded.
    [[nodiscard]] static ListLabels for_current_locale();
};

// A section's title as the rebuild leaves it: a translation key with its one named value, or a
// space's name (no key). Translated only where it is drawn.
struct SectionTitle {
    std::string_view key;
    std::string_view value_name;
    std::string value;

    // The title in the current locale.
    [[nodiscard]] std::string text() const;
    friend bool operator==(const SectionTitle&, const SectionTitle&) = default;
};

// The translation key of a quick action's label.
[[nodiscard]] std::string_view quick_action_key(QuickAction action) noexcept;

// A quick action's label in the current locale, looked up on every call.
[[nodiscard]] std::string quick_action_label(QuickAction action);

// `labels` again when the current locale is no longer theirs; true when they were replaced.
bool refresh_labels(ListLabels& labels);

}  // namespace vorlamen::command
