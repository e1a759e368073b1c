/*
 * Prepares what space dialogs send or show: names are trimmed before the emptiness test, so
 * whitespace alone yields none, and the safety code is cut for display. Every cut goes through
 * `first_scalars`, which walks UTF-8 by code point.
 */
#include "settings/space/dialog_checks.h"

#include "vault/base/unicode.h"
#include "vault/crypto/safety_code.h"

namespace vorlamen::settings::space {

// The result is a view into `utf8`, valid only as long as that text; callers here copy it into a
// string.
std::string_view first_scalars(std::string_view utf8, std::size_t count) noexcept {
    std::size_t offset = 0;
    for (std::size_t taken = 0; taken < count && offset < utf8.size(); ++taken) {
        offset += vault::code_point_at(utf8, offset).length;
    }
    return utf8.substr(0, offset);
}

std::optional<std::string> space_name_to_send(std::string_view typed) {
    const std::string_view name = vault::trim(typed);
    if (name.empty()) {
        return std::nullopt;
    }
    // Trimming comes first, so leading whitespace does not use up the limit.
    return std::string(first_scalars(name, space_name_limit));
}

std::optional<std::string> group_name_to_send(std::string_view typed) {
    const std::string_view name = vault::trim(typed);
    if (name.empty()) {
        return std::nullopt;
    }
    return std::string(name);
}

std::vector<std::string> code_groups(std::string_view code) {
    std::vector<std::string> groups;
    // Each pass drops the bytes it copied: 12 digits give groups of 5, 5 and 2, and an empty code
    // gives none.
    while (!code.empty()) {
        const std::string_view group = first_scalars(code, code_group_length);
        groups.emplace_back(group);
        code.remove_prefix(group.size());
    }
    return groups;
}

std::vector<std::string> compare_code_groups(const vault::AccountRow& own,
                                             const std::optional<vault::ContactRow>& contact) {
    if (!contact || contact->changed) {
        return {};
    }
    return code_groups(vault::safety_code(
        vault::SafetyCodeParty{own.id, own.encryption_public_key, own.signing_public_key},
        vault::SafetyCodeParty{contact->id, contact->encryption_public_key,
                               contact->signing_public_key}));
}

}  // namespace vorlamen::settings::space
