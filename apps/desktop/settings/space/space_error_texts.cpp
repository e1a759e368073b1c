/*
 * Picks the sentence for a failed space operation by looking its server code up in a small table,
 * with the settings window's text as the fallback.
 */
#include "settings/space/space_error_texts.h"

#include <string_view>

#include "account/texts/settings_texts.h"
#include "base/i18n/translate.h"

namespace vorlamen::settings::space {
namespace {

struct CodeText {
    std::string_view code;
    i18n::TextKey key;
    bool in_dialog;  // else on the notice only
};

constexpr CodeText code_texts[] = {
    {"last_owner", "spaceWindow.lastOwner", true},
    {"space_limited", "spaceWindow.limitedRefused", true},
    {"family_full", "spaceWindow.familyFull", false},
    {"business_only", "spaceWindow.businessOnly", false},
};

// A notice may use every row, a dialog only those marked in_dialog. For "family_full" a dialog
// skips the matching row and ends at the fallback, as does an error without a server code.
std::string text_for(const sync::AccountErrorKind& error, bool notice) {
    if (const std::string* code = error.server_code()) {
        for (const CodeText& known : code_texts) {
            if ((known.in_dialog || notice) && *code == known.code) {
                return i18n::translate(known.key);
            }
        }
    }
    return settings_error_text(error);
}

}  // namespace

std::string space_error_text(const sync::AccountErrorKind& error) {
    return text_for(error, false);
}

std::string space_notice_error(const sync::AccountErrorKind& error) {
    return text_for(error, true);
}

}  // namespace vorlamen::settings::space
