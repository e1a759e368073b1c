/*
 * Turns account errors, roles and people's names into the short texts shown in the settings. Names
 * go through a shared word scanner that walks whole code points, so slices never cut a character
 * in two. The recovery code sentence builds on the others: it takes each keeper's first name, then
 * joins them. Sentences come from the translation tables, with names and numbers passed in as
 * arguments.
 */
#include "account/texts/settings_texts.h"

#include <array>
#include <utility>
#include <variant>

#include "base/i18n/translate.h"
#include "sync/account/device_secrets.h"
#include "vault/base/overloaded.h"
#include "vault/base/unicode.h"

namespace vorlamen::settings {

namespace {

// The device-key sentence's lookup through the program's tables.
class TableLookup final : public sync::TextLookup {
  public:
    // The key arrives at run time, chosen by the device-key code, which needs only this interface
    // to reach the tables.
    [[nodiscard]] std::string translate(std::string_view key) const override {
        return i18n::translate_text_key(key);
    }
};

// The byte range of the first word of `text` at or after `from`: [start, end), or start == end
// == size when there is none.
std::pair<std::size_t, std::size_t> word_at(std::string_view text, std::size_t from) noexcept {
    // With " Ana Li", starting at 0 gives [1, 4), starting at 4 gives [5, 7), and starting at 7
    // gives [7, 7), the sign that no word is left.
    std::size_t at = from;
    while (at < text.size()) {
        const vault::CodePoint cp = vault::code_point_at(text, at);
        if (!vault::is_white_space(cp.value)) {
            break;
        }
        at += cp.length;
    }
    const std::size_t start = at;
    while (at < text.size()) {
        const vault::CodePoint cp = vault::code_point_at(text, at);
        if (vault::is_white_space(cp.value)) {
            break;
        }
        at += cp.length;
    }
    return {start, at};
}

// `word` must not be empty, since its first code point is read unchecked; callers pass only words
// that were found. The result is copied because `upper` ends with this function.
std::string upper_first(std::string_view word) {
    const vault::CodePoint cp = vault::code_point_at(word, 0);
    const vault::SecretString upper = vault::to_upper_case(word.substr(0, cp.length));
    return std::string(upper.view());
}

}  // namespace

std::string space_role_label(SpaceRoleByte role) {
    switch (role.value) {
        case 0:
            return i18n::translate("settingsWindow.owner");
        case 1:
            return i18n::translate("settingsWindow.roleAdmin");
        default:
            return i18n::translate("settingsWindow.roleMember");
    }
}

std::string settings_error_text(const sync::AccountErrorKind& error) {
    using Kind = sync::AccountErrorKind;
    // There is no catch-all handler, so an error kind added to the variant stops this from
    // compiling until it gets a sentence.
    return std::visit(
        vault::Overloaded{
            [](const Kind::Server& server) {
                if (server.code == std::string_view("rate_limited")) {
                    return i18n::translate("errors.rateLimited");
                }
                if (server.code == std::string_view("code_unconfirmed")) {
                    return i18n::translate("backup.newCodeUnconfirmed");
                }
                return i18n::translate("errors.server");
            },
            [](const Kind::Offline&) { return i18n::translate("errors.offline"); },
            [](const Kind::DeviceKeys&) { return sync::device_keys_error_text(TableLookup()); },
            [](const Kind::WeakPassword&) {
                const std::string min = std::to_string(min_password_length);
                return i18n::translate("errors.weakPassword", {{"min", min}});
            },
            [](const Kind::WrongPassword&) { return i18n::translate("errors.wrongPassword"); },
            [](const Kind::Internal&) { return i18n::translate("errors.internal"); },
        },
        error.value());
}

std::string_view first_name(std::string_view email, std::optional<std::string_view> name) noexcept {
    if (!name) {
        return email;
    }
    // Both possible results point into the caller's text, so they last only as long as that text
    // does.
    const auto [start, end] = word_at(*name, 0);
    if (start == end) {
        return email;
    }
    return name->substr(start, end - start);
}

std::string initials(std::string_view text) {
    text = text.substr(0, text.find('@'));
    std::string_view first;
    std::string_view last;
    std::size_t from = 0;
    while (true) {
        // The first word found stays in `first`, and each later one overwrites `last`: "Ana Maria
        // Li" ends with "Ana" and "Li", giving "AL". Going on from `end` makes each round advance,
        // as a found word is not empty.
        const auto [start, end] = word_at(text, from);
        if (start == end) {
            break;
        }
        (first.empty() ? first : last) = text.substr(start, end - start);
        from = end;
    }
    if (first.empty()) {
        return {};
    }
    std::string result = upper_first(first);
    if (!last.empty()) {
        result += upper_first(last);
    }
    return result;
}

std::optional<std::string> join_names(std::span<const std::string_view> names) {
    switch (names.size()) {
        case 0:
            return std::nullopt;
        case 1:
            return std::string(names[0]);
        case 2:
            return i18n::translate("backup.two", {{"first", names[0]}, {"second", names[1]}});
        default: {
            // The first name is spoken, so it is left out of the count: four names give the first
            // and 3 more.
            const std::string count = std::to_string(names.size() - 1);
            return i18n::translate("backup.andMore", {{"first", names[0]}, {"count", count}});
        }
    }
}

std::string recovery_code_keepers_text(const std::optional<RecoveryCodeSummary>& summary) {
    if (!summary || summary->keeper_count == 0) {
        return i18n::translate("backup.newCodeNobody");
    }
    // Naming only some keepers would hide the rest: with three keepers and two known, the generic
    // sentence is used. Past this check `known` has at least one entry, so `names[0]` exists.
    if (summary->keeper_count != summary->known.size()) {
        return i18n::translate("backup.newCodeKeepers");
    }
    std::vector<std::string_view> names;
    names.reserve(summary->known.size());
    for (const KeeperName& keeper : summary->known) {
        // The names are views into `summary`, which outlives the vector.
        names.push_back(first_name(keeper.email, keeper.name));
    }
    if (names.size() == 1) {
        return i18n::translate("backup.newCodeOne", {{"name", names[0]}});
    }
    // At least two names are left here, so the join has a value and the empty fallback is not
    // reached.
    const std::string joined = join_names(names).value_or(std::string());
    return i18n::translate("backup.newCodeMany", {{"names", joined}});
}

}  // namespace vorlamen::settings
