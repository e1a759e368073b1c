#pragma once

// Which recipients a share field offers while the user types, how a chosen recipient is
// recognised, and how one is taken out again. Qt-free; case is compared with ICU's full lowercase
// mapping applied one code point at a time, so a character always maps the same way wherever it
// stands ("Σ" is always "σ", never the final "ς").

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlamen::account::sharing {

// Never renumber: callers keep the codes.
enum class RecipientKind : std::uint8_t { Space = 0, Group = 1, Person = 2 };

// Someone an item can be shared with. `name` is the group's name or the person's e-mail address
// (unused for the space); `reference` is the caller's own handle (a group or user id, say),
// passed along unchanged.
struct ShareRecipient {
    RecipientKind kind = RecipientKind::Space;
    std::string name;
    std::string reference;
    friend bool operator==(const ShareRecipient&, const ShareRecipient&) = default;
};

// What recipients are told apart by: "space", "group:" + the name in lower case, or "person:" +
// the address in lower case. Each valid UTF-8 character is replaced by its full lowercase mapping
// (which may be several characters); bytes that are not valid UTF-8 are kept as they are, so two
// different names never share a key because of them.
[[nodiscard]] std::string recipient_key(const ShareRecipient& recipient);

// The lower case of `text` as `recipient_key` writes it.
[[nodiscard]] std::string share_lower_case(std::string_view text);
// The same appended to `out`, which keeps what it held before.
void append_share_lower_case(std::string& out, std::string_view text);

// A recipient a share field can offer, with the text shown and searched (the space carries the
// label its caller gives it; a group is labelled with its name).
struct ShareCandidate {
    std::string label;
    ShareRecipient recipient;
    friend bool operator==(const ShareCandidate&, const ShareCandidate&) = default;
};

// One candidate to offer, with the typed text's place in its label: UTF-8 byte offsets
// [begin, end) into `candidate->label`, both on character boundaries, for highlighting.
struct ShareSuggestion {
    const ShareCandidate* candidate = nullptr;
    std::size_t begin = 0;
    std::size_t end = 0;
    friend bool operator==(const ShareSuggestion&, const ShareSuggestion&) = default;
};

// The walk over the candidates of one typed text: the space candidate first when there is one,
// then the groups in list order. It borrows everything it is given; all of it must outlive the
// walk and the suggestions it yields.
class ShareCandidateWalk {
  public:
    // `chosen_keys` are the `recipient_key`s of the recipients already chosen. `typed` is matched
    // as given (callers trim it and build no walk for an empty text).
    ShareCandidateWalk(const ShareCandidate* space, std::span<const ShareCandidate> groups,
                       std::span<const std::string> chosen_keys, std::string_view typed);

  private:
    friend std::optional<ShareSuggestion> next_new_recipient(ShareCandidateWalk& walk);

    const ShareCandidate* space_;
    std::span<const ShareCandidate> groups_;
    std::span<const std::string> chosen_keys_;
    std::u32string typed_lower_;  // the typed text's lowercase characters
    bool typed_valid_ = true;     // a typed text that is not valid UTF-8 matches nothing
    std::size_t next_ = 0;        // 0 is the space, then 1 + the group's index
    // The label being matched, reused from one candidate to the next: its lowercase characters
    // one after the other, and for each label character where they start and its byte offset.
    std::u32string label_lower_;
    std::vector<std::size_t> lower_starts_;
    std::vector<std::size_t> byte_starts_;
    // The mappings of the non-ASCII characters met so far, by code point modulo the table size:
    // labels of one script share most of their characters.
    struct LowerEntry {
        char32_t code_point = 0;  // 0 marks an empty slot: U+0000 is ASCII and never stored
        std::uint8_t length = 0;
        char32_t lower[3]{};
    };
    std::vector<LowerEntry> lower_cache_;
};

// The next candidate that is not chosen yet (no chosen key equals its key) and whose label holds
// the typed text, ignoring case: at the first label character whose lowercase mapping starts with
// the typed text's first lowercase character and from which the lowercase characters of the
// label, in order, spell out the whole typed text. The range runs from that character to the end
// of the last label character used. An empty typed text matches every non-empty label at 0 to 0.
// A label or typed text that is not valid UTF-8 never matches. None once the candidates are used
// up; every later call gives none too.
[[nodiscard]] std::optional<ShareSuggestion> next_new_recipient(ShareCandidateWalk& walk);

// Every suggestion of a walk over these candidates, in order.
[[nodiscard]] std::vector<ShareSuggestion> new_recipients(const ShareCandidate* space,
                                                          std::span<const ShareCandidate> groups,
                                                          std::span<const std::string> chosen_keys,
                                                          std::string_view typed);

// Takes the chosen recipient at `index` out of `chosen`, the others keeping their order. An index
// at or past the end changes nothing. True when one was removed.
template <class Recipient>
bool remove_share_recipient(std::vector<Recipient>& chosen, std::size_t index) {
    if (index >= chosen.size()) {
        return false;
    }
    chosen.erase(chosen.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

}  // namespace vorlamen::account::sharing
