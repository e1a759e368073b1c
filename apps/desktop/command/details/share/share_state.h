#pragma once

// The details page's share and keep sheets and its share list. The sheets live while open; the
// share list and its names outlive the share sheet and die with the page. Qt-free.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "account/share_candidates/share_candidates.h"
#include "account/share_candidates/share_rows.h"
#include "sync/engine/backup_check.h"
#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"

namespace vorlamen::command::details {

// Never renumber the codes below: tests and the fuzz script keep them.
enum class ShareFocus : std::uint8_t { Input = 0, Row = 1 };
enum class MenuSection : std::uint8_t { NextShare = 0, Grantee = 1, Invitation = 2 };
enum class ShareMenuOption : std::uint8_t {
    View = 0,
    Edit = 1,
    Manage = 2,
    Remove = 3,
    Resend = 4,
    CancelInvitation = 5,
};

// The open options menu of one section and row, and its highlighted option's index.
struct RowMenu {
    MenuSection section = MenuSection::NextShare;
    std::size_t row = 0;
    std::size_t highlighted = 0;
    friend bool operator==(const RowMenu&, const RowMenu&) = default;
};

// A suggestion the user picked: it holds while the input's text equals `label`.
struct PickedRecipient {
    std::string label;
    account::sharing::ShareRecipient recipient;
    friend bool operator==(const PickedRecipient&, const PickedRecipient&) = default;
};

// The open share sheet: the share operations' record plus what only the panel keeps.
struct DetailsShareSheet : backup::ShareSheet {
    ShareFocus focus = ShareFocus::Input;
    std::size_t selected_row = 0;
    std::optional<RowMenu> menu;
    std::vector<sync::VerifiedBackupInvitation> invitations;
    std::optional<PickedRecipient> picked;
    std::uint64_t generation = 0;
    std::size_t highlighted_suggestion = 0;
    bool invalid = false;
    vault::ItemPermission level = vault::ItemPermission::View;
    friend bool operator==(const DetailsShareSheet&, const DetailsShareSheet&) = default;
};

// The open keep sheet of an account's own recovery code or account key.
struct DetailsKeepSheet {
    std::optional<std::size_t> target;
    bool row_menu_open = false;
    std::size_t menu_choice = 0;
    // "keeper " or "invited " and the row's e-mail, per row, as the sheet last followed them.
    std::vector<std::string> row_keys;
    std::optional<std::string> error;
    std::uint64_t generation = 0;
    bool busy = false;
    bool sending = false;
    friend bool operator==(const DetailsKeepSheet&, const DetailsKeepSheet&) = default;
};

// One group of the item's space as the panel offers it.
struct ShareGroup {
    std::string name;
    vault::IdBytes id{};
    std::uint32_t people = 0;  // 0 when the cache does not record them
    friend bool operator==(const ShareGroup&, const ShareGroup&) = default;
};

// The loaded access of the item: its grantees, Space first, then groups, then people.
struct ShareAccess {
    std::vector<backup::ShareRow> grantees;
    // The item's space; none for an item in no space, empty when the space is not stored.
    std::optional<std::string> space_name;
    std::vector<ShareGroup> groups;  // every group of the space, in stored order
    std::uint32_t space_people = 0;
    // The space's everyone group was found, so the Space may be suggested; its id.
    bool everyone_offered = false;
    vault::IdBytes everyone_id{};
    // The space's groups that have no access yet, as suggestion candidates (each recipient's
    // reference its id), built with the list so that typing only walks them.
    std::vector<account::sharing::ShareCandidate> open_groups;
    friend bool operator==(const ShareAccess&, const ShareAccess&) = default;
};

// Typed names to grantee ids, keys lower-cased as `recipient_key` writes them. A key that two
// different ids claim is ambiguous and resolves to nothing.
class ShareNames {
  public:
    void clear() noexcept { ids_.clear(); }
    void insert(std::string key, const vault::IdBytes& id);
    void reserve(std::size_t count) { ids_.reserve(count); }
    // A rebuild of the same names: `clear_for_rebuild` empties the names but keeps their storage
    // for the `insert_name` calls that follow (the key `prefix` plus `name` lower-cased, as
    // `recipient_key` writes it), and `end_rebuild` frees what they did not take again.
    void clear_for_rebuild();
    void insert_name(std::string_view prefix, std::string_view name, const vault::IdBytes& id);
    void end_rebuild() noexcept { spare_.nodes.clear(); }
    // The id of `key` (built by `recipient_key`), none when absent or ambiguous.
    [[nodiscard]] std::optional<vault::IdBytes> find(std::string_view key) const;
    [[nodiscard]] bool ambiguous(std::string_view key) const;
    [[nodiscard]] std::size_t size() const noexcept { return ids_.size(); }
    friend bool operator==(const ShareNames&, const ShareNames&) = default;

  private:
    using Ids = std::unordered_map<std::string, std::optional<vault::IdBytes>>;
    // The entries of a rebuild not yet taken again; a copy starts without any, and they take no
    // part in comparisons.
    struct Spare {
        std::vector<Ids::node_type> nodes;
        Spare() = default;
        Spare(const Spare&) {}
        Spare(Spare&&) noexcept = default;
        Spare& operator=(const Spare&) {
            nodes.clear();
            return *this;
        }
        Spare& operator=(Spare&&) noexcept = default;
        ~Spare() = default;
        friend bool operator==(const Spare&, const Spare&) noexcept { return true; }
    };
    Ids ids_;
    Spare spare_;
};

// Whether the share list's load ended, and whether its last load failed.
struct ShareListState {
    bool ended = false;
    bool failed = false;
    friend bool operator==(const ShareListState&, const ShareListState&) = default;
};

}  // namespace vorlamen::command::details
