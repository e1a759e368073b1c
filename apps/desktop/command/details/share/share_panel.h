#pragma once

// The share panel's arithmetic, Qt-free: the share list built from a verified access answer,
// the suggestions for a typed text, the e-mail rule, the texts of a row, the keyboard selection
// and the options menus, and the keep sheet's row keys and count.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "account/share_candidates/share_candidates.h"
#include "command/details/share/share_state.h"
#include "sync/sharing/item_sharing.h"
#include "vault/store/vault_store.h"

namespace vorlamen::command::details {

// The item's space as the stored spaces give it.
struct SpaceGroups {
    std::string name;  // empty when the space is not among the stored spaces
    std::vector<ShareGroup> groups;
    // The space's everyone group was found in the stored circles.
    bool key_ring_loaded = false;
    vault::IdBytes everyone_id{};
    friend bool operator==(const SpaceGroups&, const SpaceGroups&) = default;
};

// The stored space `space` with its groups, read from `store` (the caller holds the vault).
// None for an item in no space, or when the stored spaces cannot be listed.
[[nodiscard]] std::optional<SpaceGroups> read_space_groups(
    vault::VaultStore& store, const std::optional<vault::IdBytes>& space);

// The share list of a verified answer: the Space at `everyone_level`, each group, then each
// person who is neither the account itself nor deleted (limited when `member` is false). `names`
// is rebuilt: the space's groups, "space", then every grantee, each under its own id.
[[nodiscard]] ShareAccess build_share_access(const sync::ItemAccess& answer,
                                             const std::optional<SpaceGroups>& space,
                                             ShareNames& names);

// A recipient's `reference` holds its 16-byte id.
[[nodiscard]] std::string id_reference(const vault::IdBytes& id);
[[nodiscard]] std::optional<vault::IdBytes> reference_id(std::string_view reference);

// What the panel offers under its input. The suggestions point into `candidates` (the Space)
// and into the access's `open_groups`, so they hold while that access is unchanged. Moving keeps
// the pointers valid; copying is refused.
struct ShareSuggestionList {
    std::vector<account::sharing::ShareCandidate> candidates;
    std::vector<account::sharing::ShareSuggestion> items;
    ShareSuggestionList() = default;
    ShareSuggestionList(ShareSuggestionList&&) noexcept = default;
    ShareSuggestionList& operator=(ShareSuggestionList&&) noexcept = default;
    ShareSuggestionList(const ShareSuggestionList&) = delete;
    ShareSuggestionList& operator=(const ShareSuggestionList&) = delete;
    [[nodiscard]] std::size_t size() const noexcept { return items.size(); }
    [[nodiscard]] bool empty() const noexcept { return items.empty(); }
};

// Empty without a sheet, with a pick or an open menu, without access or a space, or for a typed
// text blank after trimming. Else the Space (labelled `everyone_label`) when offered, then the
// space's groups, each left out when it already has access, kept when its label holds the
// trimmed text ignoring case.
[[nodiscard]] ShareSuggestionList current_share_suggestions(const DetailsShareSheet* sheet,
                                                            const ShareAccess* access,
                                                            std::string_view typed,
                                                            std::string_view everyone_label);

// The e-mail rule of a typed address: valid UTF-8 with no white space, something before the
// only "@", and after it a first "." that is neither its first nor its last character.
[[nodiscard]] bool is_share_address(std::string_view text) noexcept;

// The avatar's letter: the first character of `text` trimmed, in upper case by the full
// mapping (so "ß" gives "SS"); empty for a blank text.
[[nodiscard]] std::string avatar_letter(std::string_view text);

// The second line of a row: for the Space its name or "%{space} · N people"; for a group "Group
// in %{space}", "Group" or its people; for a person the e-mail.
[[nodiscard]] std::string recipient_subtitle(account::sharing::RecipientKind kind,
                                             std::uint32_t people, std::string_view space_name,
                                             std::string_view email);
// The second line of a grantee row of `access`.
[[nodiscard]] std::string recipient_subtitle(const backup::ShareRow& row,
                                             const ShareAccess& access);

// A grantee's kind as a recipient kind, and the grant type its operations carry.
[[nodiscard]] account::sharing::RecipientKind recipient_kind(backup::ShareRow::Kind kind) noexcept;

// Up (-1) and down (+1) in the panel: through the suggestions while there are any, else over
// the input (position 0) and the rows, wrapping. Nothing with no rows or a menu open. The row
// now selected, to scroll to, or none.
std::optional<std::size_t> move_share_selection(DetailsShareSheet& sheet, std::size_t grantees,
                                                std::size_t suggestions, int delta);

// The options of a section, in order.
[[nodiscard]] std::span<const ShareMenuOption> share_menu_options(MenuSection section) noexcept;
// The level an option stands for, none for the others.
[[nodiscard]] std::optional<vault::ItemPermission> option_level(ShareMenuOption option) noexcept;
// The highest level a menu offers: edit for a limited person's grantee row, else manage.
[[nodiscard]] vault::ItemPermission menu_highest_level(MenuSection section,
                                                       const backup::ShareRow* grantee) noexcept;
// An option above the menu's highest level is muted: never highlighted, hovered or run.
[[nodiscard]] bool option_allowed(ShareMenuOption option, vault::ItemPermission highest) noexcept;
// The highlight a menu opens with: the option of `current` (when given), else 0.
[[nodiscard]] std::size_t menu_open_highlight(
    MenuSection section, std::optional<vault::ItemPermission> current) noexcept;
// Moves `menu.highlighted` by `delta`, wrapping; a grantee menu steps over muted options, trying
// each at most once.
void step_share_menu(RowMenu& menu, vault::ItemPermission highest, int delta) noexcept;

// The keep sheet's row keys: "keeper " and each keeper's e-mail, then "invited " and each
// invited e-mail.
[[nodiscard]] std::vector<std::string> row_keys(std::span<const std::string> keeper_emails,
                                                std::span<const std::string> invited_emails);
// The keep control's count: the keepers besides the owner plus the pending invitations; 0
// without an entry.
[[nodiscard]] std::uint64_t keep_count(bool has_entry, std::uint32_t access_count,
                                       std::size_t invitations) noexcept;

}  // namespace vorlamen::command::details
