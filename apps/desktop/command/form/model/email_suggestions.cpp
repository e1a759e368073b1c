/*
 * Finds known addresses that begin with the typed text, ignoring case, and returns their positions
 * in the known list.
 */
#include "command/form/model/email_suggestions.h"

#include <algorithm>

#include "vault/base/unicode.h"

namespace vorlamen::command::form {

namespace {

bool has_white_space(std::string_view utf8) noexcept {
    for (std::size_t at = 0; at < utf8.size();) {
        const auto point = vault::code_point_at(utf8, at);
        if (vault::is_white_space(point.value)) {
            return true;
        }
        // Steps by whole code points, so white space outside ASCII is found too.
        at += point.length;
    }
    return false;
}

}  // namespace

KnownEmails::KnownEmails(std::vector<KnownEmail> entries) : entries_(std::move(entries)) {
    lowered_.reserve(entries_.size());
    for (const auto& entry : entries_) {
        // Keeps lowered_ parallel to entries_, which lets a match in one serve as an index into
        // the other.
        lowered_.push_back(vault::to_lower_case(entry.address.view()));
    }
}

std::vector<std::size_t> matching_emails(const KnownEmails& known, std::string_view typed) {
    std::vector<std::size_t> matches;
    const auto query = vault::to_lower_case(vault::trim(typed));
    const std::string_view q = query.view();
    // An empty query would be a prefix of every address.
    if (q.empty() || has_white_space(q)) {
        return matches;
    }
    const auto& lowered = known.lowered();
    if (std::ranges::any_of(lowered, [&](const auto& address) { return address.view() == q; })) {
        return matches;
    }
    for (std::size_t i = 0; i < lowered.size() && matches.size() < max_email_suggestions; ++i) {
        if (lowered[i].view().starts_with(q)) {
            matches.push_back(i);
        }
    }
    return matches;
}

}  // namespace vorlamen::command::form
