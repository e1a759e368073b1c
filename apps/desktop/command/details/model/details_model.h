#pragma once

// The snapshot the details page draws of one item: its rows, notices, security warnings,
// ownership and the flags that decide which actions it offers, built in one pass under the vault
// lock and only read while drawing.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "command/details/fields/field_values.h"
#include "command/details/fields/summary_rows.h"
#include "vault/base/item_id.h"
#include "vault/base/secret.h"
#include "vault/base/transcript.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/permissions.h"
#include "vault/item/item.h"
#include "vault/model/card.h"
#include "vault/security/security_review.h"
#include "vault/store/shared_item.h"
#include "vault/store/vault_store.h"

namespace vorlamen::command::details {

// What a notice's link does.
struct NoticeAction {
    enum class Kind : std::uint8_t {
        EditItem,
        EditField,
        Unarchive,
        RestoreFromTrash,
        NewRecoveryCode,
        Leave,
        Duplicate,
    };
    Kind kind = Kind::EditItem;
    // For EditField only.
    FieldRef field;
    friend bool operator==(const NoticeAction&, const NoticeAction&) = default;
};

// Colours of a notice. Never renumber.
enum class NoticeTone : std::uint8_t { Neutral = 0, Information = 1, Warning = 2, Danger = 3 };

struct NoticeLink {
    std::string label;
    NoticeAction action;
    friend bool operator==(const NoticeLink&, const NoticeLink&) = default;
};

// One strip at the top of the page. Names and e-mails in `text` come from translated
// placeholders only.
struct Notice {
    std::string_view icon;
    std::string text;
    std::optional<NoticeLink> link;
    NoticeTone tone = NoticeTone::Neutral;
    friend bool operator==(const Notice&, const Notice&) = default;
};

// The security warning under one row.
struct FieldWarning {
    FieldRef field;
    std::string text;
    NoticeTone tone = NoticeTone::Warning;
    friend bool operator==(const FieldWarning&, const FieldWarning&) = default;
};

// Whom an item comes from. Never renumber.
enum class OwnerClass : std::uint8_t { Own = 0, OwnerDeleted = 1, Space = 2, Person = 3, Held = 4 };

// A code the user holds for someone else, as the page already shows it, with the access the
// user has to it.
struct HeldFor {
    KeepingPerson person;
    vault::ItemPermission access = vault::ItemPermission::View;
};

// What the vault says about an item besides its fields: enough for its action flags, read without
// listing the vault.
struct ItemFacts {
    std::optional<std::int64_t> trashed;
    bool archived = false;
    bool favorite = false;
    vault::ContentKind kind = vault::ContentKind::Login;
    // 0 the account's own code item, 1 a code held for another person, 2 any other item.
    std::uint8_t account_role = 2;
    // For a code item: 0 an account key, 1 a recovery code; 2 otherwise.
    std::uint8_t keep_hint = 2;
    // The user's permission: 0 view, 1 edit, 2 manage.
    std::uint8_t access = 2;
    // Whether the item may move to a space: 0 yes, 1 only a manager may, 2 not offered.
    std::uint8_t move_rule = 2;
    OwnerClass owner_class = OwnerClass::Own;
    // The sharer's e-mail, or the held person's trimmed name or e-mail; empty otherwise.
    std::string owner_text;
    // The owning space's id, for the space class.
    vault::IdBytes space_id{};
    // People other than the owner who can open it (0 for space items and unsynced ones).
    std::uint32_t share_count = 0;
    bool on_server = false;
    friend bool operator==(const ItemFacts&, const ItemFacts&) = default;
};

// The eight one-byte flags the actions of an item are decided by.
struct ItemActionFlags {
    std::uint8_t trashed = 0;
    std::uint8_t archived = 0;
    std::uint8_t favorite = 0;
    std::uint8_t account_role = 2;
    std::uint8_t keep_hint = 2;
    std::uint8_t access = 2;
    std::uint8_t move_rule = 2;
    std::uint8_t kind = 0;
    friend bool operator==(const ItemActionFlags&, const ItemActionFlags&) = default;
};

[[nodiscard]] ItemActionFlags action_flags_of(const ItemFacts& facts) noexcept;

// The facts of `item` (already read from `store`, which the caller holds under the vault lock).
// The store's error when the classification, the trash time, the server copy or the owner's
// contact cannot be read.
[[nodiscard]] std::expected<ItemFacts, vault::VaultError> facts_of_item(
    vault::VaultStore& store, const vault::Item& item, const std::optional<HeldFor>& held);

// `read_item` and `facts_of_item`; the decrypted item is wiped before this returns.
[[nodiscard]] std::expected<ItemFacts, vault::VaultError> read_item_facts(
    vault::VaultStore& store, const vault::ItemId& id, const std::optional<HeldFor>& held);

// The action flags of items as last read, per item and store state: a repeat reads nothing until
// the store's change count moves or another vault is shown. A failed read is kept too, so its log
// line is written once per item and store state.
class ActionFlagsCache {
  public:
    using Read = std::function<std::expected<ItemFacts, vault::VaultError>(const vault::ItemId&)>;

