#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorlamen::vault {

// Never renumber: the values are sent to the server.
enum class ItemPermission : std::uint8_t { View = 0, Edit = 1, Manage = 2 };
enum class SpaceRole : std::uint8_t { Member = 0, Admin = 1, Owner = 2 };

// "view", "edit", "manage".
[[nodiscard]] std::string_view item_permission_name(ItemPermission permission) noexcept;
// The permission of a name; "fill" is an older name of "view".
[[nodiscard]] std::optional<ItemPermission> parse_item_permission(std::string_view name) noexcept;

// "member", "admin", "owner".
[[nodiscard]] std::string_view space_role_name(SpaceRole role) noexcept;
[[nodiscard]] std::optional<SpaceRole> parse_space_role(std::string_view name) noexcept;

}  // namespace vorlamen::vault
