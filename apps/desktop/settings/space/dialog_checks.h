#pragma once

// The checks a space dialog's confirm makes before anything is sent, and the safety code as
// the compare-code dialog shows it. Qt-free.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/store/account_row.h"
#include "vault/store/people_rows.h"

namespace vorlamen::settings::space {

// The longest space name sent, in Unicode scalar values.
inline constexpr std::size_t space_name_limit = 100;
// The safety code is shown in groups of this many digits.
inline constexpr std::size_t code_group_length = 5;

// The first `count` code points of `utf8` (all of it when shorter); never cuts inside a code
// point. Invalid UTF-8 counts one byte as one.
[[nodiscard]] std::string_view first_scalars(std::string_view utf8, std::size_t count) noexcept;

// A space's new name: the text trimmed of White_Space and cut to `space_name_limit`; none
// when nothing is left.
[[nodiscard]] std::optional<std::string> space_name_to_send(std::string_view typed);
// A group's name: the text trimmed of White_Space, whole; none when nothing is left.
[[nodiscard]] std::optional<std::string> group_name_to_send(std::string_view typed);

// `code` cut into groups of `code_group_length` code points, in order; the last may be shorter.
[[nodiscard]] std::vector<std::string> code_groups(std::string_view code);

// The groups of the safety code between `own` and the stored contact: none without a contact,
// or when the contact carries an announced key change (a code of keys the server no longer
// presents would confirm nothing).
[[nodiscard]] std::vector<std::string> compare_code_groups(
    const vault::AccountRow& own, const std::optional<vault::ContactRow>& contact);

}  // namespace vorlamen::settings::space
