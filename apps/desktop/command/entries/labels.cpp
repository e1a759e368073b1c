#include "command/entries/labels.h"

#include "base/i18n/translate.h"
#include "command/entries/search_text.h"

namespace vorlamen::command {

namespace {

std::string folded(std::string_view text) {
    vault::SecretString out;
    append_folded(out, text);
    return std::string(out.view());
}

}  // namespace

std::string_view quick_action_key(QuickAction action) noexcept {
    switch (action) {
        case QuickAction::NewItem:
            return "vault.newItem";
        case QuickAction::Generator:
            return "generator.open";
        case QuickAction::Security:
            return "security.open";
        case QuickAction::NewLoginWithCode:
            return "codeLink.newLogin";
    }
    return "vault.newItem";
}

std::string quick_action_label(QuickAction action) {
    return i18n::translate_text_key(quick_action_key(action));
}

ListLabels ListLabels::for_current_locale() {
    ListLabels labels;
    labels.locale = std::string(i18n::current_locale());
    for (std::uint8_t kind = 0; kind < labels.folded_kinds.size(); ++kind) {
        labels.folded_kinds[kind] = folded(i18n::kind_label(static_cast<vault::ContentKind>(kind)));
    }
    for (std::uint8_t action = 0; action < labels.folded_actions.size(); ++action) {
        labels.folded_actions[action] =
            folded(quick_action_label(static_cast<QuickAction>(action)));
    }
    return labels;
}

std::string SectionTitle::text() const {
    if (key.empty()) {
        return value;
    }
    const std::string text = i18n::translate_text_key(key);
    if (value_name.empty()) {
        return text;
    }
    const i18n::NamedValue named[] = {{value_name, value}};
    return i18n::fill_placeholders(text, named);
}

bool refresh_labels(ListLabels& labels) {
    if (!labels.locale.empty() && labels.locale == i18n::current_locale()) {
        return false;
    }
    labels = ListLabels::for_current_locale();
    return true;
}

}  // namespace vorlamen::command
