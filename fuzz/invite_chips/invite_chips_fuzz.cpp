// Invite text over arbitrary bytes: an own address and members taken from the input, then the
// rest typed or pasted in pieces. The chips are unique, adding a chip's own text again adds
// nothing, no chip is the own or a member address ignoring ASCII case, and a name cut never
// falls inside a code point.

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "settings/space/dialog_checks.h"
#include "settings/space/invite_chips.h"
#include "vault/base/unicode.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::settings::space;

std::string ascii_lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// True when `prefix` ends on a code point boundary of `whole` as the decoder walks it.
bool on_boundary(std::string_view whole, std::size_t cut) {
    std::size_t at = 0;
    while (at < cut) {
        at += vault::code_point_at(whole, at).length;
    }
    return at == cut;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::string own(input.sized_text());
    std::vector<std::string> members;
    const std::size_t member_count = input.byte() % 4;
    for (std::size_t i = 0; i < member_count; ++i) {
        members.emplace_back(input.sized_text());
    }
    const std::size_t limit = input.byte();
    const std::string_view text = input.rest_text();

    const KnownEmails known(own, members);
    InviteChips chips;
    for (const std::string_view piece : split_invite_text(text)) {
        add_invite_chip(chips, piece, known);
    }

    std::set<std::string> seen;
    std::set<std::string> refused{ascii_lowered(own)};
    for (const std::string& member : members) {
        refused.insert(ascii_lowered(member));
    }
    for (const InviteChip& chip : chips.chips()) {
        fuzz::require(seen.insert(chip.text).second);
        fuzz::require(!refused.contains(ascii_lowered(chip.text)));
        fuzz::require(!chip.text.empty());
    }
    const std::size_t before = chips.size();
    const std::vector<InviteChip> copy = chips.chips();
    for (const InviteChip& chip : copy) {
        add_invite_chip(chips, chip.text, known);
    }
    fuzz::require(chips.size() == before);
    const std::vector<std::string> emails = emails_from_chips(chips);
    fuzz::require(emails.size() <= chips.size());

    const std::string_view cut = first_scalars(text, limit);
    fuzz::require(text.starts_with(cut));
    fuzz::require(on_boundary(text, cut.size()));
    (void)space_name_to_send(text);
    (void)code_groups(text);
    return 0;
}
