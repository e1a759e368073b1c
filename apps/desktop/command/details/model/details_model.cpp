/*
 * Turns a stored item into what the details page shows. facts_of_item() works out ownership,
 * access and the code and move rules from the item, its server row and the contacts;
 * build_details_model() takes those facts and adds notices, field warnings, rows, title and dates.
 * The same facts, packed by action_flags_of(), decide which actions an item offers, and
 * ActionFlagsCache keeps them per item as long as the vault and its change count stay the same. A
 * failed read of the item or its facts is returned as the error, so no half-filled model gets out.
 */
#include "command/details/model/details_model.h"

#include <algorithm>
#include <utility>

#include "account/keepers/account_code_items.h"
#include "account/texts/settings_texts.h"
#include "base/i18n/translate.h"
#include "command/list_math/list_values.h"
#include "platform/log.h"
#include "sync/keys/key_ring.h"
#include "vault/base/unicode.h"
#include "vault/model/display_text.h"
#include "vault/security/security_state.h"
#include "vault/store/items.h"
#include "vault/store/people_rows.h"
#include "vault/store/server_rows.h"

namespace vorlamen::command::details {
namespace {

using vault::SecretString;
using Kind = NoticeAction::Kind;

constexpr std::string_view icon_trash = "icons/trash.svg";
constexpr std::string_view icon_archive = "icons/archive.svg";
constexpr std::string_view icon_lock = "icons/lock.svg";
constexpr std::string_view icon_alert = "icons/triangle-alert.svg";
constexpr std::string_view icon_users = "icons/users.svg";
constexpr std::string_view icon_share = "icons/share-2.svg";

// Levels above 2 count as 2, so a permission of 3 gives 2. The code below treats 0 as viewing, 1
// as editing and 2 as full access.
std::uint8_t access_byte(vault::ItemPermission permission) noexcept {
    return static_cast<std::uint8_t>(std::min<int>(static_cast<int>(permission), 2));
}

// A name made of white space counts as missing, so a person named "  " is shown by e-mail address.
std::string held_display_text(const KeepingPerson& person) {
    if (person.name) {
        const std::string_view name = vault::trim(*person.name);
        if (!name.empty()) {
            return std::string(name);
        }
    }
    return person.email;
}

// The first word of `text`, cut at Unicode White_Space.
std::string first_word(std::string_view text) {
    // `at` moves by the length of each code point, so the cut never falls inside a multi-byte
    // character. "Ana Maria" stops at offset 3 and gives "Ana"; text without white space comes
    // back whole, and blank text comes back empty.
    const std::string_view trimmed = vault::trim(text);
    for (std::size_t at = 0; at < trimmed.size();) {
        const vault::CodePoint cp = vault::code_point_at(trimmed, at);
        if (vault::is_white_space(cp.value)) {
            return std::string(trimmed.substr(0, at));
        }
        at += cp.length;
    }
    return std::string(trimmed);
}

// A failed read and an unknown id both give an empty name: a missing space name does not keep the
// page from being built.
std::string space_name(vault::VaultStore& store, const vault::IdBytes& id) {
    auto spaces = sync::stored_spaces(store);
    if (!spaces) {
        return {};
    }
    for (const sync::SpaceEntry& space : spaces->spaces) {
        if (space.id == id) {
            return space.name;
        }
    }
    return {};
}

// Day counts 0 and 1 have sentences of their own; from 2 on the number is put into the text.
// Restoring is offered only with access 2.
Notice trash_notice(std::int64_t trashed, std::int64_t now, std::uint8_t access) {
    const std::int64_t days = trash_days(trashed, now);
    std::string when;
    if (days == 0) {
        when = i18n::translate("trash.goneToday");
    } else if (days == 1) {
        when = i18n::translate("trash.goneTomorrow");
    } else {
        const std::string count = std::to_string(days);
        when = i18n::translate("trash.goneInDays", {{"days", count}});
    }
    const std::string date = local_date(trashed);
    Notice notice{icon_trash, i18n::translate("trash.since", {{"date", date}, {"when", when}}),
                  std::nullopt, NoticeTone::Neutral};
    if (access == 2) {
        notice.link = NoticeLink{i18n::translate("trash.restore"), {Kind::RestoreFromTrash, {}}};
    }
    return notice;
}

// One security finding as shown: the notice at the top and, when the finding belongs to a
// particular field, the mark on that field's row.
struct FindingText {
    Notice notice;
    std::optional<FieldWarning> warning;
};

// The three password findings return from their own case and mark the password field. The two
// expiry findings leave the switch and share the code after it, so a new kind of finding needs a
// case that returns.
FindingText finding_text(const vault::Finding& finding, vault::ContentKind kind) {
    const FieldRef password{DetailField::Password, 0};
    const NoticeLink change{i18n::translate("details.changePassword"), {Kind::EditField, password}};
    FindingText out;
    out.notice.icon = icon_alert;
    switch (finding.kind) {
        case vault::FindingKind::Breached: {
            const std::string count = std::to_string(finding.count);
            out.notice.text = i18n::translate("details.breached", {{"count", count}});
            out.notice.tone = NoticeTone::Danger;
            out.notice.link = change;
            out.warning = FieldWarning{password, i18n::translate("security.kinds.breached"),
                                       NoticeTone::Danger};
            return out;
        }
        case vault::FindingKind::Reused: {
            // Exactly one other use has a sentence without a number; any other count is written
            // into the text.
            if (finding.others == 1) {
                out.notice.text = i18n::translate("details.reusedOnce");
            } else {
                const std::string count = std::to_string(finding.others);
                out.notice.text = i18n::translate("details.reused", {{"count", count}});
            }
            out.notice.tone = NoticeTone::Warning;
            out.notice.link = change;
            out.warning = FieldWarning{password, i18n::translate("security.kinds.reused"),
                                       NoticeTone::Warning};
            return out;
        }
        case vault::FindingKind::Weak:
            out.notice.text = i18n::translate("details.weak");
            out.notice.tone = NoticeTone::Warning;
            out.notice.link = change;
            out.warning =
                FieldWarning{password, i18n::translate("security.kinds.weak"), NoticeTone::Warning};
            return out;
        case vault::FindingKind::Expired:
        case vault::FindingKind::ExpiringSoon:
            break;
    }
    // Only the two expiry kinds get this far, so anything but Expired is ExpiringSoon. A finding
    // without a date leaves the date in the sentence empty.
    const bool expired = finding.kind == vault::FindingKind::Expired;
    const std::string date = finding.date ? short_date(*finding.date) : std::string();
    out.notice.text = expired ? i18n::translate("details.expired", {{"date", date}})
                              : i18n::translate("details.expiringSoon", {{"date", date}});
    out.notice.tone = expired ? NoticeTone::Danger : NoticeTone::Warning;
    // Cards and API keys have an expiry field to open and mark. For other kinds the link opens the
    // whole item for editing and no row gets a warning.
    std::optional<FieldRef> field;
    if (kind == vault::ContentKind::CreditCard) {
        field = FieldRef{DetailField::CardExpiry, 0};
    } else if (kind == vault::ContentKind::ApiKey) {
        field = FieldRef{DetailField::ExpiresOn, 0};
    }
    out.notice.link =
        NoticeLink{i18n::translate("details.update"), field ? NoticeAction{Kind::EditField, *field}
                                                            : NoticeAction{Kind::EditItem, {}}};
    if (field) {
        out.warning = FieldWarning{*field,
                                   expired ? i18n::translate("security.kinds.expired")
                                           : i18n::translate("security.kinds.expiring_soon"),
                                   out.notice.tone};
    }
    return out;
}

// Chooses the field whose row becomes the model's default row. A login or Wi-Fi network without a
// password falls back to its user name or network name, so the default is not an empty password.
DetailField default_field(const vault::Item& item) {
    const vault::ItemContent& content = item.content;
    switch (content.kind()) {
        case vault::ContentKind::Login:
            return content.login()->password.empty() ? DetailField::Username
                                                     : DetailField::Password;
        case vault::ContentKind::SecureNote:
            return DetailField::Note;
        case vault::ContentKind::CreditCard:
            return DetailField::CardNumber;
        case vault::ContentKind::Identity:
            return DetailField::Email;
        case vault::ContentKind::ApiKey:
            return DetailField::ApiSecret;
        case vault::ContentKind::Account:
            return DetailField::Code;
        case vault::ContentKind::Wifi:
            return content.wifi()->password.empty() ? DetailField::Ssid : DetailField::Password;
    }
    return DetailField::Username;
}

// Sets only field, label and text; the caller sets whatever else the row needs, as the notes row
// does with its multiline flags.
FieldRow plain_row(DetailField field, std::string label, std::string text) {
    FieldRow row;
    row.field = field;
    row.label = SecretString(label);
    row.text = SecretString(text);
    return row;
}

}  // namespace

// Packs the facts into small integers. DetailsModel::action_flags() fills the same struct from the
// model, so a flag added here must be added there too, or the page and the other users of the
// flags would disagree about an item.
ItemActionFlags action_flags_of(const ItemFacts& facts) noexcept {
    return {
        .trashed = facts.trashed ? std::uint8_t{1} : std::uint8_t{0},
        .archived = facts.archived ? std::uint8_t{1} : std::uint8_t{0},
        .favorite = facts.favorite ? std::uint8_t{1} : std::uint8_t{0},
        .account_role = facts.account_role,
        .keep_hint = facts.keep_hint,
        .access = facts.access,
        .move_rule = facts.move_rule,
        .kind = static_cast<std::uint8_t>(facts.kind),
    };
}

// Collects what ownership and access depend on. `held` is set when the item is reached through a
// person it is kept for, and then it outranks both the classification and the server row.
std::expected<ItemFacts, vault::VaultError> facts_of_item(vault::VaultStore& store,
                                                          const vault::Item& item,
                                                          const std::optional<HeldFor>& held) {
    ItemFacts facts;
    facts.kind = item.content.kind();
    facts.archived = item.archived_at.has_value();
    facts.favorite = item.favorite;

    // Role 0 is a code of this account, role 1 one that belongs to somebody else. An account item
    // that cannot be classified keeps the defaults. Role 2 is never assigned here; the move rule
    // and the dates below treat it as an ordinary item.
    if (facts.kind == vault::ContentKind::Account) {
        auto classified = account::keepers::classify_account_item(store, item);
        if (!classified) {
            return std::unexpected(std::move(classified.error()));
        }
        if (*classified) {
            facts.keep_hint = static_cast<std::uint8_t>((*classified)->kind);
            facts.account_role = (*classified)->own ? 0 : 1;
        }
    }
    // This comes after the classification so that a held item has role 1 whatever the
    // classification said.
    if (held) {
        facts.account_role = 1;
    }

    auto trashed = vault::item_trashed_at(store, item.id);
    if (!trashed) {
        return std::unexpected(std::move(trashed.error()));
    }
    facts.trashed = *trashed;

    auto server = vault::read_server_item(store, item.id);
    if (!server) {
        return std::unexpected(std::move(server.error()));
    }
    facts.on_server = server->has_value();
    // The order of these branches matters. Held comes first, so the person's access level wins
    // over the server's. The test for a missing row must come before the branches that read the
    // row. A deleted owner is tested before the kind of owner, so access is 0 whatever level the
    // row still names.
    if (held) {
        facts.owner_class = OwnerClass::Held;
        facts.owner_text = held_display_text(held->person);
        facts.access = access_byte(held->access);
    } else if (!*server) {
        facts.owner_class = OwnerClass::Own;
        // An item without a server row exists only in this vault, so it is the user's own with
        // full access.
        facts.access = 2;
    } else if ((*server)->owner_deleted) {
        facts.owner_class = OwnerClass::OwnerDeleted;
        facts.access = 0;
    } else if ((*server)->owner.kind == vault::ItemOwner::Kind::Space) {
        facts.owner_class = OwnerClass::Space;
        facts.space_id = (*server)->owner.id;
        facts.access = access_byte((*server)->level);
    } else if ((*server)->owner.id == store.account().id) {
        facts.owner_class = OwnerClass::Own;
        facts.access = access_byte((*server)->level);
    } else {
        facts.owner_class = OwnerClass::Person;
        // An owner missing from the contacts is no error and leaves the owner's text empty; only a
        // failed read ends the function.
        auto contact = vault::read_contact(store, (*server)->owner.id);
        if (!contact) {
            return std::unexpected(std::move(contact.error()));
        }
        facts.owner_text = *contact ? (*contact)->email : std::string();
        facts.access = access_byte((*server)->level);
    }
    // One is taken off the access count. Raising it to at least 1 first keeps the unsigned
    // subtraction from wrapping: 0 and 1 both give 0, and 3 gives 2. Items owned by a space keep
    // the default count.
    if (*server && (*server)->owner.kind == vault::ItemOwner::Kind::User) {
        facts.share_count = std::max<std::uint32_t>((*server)->access_count, 1) - 1;
    }

    // Worked out only for ordinary items outside the archive. Rule 0 is for own items and for
    // space items with full access, 2 for full access to another person's item, and 1 for any
    // lower access. So another person's item gives 2 at access 2 but 1 at access 1. A deleted
    // owner leaves the default.
    if (!facts.archived && facts.account_role == 2) {
        switch (facts.owner_class) {
            case OwnerClass::Own:
                facts.move_rule = 0;
                break;
            case OwnerClass::Space:
                facts.move_rule = facts.access == 2 ? 0 : 1;
                break;
            case OwnerClass::Person:
            case OwnerClass::Held:
                facts.move_rule = facts.access == 2 ? 2 : 1;
                break;
            case OwnerClass::OwnerDeleted:
                break;
        }
    }
    return facts;
}

// For callers that have only the id. build_details_model() calls facts_of_item() directly, since
// it has already read the item and would otherwise read it twice.
std::expected<ItemFacts, vault::VaultError> read_item_facts(vault::VaultStore& store,
                                                            const vault::ItemId& id,
                                                            const std::optional<HeldFor>& held) {
    auto item = vault::read_item(store, id);
    if (!item) {
        return std::unexpected(std::move(item.error()));
    }
    return facts_of_item(store, *item, held);
}

// Returns the flags of `id`, calling `read` only the first time. order_ remembers the order in
// which items were first asked for and next_ the place expected next, so a caller that walks the
// same list again is mostly served without a map lookup.
std::optional<ItemActionFlags> ActionFlagsCache::flags(const void* vault,
                                                       std::uint64_t change_count,
                                                       const vault::ItemId& id, const Read& read) {
    // `vault` serves only as an identity and is never dereferenced. Another vault or change count
    // drops every entry, because any item may have changed.
    if (vault != vault_ || change_count != change_count_) {
        entries_.clear();
        order_.clear();
        next_ = 0;
        vault_ = vault;
        change_count_ = change_count;
    }
    if (next_ < order_.size() && order_[next_].first == id) {
        return order_[next_++].second;
    }
    // An item out of turn is found in the map and sets the expected place anew. After a pass over
    // A, B, C, next_ is 3; asking for A finds position 0 and sets next_ to 1, so B and C then
    // match directly.
    if (const auto found = entries_.find(id); found != entries_.end()) {
        next_ = found->second.position + 1;
        return found->second.flags;
    }
    // A failed read is kept too, as an empty optional. It is logged once and not tried again until
    // the cache is emptied, so a broken item does not fill the log at each redraw.
    std::optional<ItemActionFlags> flags;
    if (auto facts = read(id)) {
        flags = action_flags_of(*facts);
    } else {
        platform::log_failure("could not read the item", facts.error().message());
    }
    // The position is the size of order_ before the append, which is the index the new element
    // gets. Swapping these two statements would make it one too high.
    entries_.emplace(id, Kept{.flags = flags, .position = order_.size()});
    order_.emplace_back(id, flags);
    next_ = order_.size();
    return flags;
}

// Looks without reading or emptying anything. A null pointer means the item has not been asked for
// in this state of the vault; a pointer to an empty optional means that its read failed. The
// pointer leads into the cache, so it must not be kept across clear() or a call of flags().
const std::optional<ItemActionFlags>* ActionFlagsCache::find(const void* vault,
                                                             std::uint64_t change_count,
                                                             const vault::ItemId& id) const {
    if (vault != vault_ || change_count != change_count_) {
        return nullptr;
    }
    const auto found = entries_.find(id);
    return found != entries_.end() ? &found->second.flags : nullptr;
}

void ActionFlagsCache::clear() noexcept {
    entries_.clear();
    order_.clear();
    next_ = 0;
    vault_ = nullptr;
    change_count_ = 0;
}

// Must give the same values as action_flags_of() does for the facts this model was built from.
ItemActionFlags DetailsModel::action_flags() const noexcept {
    return {
        .trashed = trashed ? std::uint8_t{1} : std::uint8_t{0},
        .archived = archived ? std::uint8_t{1} : std::uint8_t{0},
        .favorite = favorite ? std::uint8_t{1} : std::uint8_t{0},
        .account_role = account_role,
        .keep_hint = keep_hint,
        .access = access,
        .move_rule = move_rule,
        .kind = kind,
    };
}

// Gives the first warning on the field, or null. The pointer leads into field_warnings and is no
// longer valid once that vector grows.
const FieldWarning* DetailsModel::warning_for(const FieldRef& field) const noexcept {
    for (const FieldWarning& warning : field_warnings) {
        if (warning.field == field) {
            return &warning;
        }
    }
    return nullptr;
}

// Notices are added in the order in which they are shown: trash or archive, ownership, then
// security findings. The item is read once, and the facts, findings and rows all come from that
// one copy.
std::expected<DetailsModel, vault::VaultError> build_details_model(vault::VaultStore& store,
                                                                   const vault::ItemId& id,
                                                                   const ModelInputs& inputs) {
    auto read = vault::read_item(store, id);
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    const vault::Item& item = *read;
    auto found = facts_of_item(store, item, inputs.held);
    if (!found) {
        return std::unexpected(std::move(found.error()));
    }
    const ItemFacts& facts = *found;
    // A clock before 1970 counts as 0, so the day and expiry calculations never get a negative
    // time.
    const std::int64_t now = std::max<std::int64_t>(inputs.now_ms, 0);

    DetailsModel model;
    model.trashed = facts.trashed;
    model.account_email = store.account().email;
    model.share_count = facts.share_count;
    model.account_role = facts.account_role;
    model.keep_hint = facts.keep_hint;
    model.favorite = facts.favorite;
    model.archived = facts.archived;
    model.on_server = facts.on_server;
    model.access = facts.access;
    model.move_rule = facts.move_rule;
    model.kind = static_cast<std::uint8_t>(facts.kind);

    // Trash, else archive.
    if (facts.trashed) {
        model.notices.push_back(trash_notice(*facts.trashed, now, facts.access));
    } else if (item.archived_at) {
        const std::string date = local_date(*item.archived_at);
        model.notices.push_back(
            {icon_archive, i18n::translate("details.archivedNotice", {{"date", date}}),
             NoticeLink{i18n::translate("details.restore"), {Kind::Unarchive, {}}},
             NoticeTone::Neutral});
    }

    // Ownership.
    const bool held_code = facts.account_role == 1;
    // Filled in the ownership switch and used again for the notes row further down. That row needs
    // inputs.held, which always gives the class Held and role 1, so the name has been set by then.
    std::string held_first_name;
    switch (facts.owner_class) {
        case OwnerClass::Own:
            if (facts.account_role == 0) {
                Notice notice{icon_lock, i18n::translate("backup.ownNotice"), std::nullopt,
                              NoticeTone::Information};
                // A new code can be made from here only for keep_hint 1 and only while the item is
                // not in the trash.
                if (!facts.trashed && facts.keep_hint == 1) {
                    notice.link =
                        NoticeLink{i18n::translate("backup.newCode"), {Kind::NewRecoveryCode, {}}};
                }
                model.notices.push_back(std::move(notice));
            }
            break;
        case OwnerClass::OwnerDeleted:
            model.notices.push_back(
                {icon_alert, i18n::translate("sharing.ownerDeletedBanner"),
                 NoticeLink{i18n::translate("details.duplicate"), {Kind::Duplicate, {}}},
                 NoticeTone::Warning});
            break;
        case OwnerClass::Space: {
            const std::string name = space_name(store, facts.space_id);
            model.notices.push_back({icon_users,
                                     i18n::translate("spaces.spaceItem", {{"name", name}}),
                                     std::nullopt, NoticeTone::Information});
            break;
        }
        case OwnerClass::Person:
        case OwnerClass::Held: {
            const NoticeLink leave{i18n::translate("details.leave"), {Kind::Leave, {}}};
            if (!held_code) {
                const std::string& owner = facts.owner_text;
                std::string text;
                if (facts.access == 2) {
                    text = i18n::translate("details.sharedNotice", {{"owner", owner}});
                } else if (facts.access == 1) {
                    text = i18n::translate("details.sharedCanEdit", {{"owner", owner}});
                } else {
                    text = i18n::translate("details.sharedCanView", {{"owner", owner}});
                }
                model.notices.push_back(
                    {icon_share, std::move(text), leave, NoticeTone::Information});
                model.owner_name = owner;
            } else {
                // The person named in the share inputs is preferred. Otherwise the first word of
                // owner_text is used, so "Ana Maria" becomes "Ana", while an e-mail address
                // without spaces stays whole.
                const auto& kept = inputs.share.kept_for;
                held_first_name =
                    kept
                        ? std::string(settings::first_name(
                              kept->email, kept->name ? std::optional<std::string_view>(*kept->name)
                                                      : std::nullopt))
                        : first_word(facts.owner_text);
                const std::string text =
                    facts.keep_hint == 0
                        ? i18n::translate("backup.keptKeyNotice", {{"name", held_first_name}})
                        : i18n::translate("backup.keptNotice", {{"name", held_first_name}});
                model.notices.push_back({icon_share, text, leave, NoticeTone::Information});
                model.owner_name = held_first_name;
            }
            break;
        }
    }

    // Security findings.
    if (!facts.trashed && facts.access != 0 && !facts.archived) {
        // Reached only for items that are active and can be edited, since the links of the
        // findings lead to an edit. For the others the security state is not even loaded.
        const vault::SecurityState state = vault::SecurityState::load(store);
        std::optional<vault::ReviewContext> built;
        // A caller that already has a review context passes it in and saves listing all items.
        // `built` is declared outside the branch because `context` points into it until the loop
        // ends.
        const vault::ReviewContext* context = inputs.review;
        if (context == nullptr) {
            // The listed items wipe themselves as the vector goes, right after the build.
            built = vault::ReviewContext::build(state.salt.view(), inputs.list_items(store));
            context = &*built;
        }
        for (const vault::Finding& finding : vault::findings_for_item(state, item, *context, now)) {
            if (vault::is_dismissed(state.dismissed, item, finding.kind, finding.basis)) {
                continue;
            }
            FindingText text = finding_text(finding, facts.kind);
            model.notices.push_back(std::move(text.notice));
            // Each finding keeps its notice, but a field gets only one mark. For a password both
            // breached and reused, two notices appear and the row shows the warning of whichever
            // finding came first.
            if (text.warning && model.warning_for(text.warning->field) == nullptr) {
                model.field_warnings.push_back(std::move(*text.warning));
            }
        }
    }

    // Rows.
    model.rows = item_summary_rows(item, inputs.region);
    const bool held_person = inputs.held.has_value();
    if (!held_person && facts.account_role == 0 && inputs.share.keepers_text) {
        FieldRow kept = plain_row(DetailField::KeptBy, field_label(DetailField::KeptBy),
                                  *inputs.share.keepers_text);
        // The row of keepers goes directly before the notes. Without a notes row the search gives
        // end(), and the insertion appends it.
        const auto notes =
            std::find_if(model.rows.begin(), model.rows.end(),
                         [](const FieldRow& r) { return r.field == DetailField::Notes; });
        model.rows.insert(notes, std::move(kept));
    }
    // The stored notes of a held code are replaced by a translated text that names the person. The
    // old row is erased first so that there are never two notes rows; the new one goes last.
    if (held_code && held_person) {
        std::erase_if(model.rows, [](const FieldRow& r) { return r.field == DetailField::Notes; });
        FieldRow notes =
            plain_row(DetailField::Notes, i18n::translate("fields.notes"),
                      facts.keep_hint == 0
                          ? i18n::translate("backup.keptKeyNotes", {{"name", held_first_name}})
                          : i18n::translate("backup.keptNotes", {{"name", held_first_name}}));
        notes.multiline = true;
        notes.is_notes = true;
        model.rows.push_back(std::move(notes));
    }
    // The first row with the wanted field wins. When the summary has no such row, default_row
    // keeps its initial value.
    const DetailField target = default_field(item);
    for (std::size_t i = 0; i < model.rows.size(); ++i) {
        if (model.rows[i].field == target) {
            model.default_row = i;
            break;
        }
    }

    if (const vault::CreditCard* card = item.content.credit_card()) {
        model.card_brand = vault::detect_card_brand(card->number.view());
    }
    // The title falls back in steps: the trimmed title, then the item's subtitle, then the name of
    // its kind. A title of spaces alone therefore does not leave the heading blank.
    const std::string_view trimmed_title = vault::trim(item.title.view());
    if (!trimmed_title.empty()) {
        model.title = SecretString(trimmed_title);
    } else {
        model.title = vault::item_subtitle(item.content, item.notes.view());
        if (model.title.empty()) {
            model.title = SecretString(i18n::kind_label(facts.kind));
        }
    }
    model.subtitle = held_person
                         ? i18n::translate("backup.accountOf",
                                           {{"name", held_display_text(inputs.held->person)}})
                         : i18n::kind_label(facts.kind);
    const std::string updated = local_date(item.updated_at);
    // Ordinary items show both dates. For account codes the date of the last update is given as
    // the day the code was generated.
    if (facts.account_role == 2) {
        const std::string created = local_date(item.created_at);
        model.dates =
            i18n::translate("details.dates", {{"updated", updated}, {"created", created}});
    } else {
        model.dates = i18n::translate("backup.generatedOn", {{"date", updated}});
    }
    // The tags are copied because the item they come from ends with this function, while the model
    // lives on.
    model.tags.reserve(item.tags.size());
    for (const SecretString& tag : item.tags) {
        model.tags.emplace_back(tag.view());
    }
    return model;
}

}  // namespace vorlamen::command::details
