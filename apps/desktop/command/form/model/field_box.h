#pragma once

// Sizes the form's input rows take, Qt-free.

#include <cstddef>
#include <optional>
#include <string_view>

#include "vault/draft/draft.h"

namespace vorlamen::command::form {

// The fixed width in pixels of `id`'s input box: 160 for short values (expiry, security code,
// PIN, region, postal code, expiry date), 200 for the registration numbers, 280 for phone, city
// and country, 360 for e-mail and company, 440 for address lines and company names; none for a
// box that takes its row's width.
[[nodiscard]] std::optional<int> field_box_width(vault::FieldId id) noexcept;

// The number of Unicode scalar values of UTF-8 `text`, each invalid byte counting as one.
[[nodiscard]] std::size_t count_scalar_values(std::string_view text) noexcept;

}  // namespace vorlamen::command::form
