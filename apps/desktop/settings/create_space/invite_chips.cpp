/*
 * Turns typed or pasted address text into a list of chips and answers questions about that list.
 * Text is first cut at separators, either completely or up to the last one so that an unfinished
 * address stays typed. Each piece then goes through the add step, which cleans it, refuses or
 * skips it, or appends it marked valid or not. Invalid chips stay in the list for the two lookups
 * at the end to filter out or find.
 */
#include "settings/create_space/invite_chips.h"

#include <algorithm>

#include "account/joining/email.h"
#include "vault/base/unicode.h"

namespace vorlamen::settings::create_space {
namespace {

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) noexcept {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() &&
           std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::vector<std::string> split_invite_text(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || is_address_separator(text[i])) {
            const std::string_view piece = vault::trim(text.substr(start, i - start));
            if (!piece.empty()) {
                pieces.emplace_back(piece);
            }
            start = i + 1;
        }
    }
    return pieces;
}

TypedSplit split_at_last_separator(std::string_view text) {
    const auto last = std::ranges::find_if(text.rbegin(), text.rend(), is_address_separator);
    if (last == text.rend()) {
        return {{}, std::string(text)};
    }
    // A reverse iterator counted from the far end is one above the forward index: in "a,b" the
    // distance is 2 and the comma is at 1.
    const auto at = static_cast<std::size_t>(text.rend() - last) - 1;
    return {split_invite_text(text.substr(0, at)), std::string(text.substr(at + 1))};
}

void add_invite_chip(InviteChips& list, std::string_view text, std::string_view own_email) {
    std::string_view bare = vault::trim(text);
    while (!bare.empty() && (bare.front() == '<' || bare.front() == '>')) {
        bare.remove_prefix(1);
    }
    while (!bare.empty() && (bare.back() == '<' || bare.back() == '>')) {
        bare.remove_suffix(1);
    }
    if (bare.empty()) {
        return;
    }
    std::string address(vault::to_lower_case(bare).view());
    // Reset before the duplicate check, so adding a listed address also clears an earlier refusal.
    list.status = ChipStatus::None;
    if (ascii_equal_ignoring_case(address, own_email)) {
        list.status = ChipStatus::OwnAddress;
        return;
    }
    if (std::ranges::find(list.chips, address, &EmailChip::text) != list.chips.end()) {
        return;
    }
    const bool valid = account::joining::looks_like_email(address);
    list.chips.push_back({std::move(address), valid});
}

std::vector<std::string> emails_from_chips(const InviteChips& list) {
    std::vector<std::string> emails;
    for (const EmailChip& chip : list.chips) {
        if (chip.valid) {
            emails.push_back(chip.text);
        }
    }
    return emails;
}

// Points into `list.chips`, so it dangles once that vector is changed.
const EmailChip* first_invalid_chip(const InviteChips& list) noexcept {
    const auto found = std::ranges::find(list.chips, false, &EmailChip::valid);
    return found != list.chips.end() ? &*found : nullptr;
}

}  // namespace vorlamen::settings::create_space
