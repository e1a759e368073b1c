/*
 * Converts item permissions and space roles to their text names and back; the names must stay in
 * step between each pair of functions.
 */
#include "vault/crypto/permissions.h"

namespace vorlamen::vault {

std::string_view item_permission_name(ItemPermission permission) noexcept {
    switch (permission) {
        case ItemPermission::View:
            return "view";
        case ItemPermission::Edit:
            return "edit";
        case ItemPermission::Manage:
            return "manage";
    }
    // Reached only by a value outside the enum, which gets the name view and not edit or manage.
    return "view";
}

std::optional<ItemPermission> parse_item_permission(std::string_view name) noexcept {
    // fill is accepted as a second name for View but is written back as view.
    if (name == "view" || name == "fill") {
        return ItemPermission::View;
    }
    if (name == "edit") {
        return ItemPermission::Edit;
    }
    if (name == "manage") {
        return ItemPermission::Manage;
    }
    // Matching is exact, so View or an empty name gives nullopt.
    return std::nullopt;
}

std::string_view space_role_name(SpaceRole role) noexcept {
    switch (role) {
        case SpaceRole::Member:
            return "member";
        case SpaceRole::Admin:
            return "admin";
        case SpaceRole::Owner:
            return "owner";
    }
    return "member";
}

std::optional<SpaceRole> parse_space_role(std::string_view name) noexcept {
    if (name == "member") {
        return SpaceRole::Member;
    }
    if (name == "admin") {
        return SpaceRole::Admin;
    }
    if (name == "owner") {
        return SpaceRole::Owner;
    }
    return std::nullopt;
}

}  // namespace vorlamen::vault
