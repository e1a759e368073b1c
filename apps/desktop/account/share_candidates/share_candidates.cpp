/*
 * Finds which recipients match a typed text, ignoring case, and builds the keys that tell
 * recipients apart. Matching works on lowercase code points, while results are byte ranges in the
 * original label, so `next_new_recipient` records where each label character starts in both forms
 * and `find_typed` translates between them. A walk keeps its position, its buffers and a cache of
 * mappings from one call to the next, so it must not be used from two threads at once. Keys and
 * matching share `lower_code_point`, which keeps their idea of case the same.
 */
#include "account/share_candidates/share_candidates.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <iterator>

namespace vorlamen::account::sharing {
namespace {

// The most UTF-16 units the full lowercase mapping of one code point takes (Unicode's longest
// lowercase mapping is two code points).
constexpr std::int32_t max_lower_units = 8;

// Slots of the walk's cache, chosen by code point modulo this size. Code points 512 apart share a
// slot and the later one replaces the earlier: U+00C9 (201) and U+02C9 (713) both use slot 201.
constexpr std::size_t lower_cache_size = 512;

// Appends the full lowercase mapping of `c`, on its own (no context: "Σ" gives "σ").
template <class Append>
void lower_code_point(UChar32 c, Append append) {
    // ASCII is mapped by hand and never reaches ICU.
    if (c < 0x80) {
        append(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        return;
    }
    // Most characters, CJK among them, keep their case: a property look-up instead of a mapping.
    if (!u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_LOWERCASED)) {
        append(c);
        return;
    }
    // Two units hold any code point, as a surrogate pair above U+FFFF. The append macro checks
    // nothing, so `c` must be a valid code point, as `U8_NEXT` gives when it is not negative.
    UChar source[2];
    std::int32_t source_length = 0;
    U16_APPEND_UNSAFE(source, source_length, c);
    UChar lowered[max_lower_units];
    UErrorCode status = U_ZERO_ERROR;
    // "" is ICU's root locale: the same mapping whatever the process's default locale is.
    const std::int32_t length =
        u_strToLower(lowered, max_lower_units, source, source_length, "", &status);
    // A failed mapping leaves the character as it is, so every call appends at least one
    // character; `find_typed` relies on that.
    if (U_FAILURE(status) || length > max_lower_units) {
        append(c);
        return;
    }
    for (std::int32_t i = 0; i < length;) {
        UChar32 d = 0;
        U16_NEXT(lowered, i, length, d);
        append(d);
    }
}

// `U8_APPEND_UNSAFE` does no bounds check; the buffer has room for the longest encoding of a code
// point.
void append_utf8(std::string& out, UChar32 c) {
    char units[U8_MAX_LENGTH];
    std::int32_t length = 0;
    U8_APPEND_UNSAFE(units, length, c);
    out.append(units, static_cast<std::size_t>(length));
}

// The lowercase characters of `text`, or none when it is not valid UTF-8.
std::optional<std::u32string> lower_characters(std::string_view text) {
    std::u32string lowered;
    lowered.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            return std::nullopt;
        }
        lower_code_point(c, [&](UChar32 d) { lowered.push_back(static_cast<char32_t>(d)); });
    }
    return lowered;
}

}  // namespace

std::string share_lower_case(std::string_view text) {
    std::string lowered;
    append_share_lower_case(lowered, text);
    return lowered;
}

void append_share_lower_case(std::string& lowered, std::string_view text) {
    // Only a starting size: lower case can be longer, as "İ" (2 bytes) becomes "i" and a combining
    // dot (3 bytes).
    lowered.reserve(lowered.size() + text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            // `U8_NEXT` has moved `i` past the malformed bytes, at least one, so the loop always
            // advances and exactly those bytes are copied.
            lowered.append(
                text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
            continue;
        }
        lower_code_point(c, [&](UChar32 d) { append_utf8(lowered, d); });
    }
}

std::string recipient_key(const ShareRecipient& recipient) {
    switch (recipient.kind) {
        case RecipientKind::Space:
            return "space";
        case RecipientKind::Group:
            // The prefix keeps a group and a person of the same name apart: a group "Ana" gives
            // "group:ana", a person "Ana" gives "person:ana".
            return "group:" + share_lower_case(recipient.name);
        case RecipientKind::Person:
            return "person:" + share_lower_case(recipient.name);
    }
    // Reached only by a kind outside the enum's values, which is keyed like the space.
    return "space";
}

ShareCandidateWalk::ShareCandidateWalk(const ShareCandidate* space,
                                       std::span<const ShareCandidate> groups,
                                       std::span<const std::string> chosen_keys,
                                       std::string_view typed)
    : space_(space), groups_(groups), chosen_keys_(chosen_keys), lower_cache_(lower_cache_size) {
    auto lowered = lower_characters(typed);
    // Kept separately because invalid text leaves `typed_lower_` empty, which `find_typed` would
    // otherwise take for an empty text that matches every non-empty label.
    typed_valid_ = lowered.has_value();
    if (lowered) {
        typed_lower_ = std::move(*lowered);
    }
}

