// The access-list answer on arbitrary bytes: read as an `AccessListJson`, then checked entry by
// entry into the view over a small fixed vault (the scratch account and one trusted granter whose
// signing key signs the corpus). Every run ends normally; the view lists only grantees an entry
// names, people the vault can name, groups the list describes, and an item is stored only when
// its signatures verify. People and groups come in the order of their entries, each from an
// entry of its kind and id that passes the plain checks (a known permission, a wrapped key over
// 32 bytes, a 64-byte signature, a granter the vault trusts) with that entry's level and owner
// flag. An entry that passes them can still be refused for its signature, so a row's entry is
// the next one that passes them and gives what the row shows.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_shared_vault.h"
#include "sync/keys/pushed_items.h"
#include "sync/records/identities.h"
#include "sync/records/item_access.h"
#include "sync/records/shared_vault.h"
#include "sync/sharing/item_sharing.h"
#include "vault/crypto/permissions.h"
#include "vault/crypto/signing_key.h"
#include "vault/store/people_rows.h"
#include "vault/store/server_rows.h"

namespace {

using namespace vorlamen;
using fuzz::require;

// The trusted granter; make_corpus.py signs with the same seed.
constexpr vault::IdBytes granter_id{0x47, 0x47, 0x47, 0x47, 0x47, 0x47, 0x47, 0x47,
                                    0x87, 0x47, 0x47, 0x47, 0x47, 0x47, 0x47, 0x47};

vault::SigningKey granter_key() {
    std::array<std::uint8_t, vault::signing_seed_bytes> seed{};
    seed.fill(0x6b);
    return vault::SigningKey::from_seed(seed);
}

// The lasting rows of the scratch vault: the trusted granter.
void add_granter(vault::VaultStore& store) {
    vault::ContactRow granter;
    granter.id = granter_id;
    granter.email = "granter@fuzz.example";
    granter.identity_epoch = 1;
    granter.signing_public_key = granter_key().public_key();
    require(vault::upsert_contact(store, granter).has_value());
}

bool names_entry(const sync::AccessListJson& list, std::string_view type,
                 const vault::IdBytes& id) {
    return std::ranges::any_of(list.entries, [&](const sync::EntryJson& entry) {
        return entry.grantee_type == type && entry.grantee_id == id;
    });
}

// The first entry from `from` that a view row of `type` and `id`, with `level` and (for people)
// `owner`, can come from: it passes the plain checks and gives that level and flag. Its index,
// or none.
std::optional<std::size_t> source_entry(const sync::AccessListJson& list, std::size_t from,
                                        std::string_view type, const vault::IdBytes& id,
                                        vault::ItemPermission level, std::optional<bool> owner) {
    for (std::size_t i = from; i < list.entries.size(); ++i) {
        const sync::EntryJson& entry = list.entries[i];
        const auto permission = vault::parse_item_permission(entry.permission);
        if (entry.grantee_type == type && entry.grantee_id == id && permission &&
            *permission == level && (!owner || entry.owner == *owner) &&
            entry.wrapped_key.size() > 32 && entry.signature.size() == 64 &&
            (entry.granted_by == granter_id || entry.granted_by == fuzz::scratch_account_id)) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto list = sync::read_access_list_json(text);
    if (!list) {
        return 0;
    }
    const sync::AccessListJson read = *list;
    // Rolled back at the end, so that no input sees another's people or item.
    fuzz::SharedScratchSession session(add_granter);
    vault::VaultStore& store = session.store();

    auto view = sync::check_item_access(session.guard(), std::move(*list));
    if (!view) {
        return 0;
    }
    require(view->people.size() + view->groups.size() <= read.entries.size());
    for (const sync::AccessPerson& person : view->people) {
        require(names_entry(read, "user", person.user_id));
        const bool listed = std::ranges::any_of(
            read.people, [&](const sync::PersonJson& p) { return p.id == person.user_id; });
        require(person.is_self == (person.user_id == fuzz::scratch_account_id));
        require(person.is_self || person.user_id == granter_id || listed);
    }
    for (const sync::AccessGroup& group : view->groups) {
        require(names_entry(read, "group", group.group_id));
        require(std::ranges::any_of(read.groups, [&](const sync::CircleKeyJson& listed) {
            return listed.id == group.group_id && !listed.system && listed.name == group.name;
        }));
    }
    // Rows in entry order: each takes the next entry of its kind and id that passes.
    std::size_t next = 0;
    for (const sync::AccessPerson& person : view->people) {
        const auto at =
            source_entry(read, next, "user", person.user_id, person.level, person.owner_grant);
        require(at.has_value());
        next = *at + 1;
    }
    next = 0;
    for (const sync::AccessGroup& group : view->groups) {
        const auto at =
            source_entry(read, next, "group", group.group_id, group.level, std::nullopt);
        require(at.has_value());
        next = *at + 1;
    }
    if (view->owner_space) {
        require(read.item.owner.type == "space" && *view->owner_space == read.item.owner.id);
    }
    // Whatever was stored verified as the server's copy of the item.
    auto stored = vault::read_server_item(store, vault::ItemId(read.item.id));
    require(stored.has_value());
    if (*stored) {
        auto signers = sync::load_signer_keys(store);
        require(signers.has_value());
        auto checked = sync::check_server_item_version(read.item, *signers, store.account().id);
        require(checked.has_value());
        require((*stored)->version == checked->version);
    }
    return 0;
}
