#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "vault/base/secret.h"

namespace vorlamen::vault {

// How a custom field's value is treated. Never renumber: the order is the stored one.
enum class FieldKind : std::uint8_t { Text = 0, Concealed = 1, Url = 2, Email = 3 };
inline constexpr std::array<std::string_view, 4> field_kind_names{"text", "concealed", "url",
                                                                  "email"};
static_assert(field_kind_names.size() == std::size_t(FieldKind::Email) + 1);
[[nodiscard]] constexpr std::string_view field_kind_name(FieldKind kind) noexcept {
    return field_kind_names[std::to_underlying(kind)];
}

// An extra labelled value of an item. Both texts are wiped on release; the value always is.
struct CustomField {
    SecretString label;
    SecretString value;
    FieldKind kind = FieldKind::Text;

    static constexpr std::array<std::string_view, 3> field_keys{"label", "value", "kind"};

    // Wipes label and value over their whole capacity and empties them; kind becomes text.
    void zeroize() noexcept;

    friend bool operator==(const CustomField&, const CustomField&) = default;
};

// Releases a list the caller gives up: every value (and label) is wiped over its whole capacity
// before its memory is freed, then the list's own storage is released. Cannot fail.
void drop_custom_fields(std::vector<CustomField>&& fields) noexcept;

}  // namespace vorlamen::vault
