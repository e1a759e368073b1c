/*
 * Picks the UI language of a start and applies it. `choose_locale` passes the result of
 * `chosen_locale` on to the UI; the system's list is looked at only when neither the environment
 * nor the saved setting decides.
 */
#include "base/entry/locale_choice.h"

#include "base/i18n/locale.h"
#include "base/i18n/ui_language.h"
#include "platform/folders.h"
#include "platform/ui_languages.h"
#include "platform/utf8.h"

namespace vorlamen {
namespace {

bool is_english(std::string_view locale) {
    // Takes what stands before the first separator, so "en_US" gives "en"; without a separator the
    // whole text is kept.
    const std::string_view language = locale.substr(0, locale.find_first_of("-_"));
    return language.size() == 2 && (language[0] == 'e' || language[0] == 'E') &&
           (language[1] == 'n' || language[1] == 'N');
}

}  // namespace

bool system_prefers_portuguese() {
    // The list's order decides: "de", "en-GB", "pt-BR" stops at "en-GB" with false, since "de"
    // settles nothing.
    for (const std::string& language : platform::preferred_ui_languages()) {
        if (i18n::locale_is_portuguese(language)) {
            return true;
        }
        if (is_english(language)) {
            return false;
        }
    }
    return false;
}

std::string_view chosen_locale(std::optional<std::string_view> saved_language) {
    if (const auto forced = platform::environment_value("VORLAMEN_LANG");
        forced && platform::is_utf8(*forced)) {
        return i18n::ui_locale_for(*forced);
    }
    if (saved_language) {
        return i18n::ui_locale_for(saved_language);
    }
    return system_prefers_portuguese() ? i18n::portuguese_locale : i18n::english_locale;
}

void choose_locale(std::optional<std::string_view> saved_language) {
    i18n::apply_ui_language(chosen_locale(saved_language));
}

}  // namespace vorlamen
