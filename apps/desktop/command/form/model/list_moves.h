#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "command/form/model/country_table.h"
#include "vault/base/secret.h"

namespace vorlamen::command::form {

// The highlighted row after an up (-1) or down (+1) key in a list of `count` rows: (highlighted +
// step) modulo count, taken into 0 … count - 1, so a highlight left beyond the rows by a shorter
// search comes back into range. With no rows nothing moves.
[[nodiscard]] std::int64_t step_highlight(std::int64_t highlighted, int step,
                                          std::size_t count) noexcept;

// The e-mail list's highlight after a move key: from the open list (min(choice, count - 1) +
// step) modulo count; a closed list opens on the first row for down and the last for up. Nothing
// when there are no suggestions (the key goes on to the input).
[[nodiscard]] std::optional<std::size_t> move_email_choice(bool open, std::size_t choice, int step,
                                                           std::size_t count) noexcept;

// The row the picker opens on: the one whose code is `region` byte for byte, else 0.
[[nodiscard]] std::size_t opening_highlight(const std::vector<CountryRow>& rows,
                                            std::string_view region) noexcept;

// The phone input's text after its country became `region`: a national number laid out again in
// the new region, when that changes it. A number typed with "+" keeps its text, since its
// country comes from its calling code.
[[nodiscard]] std::optional<vault::SecretString> phone_text_for_country(std::string_view phone,
                                                                        std::string_view region);

// What the phone input's country button shows for `region`: the table's code (for its flag) and
// the calling code. Nothing for a region outside the table or without numbering metadata, and
// then the form shows no button.
struct CountryButton {
    std::string_view code;
    std::uint16_t calling_code = 0;
};
[[nodiscard]] std::optional<CountryButton> country_button(std::string_view region);

}  // namespace vorlamen::command::form
