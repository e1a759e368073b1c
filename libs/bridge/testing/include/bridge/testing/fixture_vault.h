#pragma once

// The vault the bridge's method tests, the vault server and its Python walk read: a few items of
// every kind with fixed ids, hidden ones among them, and server rows for sharing.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"
#include "vault/item/item.h"
#include "vault/store/server_rows.h"
#include "vault/store/vault_store.h"

namespace vorlamen::bridge::testing {

// Visible items.
inline constexpr std::string_view github_login = "00000000-0000-4000-8000-000000000001";
inline constexpr std::string_view google_login = "00000000-0000-4000-8000-000000000002";
inline constexpr std::string_view card = "00000000-0000-4000-8000-000000000003";
inline constexpr std::string_view company = "00000000-0000-4000-8000-000000000004";
inline constexpr std::string_view api_key = "00000000-0000-4000-8000-000000000005";
inline constexpr std::string_view unicode_note = "00000000-0000-4000-8000-000000000006";
inline constexpr std::string_view person = "00000000-0000-4000-8000-000000000007";
inline constexpr std::string_view shared_login = "00000000-0000-4000-8000-000000000008";
inline constexpr std::string_view space_login = "00000000-0000-4000-8000-000000000009";
// Hidden ones.
inline constexpr std::string_view archived_login = "00000000-0000-4000-8000-00000000000a";
inline constexpr std::string_view trashed_login = "00000000-0000-4000-8000-00000000000b";
inline constexpr std::string_view wifi = "00000000-0000-4000-8000-00000000000c";
inline constexpr std::string_view account = "00000000-0000-4000-8000-00000000000d";

// The one-time code secret of the GitHub login (RFC 6238's SHA-1 key, 6 digits, 30 s).
inline constexpr std::string_view github_totp_secret = "12345678901234567890";

// The space the space login belongs to (no stored space names it).
inline constexpr vault::IdBytes fixture_space{0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a,
                                              0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a, 0x5a};

// The items, in the order they are saved; the person's avatar is a small PNG.
[[nodiscard]] std::vector<vault::Item> fixture_items();

// A server row of `id` owned by `owner` with `people` having access at `level`.
void set_server_row(vault::VaultStore& store, const vault::ItemId& id,
                    const vault::ItemOwner& owner, std::uint32_t people,
                    vault::ItemPermission level);

// Saves a new login with a random id, created and updated at 1000: the saving tests' own logins.
vault::Item save_login_item(vault::VaultStore& store, std::string_view title, std::string_view user,
                            std::string_view password,
                            std::initializer_list<std::string_view> urls);

// Saves the items, trashes the trashed one, and gives the shared login (own, 3 people) and the
// space login (the fixture space, 2 people) their server rows. Stops the process on a failure.
void fill_fixture_vault(vault::VaultStore& store);

}  // namespace vorlamen::bridge::testing
