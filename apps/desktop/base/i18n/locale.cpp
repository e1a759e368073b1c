#include "base/i18n/locale.h"

#include "base/i18n/translate.h"

namespace vorlamen::i18n {

bool locale_is_portuguese(std::optional<std::string_view> locale) noexcept {
    if (!locale) {
        return false;
    }
    const std::string_view language = locale->substr(0, locale->find_first_of("-_"));
    // Full lower-casing maps no non-ASCII character onto an ASCII letter other than "k", so an
    // ASCII comparison without case gives the same answer.
    return language.size() == 2 && (language[0] == 'p' || language[0] == 'P') &&
           (language[1] == 't' || language[1] == 'T');
}

bool current_locale_is_portuguese() noexcept {
    return locale_is_portuguese(current_locale());
}

std::string_view ui_locale_for(std::optional<std::string_view> locale) noexcept {
    return locale_is_portuguese(locale) ? portuguese_locale : english_locale;
}

}  // namespace vorlamen::i18n
