/*
 * Turns typed text into a list of unique, lower-cased addresses and works out the hint and confirm
 * button that fit it. Text is cut by split_invite_text, and each piece goes through
 * add_invite_chip, which checks it against KnownEmails and the texts already present. chips_ and
 * texts_ must hold the same texts, so adding, removing and clearing change both. invite_hint and
 * invite_confirm only read InviteFacts and share invite_over, so the line and the button agree
 * about overflow.
 */
#include "settings/space/invite_chips.h"

#include <algorithm>

#include "account/joining/email.h"
#include "base/i18n/translate.h"
#include "design/inputs/chip_text.h"
#include "settings/space/people_order.h"
#include "vault/base/ascii.h"
#include "vault/base/unicode.h"

namespace vorlamen::settings::space {
namespace {

bool is_bracket(char c) {
    return c == '<' || c == '>';
}

}  // namespace

KnownEmails::KnownEmails(std::optional<std::string_view> own,
                         std::span<const std::string> members) {
    if (own) {
        own_ = vault::ascii_lowered(*own);
    }
    members_.reserve(members.size());
    for (const std::string& email : members) {
        members_.insert(vault::ascii_lowered(email));
    }
}

// Without an own address this is false for any input. Lowering again here means callers need not
// have matched the case beforehand.
bool KnownEmails::is_own(std::string_view lowered) const {
    return own_ && vault::ascii_lowered(lowered) == *own_;
}

bool KnownEmails::is_member(std::string_view lowered) const {
    return members_.contains(vault::ascii_lowered(lowered));
}

bool InviteChips::any_invalid() const noexcept {
    return first_invalid() != nullptr;
}

// The pointer leads into chips_, so it must not be kept across a change to the list.
const std::string* InviteChips::first_invalid() const noexcept {
    const auto found = std::ranges::find(chips_, false, &InviteChip::valid);
    return found != chips_.end() ? &found->text : nullptr;
}

void InviteChips::remove(std::size_t index) {
    if (index < chips_.size()) {
        // The set entry goes first because its key is read from the chip; after the vector erase
        // the same index would name the next chip or none.
        texts_.erase(chips_[index].text);
        chips_.erase(chips_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    note = InviteNote::None;
}

void InviteChips::remove_last() {
    if (!chips_.empty()) {
        remove(chips_.size() - 1);
    }
    // Repeated for the empty list, where remove is not called: Backspace still clears an old note.
    note = InviteNote::None;
}

void InviteChips::clear() {
    chips_.clear();
    texts_.clear();
    note = InviteNote::None;
}

std::vector<std::string_view> split_invite_text(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t cut = text.find_first_of(design::chip_separators, start);
        if (cut == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, cut - start));
        start = cut + 1;
    }
}

void add_invite_chip(InviteChips& chips, std::string_view piece, const KnownEmails& known) {
    // Until nothing changes, so that a chip's own text cleans to itself ("<\r" leaves white
    // space that the first trim could not reach).
    std::string_view cleaned = piece;
    for (std::size_t before = cleaned.size() + 1; cleaned.size() != before;) {
        before = cleaned.size();
        cleaned = vault::trim(cleaned);
        while (!cleaned.empty() && is_bracket(cleaned.front())) {
            cleaned.remove_prefix(1);
        }
        while (!cleaned.empty() && is_bracket(cleaned.back())) {
            cleaned.remove_suffix(1);
        }
    }
    if (cleaned.empty()) {
        return;
    }
    const vault::SecretString lower = vault::to_lower_case(cleaned);
    std::string text(lower.view());
    // Reset after the empty check, so the empty pieces that follow a refused address do not wipe
    // its note, while a repeated address does.
    chips.note = InviteNote::None;
    if (known.is_own(text)) {
        chips.note = InviteNote::OwnEmail;
        return;
    }
    if (known.is_member(text)) {
        chips.note = InviteNote::AlreadyMember;
        return;
    }
    if (chips.texts_.contains(text)) {
        return;
    }
    const bool valid = account::joining::looks_like_email(text);
    // The set takes its copy before the text is moved into the chip.
    chips.texts_.insert(text);
    chips.chips_.push_back({std::move(text), valid});
}

std::vector<std::string> emails_from_chips(const InviteChips& chips) {
    std::vector<std::string> emails;
    for (const InviteChip& chip : chips.chips()) {
        if (chip.valid) {
            emails.push_back(chip.text);
        }
    }
    return emails;
}

std::size_t invite_room(std::size_t members, std::size_t invitations) noexcept {
    const std::size_t used = members + invitations;
    // Comparing first keeps the unsigned subtraction from wrapping: 5 members and 3 invitations
    // give 0, not a huge number.
    return used >= family_limit ? 0 : family_limit - used;
}

bool invite_over(bool family, std::size_t chips, std::size_t room) noexcept {
    return family && chips > room;
}

std::optional<InviteHint> invite_hint(const InviteFacts& facts) {
    const InviteChips& chips = *facts.chips;
    const auto problem = [](std::string text) {
        return InviteHint{std::move(text), HintTone::Problem};
    };
    const auto quiet = [](std::string text) {
        return InviteHint{std::move(text), HintTone::Quiet};
    };
    // A full family gets the same text in both cases; only the tone differs, Problem once a chip
    // exists and Quiet before that.
    const auto room_text = [&](bool over) {
        if (facts.room == 0) {
            return i18n::translate("spaceWindow.familyFull");
        }
        const std::string room = std::to_string(facts.room);
        if (over) {
            return facts.room == 1 ? i18n::translate("spaceWindow.familyOverOne")
                                   : i18n::translate("spaceWindow.familyOver", {{"room", room}});
        }
        return facts.room == 1 ? i18n::translate("spaceWindow.familyRoomOne")
                               : i18n::translate("spaceWindow.familyRoom", {{"room", room}});
    };
    if (facts.message) {
        return problem(*facts.message);
    }
    if (const std::string* invalid = chips.first_invalid()) {
        return problem(i18n::translate("spaceWindow.checkEmail", {{"email", *invalid}}));
    }
    if (invite_over(facts.family, chips.size(), facts.room)) {
        return problem(room_text(true));
    }
    if (chips.note == InviteNote::OwnEmail) {
        return problem(i18n::translate("spaceWindow.alreadyOwner"));
    }
    if (chips.note == InviteNote::AlreadyMember) {
        return problem(i18n::translate("spaceWindow.alreadyIn"));
    }
    if (facts.admin_role) {
        return quiet(i18n::translate("spaceWindow.adminsOpenAll"));
    }
    if (facts.family) {
        return quiet(room_text(false));
    }
    return std::nullopt;
}

InviteConfirm invite_confirm(const InviteFacts& facts) {
    const InviteChips& chips = *facts.chips;
    if (facts.sending) {
        return {i18n::translate("common.sending"), true};
    }
    const std::string label =
        chips.size() >= 2
            ? i18n::translate("spaceWindow.inviteMany", {{"count", std::to_string(chips.size())}})
            : i18n::translate("spaceWindow.inviteOne");
    // An empty list has nothing invalid and never overflows, so this check is what keeps the
    // button disabled without chips.
    const bool valid = std::ranges::any_of(chips.chips(), &InviteChip::valid);
    return {label,
            valid && !chips.any_invalid() && !invite_over(facts.family, chips.size(), facts.room)};
}

}  // namespace vorlamen::settings::space
