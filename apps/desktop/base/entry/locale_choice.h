#pragma once

#include <optional>
#include <string_view>

namespace vorlamen {

// Whether the first of the user's preferred UI languages that is Portuguese or English is
// Portuguese; false when none is either.
[[nodiscard]] bool system_prefers_portuguese();

// The locale for a start: $VORLAMEN_LANG when set and UTF-8 (even empty), else the saved
// `language`, else the system's preference; "pt-BR" when that is Portuguese, else "en".
[[nodiscard]] std::string_view chosen_locale(std::optional<std::string_view> saved_language);

// Sets the UI to `chosen_locale(saved_language)` with `apply_ui_language`. Main thread, with the
// application created.
void choose_locale(std::optional<std::string_view> saved_language);

}  // namespace vorlamen
