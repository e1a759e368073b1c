// The share candidates over arbitrary labels, chosen keys and typed text: every run ends
// normally; each suggestion is a candidate not chosen, offered once and in candidate order, with
// a range inside its label on character boundaries; labels or typed texts that are not UTF-8 are
// never matched.
//
// Input: a flag byte (bit 0: a space candidate), a label count byte (at most 16) and that many
// sized labels, a chosen-key count byte (at most 8) and that many sized keys, then the typed
// text to the end.

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "account/share_candidates/share_candidates.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

namespace {

using namespace vorlamen::account::sharing;
using vorlamen::fuzz::require;

bool valid_utf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

bool on_boundary(std::string_view text, std::size_t at) {
    return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xc0) != 0x80;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorlamen::fuzz::FuzzInput input(data, size);
    const bool with_space = (input.byte() & 1) != 0;
    std::vector<ShareCandidate> groups(input.byte() % 17);
    for (ShareCandidate& group : groups) {
        group.label = std::string(input.sized_text());
        group.recipient = {RecipientKind::Group, group.label, ""};
    }
    std::vector<std::string> chosen(input.byte() % 9);
    for (std::string& key : chosen) {
        key = std::string(input.sized_text());
    }
    const std::string typed(input.rest_text());
    const ShareCandidate space{"Everyone in the space", {RecipientKind::Space, "", ""}};

    const auto found = new_recipients(with_space ? &space : nullptr, groups, chosen, typed);
    require(found.empty() || valid_utf8(typed));
    const ShareCandidate* last = nullptr;
    for (const ShareSuggestion& suggestion : found) {
        const ShareCandidate* candidate = suggestion.candidate;
        const bool known = candidate == &space ? with_space
                                               : candidate >= groups.data() &&
                                                     candidate < groups.data() + groups.size();
        require(known);
        // The space comes first, then groups by address, each once.
        require(last == nullptr || (last == &space && candidate != &space) ||
                (last != &space && candidate != &space && candidate > last));
        last = candidate;
        require(std::ranges::find(chosen, recipient_key(candidate->recipient)) == chosen.end());
        const std::string& label = candidate->label;
        require(!label.empty() && valid_utf8(label));
        require(suggestion.begin <= suggestion.end && suggestion.end <= label.size());
        require(on_boundary(label, suggestion.begin) && on_boundary(label, suggestion.end));
        require(typed.empty() == (suggestion.begin == suggestion.end));
    }
    return 0;
}
