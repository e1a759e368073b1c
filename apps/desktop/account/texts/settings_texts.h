#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sync/account/account_error.h"

namespace vorlamen::settings {

// The shortest master password the account accepts, named in the weak-password sentence.
inline constexpr int min_password_length = 10;

// A member's role as the settings pages store it: 0 owner, 1 admin, anything else member. Its
// own type: the vault's roles are numbered the other way round and do not convert.
struct SpaceRoleByte {
    std::uint8_t value;
    constexpr SpaceRoleByte(std::uint8_t byte) noexcept : value(byte) {}  // NOLINT: implicit
};

// "Owner", "Admin" or "Member" in the current locale.
[[nodiscard]] std::string space_role_label(SpaceRoleByte role);

// The sentence a dialog or toast shows for a failed account or space operation. Server codes
// are compared whole, byte for byte, and never shown; an unknown one reads as a refusal.
[[nodiscard]] std::string settings_error_text(const sync::AccountErrorKind& error);

// The name a sentence calls a person by: the first word of `name` (words end at Unicode
// White_Space), or the whole `email` when there is no name or it is only white space. A slice
// of `name` or `email` on code-point boundaries (invalid UTF-8 reads one byte at a time).
[[nodiscard]] std::string_view first_name(std::string_view email,
                                          std::optional<std::string_view> name) noexcept;

// Up to two upper-cased letters for an avatar: of the text before the first "@", the first
// character of the first word, then of the last word when there are two or more. Empty without
// a word. Full case mapping, so one character may give several ("ß" gives "SS").
[[nodiscard]] std::string initials(std::string_view text);

// Names joined for a sentence: none for no name, the name alone, "A and B", or "A and N more".
[[nodiscard]] std::optional<std::string> join_names(std::span<const std::string_view> names);

// Someone who keeps a copy of the recovery code.
struct KeeperName {
    std::string email;
    std::optional<std::string> name;
};

// Who keeps the recovery code: how many keepers it has and those of them known as people, in
// order.
struct RecoveryCodeSummary {
    std::size_t keeper_count = 0;
    std::vector<KeeperName> known;
};

// The sentence that warns that a new recovery code replaces the current one and says who gets
// to see it: nobody (no summary or no keepers), the keepers generically (some not known), the
// one keeper by first name, or all of them joined.
[[nodiscard]] std::string recovery_code_keepers_text(
    const std::optional<RecoveryCodeSummary>& summary);

}  // namespace vorlamen::settings
