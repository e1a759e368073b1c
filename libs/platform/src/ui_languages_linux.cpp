/*
 * Builds the ordered list of interface languages from environment variables. The message locale is
 * read first and decides whether there is an answer at all: unset, "C" or "POSIX" gives an empty
 * list. Otherwise the usable entries of LANGUAGE are returned, and the locale's own tag is the
 * fallback when there are none.
 */
#include "platform/ui_languages.h"

#include "platform/folders.h"

namespace vorlamen::platform {
namespace {

// "pt_BR.UTF-8@euro" -> "pt-BR"; "C" and "POSIX" name no language.
std::string language_tag(std::string_view name) {
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX") {
        return {};
    }
    std::string tag(name);
    for (char& c : tag) {
        if (c == '_') {
            c = '-';
        }
    }
    return tag;
}

std::optional<std::string> messages_locale() {
    // The first variable that is set and not empty wins, so LC_ALL=C hides LANG=de_DE.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto value = environment_value(name); value && !value->empty()) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> preferred_ui_languages() {
    std::vector<std::string> languages;
    const auto locale = messages_locale();
    if (!locale) {
        return languages;
    }
    const std::string messages = language_tag(*locale);
    if (messages.empty()) {
        return languages;  // the "C" locale speaks no language and ignores $LANGUAGE
    }
    if (const auto list = environment_value("LANGUAGE"); list && !list->empty()) {
        std::string_view rest = *list;
        while (true) {
            // "de_AT::en" gives "de-AT" and "en": the empty middle piece is dropped, and the last
            // piece, with no colon after it, is taken whole.
            const std::size_t colon = rest.find(':');
            if (std::string tag = language_tag(rest.substr(0, colon)); !tag.empty()) {
                languages.push_back(std::move(tag));
            }
            if (colon == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(colon + 1);
        }
        if (!languages.empty()) {
            return languages;
        }
    }
    languages.push_back(messages);
    return languages;
}

}  // namespace vorlamen::platform
