#pragma once

#include <optional>
#include <string_view>

namespace vorlamen::i18n {

// The two locales the application speaks.
inline constexpr std::string_view portuguese_locale = "pt-BR";
inline constexpr std::string_view english_locale = "en";

// Whether the language part of `locale` is Portuguese: the text up to its first "-" or "_",
// compared without case, is exactly "pt" ("pt", "pt_PT", "PT-br"). False for any other text
// ("portuguese", "", "p") and for none.
[[nodiscard]] bool locale_is_portuguese(std::optional<std::string_view> locale) noexcept;

// `locale_is_portuguese` of the current locale: true exactly when the UI speaks Portuguese.
[[nodiscard]] bool current_locale_is_portuguese() noexcept;

// The locale the UI uses for a deciding text: "pt-BR" when it is Portuguese, else "en".
[[nodiscard]] std::string_view ui_locale_for(std::optional<std::string_view> locale) noexcept;

}  // namespace vorlamen::i18n
