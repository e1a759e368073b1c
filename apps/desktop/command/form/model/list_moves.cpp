/*
 * Index arithmetic for the form's lists, and the rules by which the phone input's text and button
 * follow its region. No state is kept and nothing reports an error: an empty optional means no
 * change, or nothing to show.
 */
#include "command/form/model/list_moves.h"

#include <algorithm>

#include "vault/base/unicode.h"
#include "vault/model/phone.h"

namespace vorlamen::command::form {

std::int64_t step_highlight(std::int64_t highlighted, int step, std::size_t count) noexcept {
    if (count == 0) {
        return highlighted;
    }
    const auto n = static_cast<std::int64_t>(count);
    // Reduced first, so no sum can overflow whatever the highlight was.
    const std::int64_t at = ((highlighted % n) + n) % n;
    // The second remainder lifts a negative sum back into range: from row 0 of 5, step -1 gives
    // -1, then 4.
    return ((at + step) % n + n) % n;
}

std::optional<std::size_t> move_email_choice(bool open, std::size_t choice, int step,
                                             std::size_t count) noexcept {
    if (count == 0) {
        return std::nullopt;
    }
    if (!open) {
        return step > 0 ? 0 : count - 1;
    }
    // Clamped before the step, so a choice left past a shortened list moves from its last row:
    // choice 9 of 3 rows with step -1 starts at 2 and lands on 1.
    return static_cast<std::size_t>(
        step_highlight(static_cast<std::int64_t>(std::min(choice, count - 1)), step, count));
}

std::size_t opening_highlight(const std::vector<CountryRow>& rows,
                              std::string_view region) noexcept {
    const auto it = std::ranges::find(rows, region, &CountryRow::code);
    return it == rows.end() ? 0 : static_cast<std::size_t>(it - rows.begin());
}

std::optional<vault::SecretString> phone_text_for_country(std::string_view phone,
                                                          std::string_view region) {
    const auto start = vault::trim(phone);
    if (!start.empty() && start.front() == '+') {
        return std::nullopt;
    }
    auto laid_out = vault::format_phone_input(phone, region);
    if (laid_out.view() == phone) {
        return std::nullopt;
    }
    return laid_out;
}

std::optional<CountryButton> country_button(std::string_view region) {
    const std::size_t position = country_position(region);
    if (position >= country_count) {
        return std::nullopt;
    }
    const std::string_view code = country_table()[position].code;
    const auto calling = vault::country_calling_code_of(code);
    // The bound has to be checked before the cast below, which would silently drop the higher
    // bits.
    if (!calling || *calling > 0xFFFF) {
        return std::nullopt;
    }
    return CountryButton{code, static_cast<std::uint16_t>(*calling)};
}

}  // namespace vorlamen::command::form
