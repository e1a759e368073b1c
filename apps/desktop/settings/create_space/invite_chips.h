#pragma once

// The addresses typed into an invite field, as chips: how typed text is split, which addresses
// are kept and which are refused.

#include <string>
#include <string_view>
#include <vector>

namespace vorlamen::settings::create_space {

struct EmailChip {
    std::string text;  // trimmed, without angle brackets, lower-case
    bool valid = false;
    friend bool operator==(const EmailChip&, const EmailChip&) = default;
};

// The outcome of the last add that had something to add.
enum class ChipStatus { None, OwnAddress };

struct InviteChips {
    std::vector<EmailChip> chips;
    ChipStatus status = ChipStatus::None;
};

// Whether `c` separates addresses: ",", ";", a space or a line feed.
[[nodiscard]] constexpr bool is_address_separator(char c) noexcept {
    return c == ',' || c == ';' || c == ' ' || c == '\n';
}

// The pieces of `text` between separators, each trimmed, empty ones dropped, in order.
[[nodiscard]] std::vector<std::string> split_invite_text(std::string_view text);

// The pieces before the last separator of `text` (as `split_invite_text` gives them) and the
// text after it, which stays typed. No separator: no pieces and the whole text.
struct TypedSplit {
    std::vector<std::string> pieces;
    std::string rest;
};
[[nodiscard]] TypedSplit split_at_last_separator(std::string_view text);

// Adds `text` trimmed, without leading and trailing "<" and ">", lower-cased. Nothing for an
// empty result; the account's own address (ASCII case-insensitive) is refused with
// `OwnAddress`; an address already listed is skipped; anything else is appended, valid when it
// looks like an e-mail address. Every add with something to add first resets the status.
void add_invite_chip(InviteChips& list, std::string_view text, std::string_view own_email);

// The valid chips' texts, in order.
[[nodiscard]] std::vector<std::string> emails_from_chips(const InviteChips& list);

// The first chip that is not valid, or null.
[[nodiscard]] const EmailChip* first_invalid_chip(const InviteChips& list) noexcept;

}  // namespace vorlamen::settings::create_space