    // The flags of `id` in the store `vault` names at `change_count`; `read` runs on a miss.
    // None when the read failed (logged "vorlamen: could not read the item: " on that miss).
    [[nodiscard]] std::optional<ItemActionFlags> flags(const void* vault,
                                                       std::uint64_t change_count,
                                                       const vault::ItemId& id, const Read& read);
    // The flags kept for `id` in that store state, without reading: null when none are kept
    // (a kept failed read points at none).
    [[nodiscard]] const std::optional<ItemActionFlags>* find(const void* vault,
                                                             std::uint64_t change_count,
                                                             const vault::ItemId& id) const;
    // Drops every entry, as when the vault locks or is replaced.
    void clear() noexcept;
    [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }

  private:
    struct Kept {
        std::optional<ItemActionFlags> flags;
        std::size_t position = 0;
    };
    const void* vault_ = nullptr;
    std::uint64_t change_count_ = 0;
    std::unordered_map<vault::ItemId, Kept, vault::RandomlyKeyedHash> entries_;
    // The same entries in the order they were first read, with the place the next look-up is
    // expected at: a list asks again in its own order, which then costs no hash look-up.
    std::vector<std::pair<vault::ItemId, std::optional<ItemActionFlags>>> order_;
    std::size_t next_ = 0;
};

struct DetailsModel {
    std::optional<std::int64_t> trashed;
    std::vector<FieldRow> rows;
    std::vector<vault::SecretString> tags;
    std::string account_email;
    std::vector<Notice> notices;
    vault::SecretString title;
    std::string subtitle;
    std::string dates;
    std::optional<std::string> owner_name;
    // The first warning per field, in finding order.
    std::vector<FieldWarning> field_warnings;
    std::size_t default_row = 0;
    std::uint32_t share_count = 0;
    std::uint8_t account_role = 2;
    std::uint8_t keep_hint = 2;
    bool favorite = false;
    bool archived = false;
    bool on_server = false;
    std::uint8_t access = 2;
    std::uint8_t move_rule = 2;
    std::uint8_t kind = 0;
    std::optional<vault::CardBrand> card_brand;

    [[nodiscard]] ItemActionFlags action_flags() const noexcept;
    // The warning under the row of `field`, or null.
    [[nodiscard]] const FieldWarning* warning_for(const FieldRef& field) const noexcept;
    friend bool operator==(const DetailsModel&, const DetailsModel&) = default;
};

// Lists the items a review context is built from when none is shared.
using ListReviewItems = std::function<std::vector<vault::SharedItem>(vault::VaultStore&)>;

struct ModelInputs {
    std::optional<HeldFor> held;
    ShareSummary share;
    // The review context the list's last reload published; null builds one from `list_items`.
    const vault::ReviewContext* review = nullptr;
    // The time the trash countdown and the findings are worked out at (ms since 1970; a time
    // before 1970 counts as 0).
    std::int64_t now_ms = 0;
    // The region phone numbers without "+" are read in ("" for none).
    std::string region;
    ListReviewItems list_items = vault::list_live_items;
};

// Builds the model of item `id` from `store`, which the caller holds under the vault lock. The
// store's error when the item, its classification, trash time, server copy or owner's contact
// cannot be read; nothing partial. Every decrypted value read on the way is wiped.
[[nodiscard]] std::expected<DetailsModel, vault::VaultError> build_details_model(
    vault::VaultStore& store, const vault::ItemId& id, const ModelInputs& inputs);

}  // namespace vorlamen::command::details