namespace {

// Where the typed text's lowercase characters `typed` start in a label, as byte offsets, or none.
// `lower` is the label's lowercase characters one after the other, `lower_starts` where each label
// character's start in it (plus its length at the end), `byte_starts` each character's byte offset
// (plus the label's length at the end).
std::optional<std::pair<std::size_t, std::size_t>> find_typed(
    std::u32string_view typed, std::u32string_view lower,
    const std::vector<std::size_t>& lower_starts, const std::vector<std::size_t>& byte_starts) {
    // The last entry of `lower_starts` is the end mark, not a character, so an empty label has one
    // entry and zero characters.
    const std::size_t characters = lower_starts.size() - 1;
    if (typed.empty()) {
        if (characters == 0) {
            return std::nullopt;
        }
        return std::pair<std::size_t, std::size_t>{0, 0};
    }
    // Tries label characters from the left, so the first match wins. A match can't begin inside
    // one character's mapping: a typed combining dot (U+0307) alone does not match "İ", whose
    // mapping starts with "i".
    for (std::size_t c = 0; c < characters; ++c) {
        const std::size_t from = lower_starts[c];
        if (lower[from] != typed[0] || lower.size() - from < typed.size() ||
            lower.compare(from, typed.size(), typed) != 0) {
            continue;
        }
        // The label character holding the last lowercase character used.
        const std::size_t last = from + typed.size() - 1;
        // The first start beyond `last` belongs to the character after the match, so a partly used
        // character is included whole. For the label "İx", `lower_starts` is 0, 2, 3 and
        // `byte_starts` is 0, 2, 3; typing "i" gives `last` 0, `end` 1 and the byte range 0 to 2.
        const auto after = std::upper_bound(lower_starts.begin() + static_cast<std::ptrdiff_t>(c),
                                            lower_starts.end(), last);
        const auto end = static_cast<std::size_t>(after - lower_starts.begin());
        return std::pair<std::size_t, std::size_t>{byte_starts[c], byte_starts[end]};
    }
    return std::nullopt;
}

}  // namespace

std::optional<ShareSuggestion> next_new_recipient(ShareCandidateWalk& walk) {
    if (!walk.typed_valid_) {
        // Moves past the last position, so later calls end as well.
        walk.next_ = walk.groups_.size() + 1;
        return std::nullopt;
    }
    while (walk.next_ <= walk.groups_.size()) {
        // Advanced before any check, so a skipped candidate and a returned one both leave the walk
        // at the next. With two groups, positions 0, 1 and 2 are the space and the groups, and 3
        // ends the walk.
        const std::size_t at = walk.next_++;
        const ShareCandidate* candidate = at == 0 ? walk.space_ : &walk.groups_[at - 1];
        if (candidate == nullptr) {
            continue;
        }
        const std::string& label = candidate->label;
        walk.label_lower_.clear();
        walk.lower_starts_.clear();
        walk.byte_starts_.clear();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(label.data());
        const auto length = static_cast<std::int32_t>(label.size());
        bool valid = true;
        for (std::int32_t i = 0; i < length;) {
            // Both starts are noted before the character is decoded, which keeps the two lists the
            // same length.
            walk.byte_starts_.push_back(static_cast<std::size_t>(i));
            walk.lower_starts_.push_back(walk.label_lower_.size());
            UChar32 c = 0;
            U8_NEXT(bytes, i, length, c);
            if (c < 0) {
                valid = false;
                break;
            }
            // Handling ASCII here also keeps U+0000 away from the cache, where code point 0 marks
            // an empty slot.
            if (c < 0x80) {
                walk.label_lower_.push_back(
                    static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
                continue;
            }
            auto& entry = walk.lower_cache_[static_cast<std::size_t>(c) % lower_cache_size];
            // Another code point in the slot counts as a miss: the entry is refilled from length
            // 0, so nothing of the old mapping is used.
            if (entry.code_point != static_cast<char32_t>(c)) {
                entry.code_point = static_cast<char32_t>(c);
                entry.length = 0;
                lower_code_point(c, [&](UChar32 d) {
                    if (entry.length < std::size(entry.lower)) {
                        entry.lower[entry.length++] = static_cast<char32_t>(d);
                    }
                });
            }
            walk.label_lower_.append(entry.lower, entry.length);
        }
        if (!valid) {
            continue;
        }
        // End marks for both lists, which let a match that reaches the last character find its
        // end. They are added only to valid labels.
        walk.byte_starts_.push_back(label.size());
        walk.lower_starts_.push_back(walk.label_lower_.size());
        const auto found =
            find_typed(walk.typed_lower_, walk.label_lower_, walk.lower_starts_, walk.byte_starts_);
        // Checked after the match, which most candidates fail: the outcome is the same.
        if (found && std::ranges::find(walk.chosen_keys_, recipient_key(candidate->recipient)) ==
                         walk.chosen_keys_.end()) {
            // Points into the caller's own candidates, not at a copy.
            return ShareSuggestion{candidate, found->first, found->second};
        }
    }
    return std::nullopt;
}

std::vector<ShareSuggestion> new_recipients(const ShareCandidate* space,
                                            std::span<const ShareCandidate> groups,
                                            std::span<const std::string> chosen_keys,
                                            std::string_view typed) {
    ShareCandidateWalk walk(space, groups, chosen_keys, typed);
    std::vector<ShareSuggestion> found;
    while (auto next = next_new_recipient(walk)) {
        found.push_back(*next);
    }
    return found;
}

}  // namespace vorlamen::account::sharing
