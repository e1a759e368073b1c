#pragma once

// The e-mail chips of an invitation: cutting typed text into pieces, turning a piece into a
// chip, and what the invite dialog says and offers for them. Used by the invite dialog and by
// the create-space window. Qt-free.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vorlamen::settings::space {

// An address as typed, lower-cased; `valid` when it looks like an e-mail address.
struct InviteChip {
    std::string text;
    bool valid = false;
    friend bool operator==(const InviteChip&, const InviteChip&) = default;
};

// Why the last piece made no chip. Never renumber: the values are the dialog's.
enum class InviteNote : std::uint8_t { OwnEmail = 0, AlreadyMember = 1, None = 2 };

// The addresses that may never become chips, ASCII-lower-cased once so that every piece is
// looked up in constant time.
class KnownEmails {
  public:
    KnownEmails() = default;
    KnownEmails(std::optional<std::string_view> own, std::span<const std::string> members);

    [[nodiscard]] bool is_own(std::string_view lowered) const;
    [[nodiscard]] bool is_member(std::string_view lowered) const;

  private:
    std::optional<std::string> own_;
    std::unordered_set<std::string> members_;
};

// The chips in the order they were added, no two with the same text, and the note of the last
// piece. The texts are also kept in a set, so that adding many pieces stays linear.
class InviteChips {
  public:
    InviteNote note = InviteNote::None;

    [[nodiscard]] const std::vector<InviteChip>& chips() const noexcept { return chips_; }
    [[nodiscard]] bool empty() const noexcept { return chips_.empty(); }
    [[nodiscard]] std::size_t size() const noexcept { return chips_.size(); }
    [[nodiscard]] bool any_invalid() const noexcept;
    // The first invalid chip's text, or null.
    [[nodiscard]] const std::string* first_invalid() const noexcept;

    // Removes the chip at `index` (nothing outside the list); the note becomes `None`.
    void remove(std::size_t index);
    // Removes the last chip, if any; the note becomes `None`.
    void remove_last();
    // No chips, no note.
    void clear();

  private:
    friend void add_invite_chip(InviteChips& chips, std::string_view piece,
                                const KnownEmails& known);
    std::vector<InviteChip> chips_;
    std::unordered_set<std::string> texts_;
};

// `text` cut at every comma, semicolon, space and line feed: the pieces between them, in order,
// empty ones included. Slices of `text`.
[[nodiscard]] std::vector<std::string_view> split_invite_text(std::string_view text);

// One piece: White_Space trimmed at both ends and every leading and trailing "<" or ">"
// removed, both again until nothing changes, then fully lower-cased. Empty: nothing changes.
// Otherwise the note becomes `None`, then `OwnEmail` or `AlreadyMember` (no chip) when the piece is
// the viewer's or a member's address ignoring ASCII case; a text already among the chips adds
// nothing; else a chip is appended, valid when it looks like an e-mail address. Never fails, for
// any bytes.
void add_invite_chip(InviteChips& chips, std::string_view piece, const KnownEmails& known);

// The valid chips' texts, in chip order.
[[nodiscard]] std::vector<std::string> emails_from_chips(const InviteChips& chips);

// The places a family has left: 6 less members and waiting invitations, never below 0.
[[nodiscard]] std::size_t invite_room(std::size_t members, std::size_t invitations) noexcept;
// More chips than room, in a family only.
[[nodiscard]] bool invite_over(bool family, std::size_t chips, std::size_t room) noexcept;

// What the invite dialog reads as it draws.
struct InviteFacts {
    const InviteChips* chips = nullptr;
    std::optional<std::string> message;  // a failed submission's text
    bool family = false;
    std::size_t room = 0;
    bool admin_role = false;  // the invited join as admins
    bool sending = false;
};

enum class HintTone : std::uint8_t { Problem, Quiet };
struct InviteHint {
    std::string text;
    HintTone tone = HintTone::Quiet;
    friend bool operator==(const InviteHint&, const InviteHint&) = default;
};

// The line under the field, translated: the first of the message, an invalid chip, a family
// overflow, the note, the admin role, the family's room; none for a business space inviting
// members with nothing to say.
[[nodiscard]] std::optional<InviteHint> invite_hint(const InviteFacts& facts);

// The confirm button: "Sending…" while sending, else "Invite 1 person" or "Invite N people";
// enabled while sending (it shows its loading state) or with valid chips, none invalid and no
// overflow.
struct InviteConfirm {
    std::string label;
    bool enabled = false;
    friend bool operator==(const InviteConfirm&, const InviteConfirm&) = default;
};
[[nodiscard]] InviteConfirm invite_confirm(const InviteFacts& facts);

}  // namespace vorlamen::settings::space
