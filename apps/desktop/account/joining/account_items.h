#pragma once

// The account's own code items: the items that keep the account's Secret Key ("V1-…") and its
// recovery code ("R1-…"), made when an account joins this device and brought up to date when its
// codes change. Qt-free; runs wherever the open store is used.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/random_bytes.h"
#include "vault/base/secret.h"
#include "vault/base/vault_error.h"
#include "vault/crypto/code_text.h"
#include "vault/item/item.h"
#include "vault/store/shared_item.h"
#include "vault/store/vault_store.h"

namespace vorlamen::account::joining {

// The 16 bytes of a Secret Key or of a recovery code.
using CodeBytes = std::span<const std::uint8_t, vault::code_payload_bytes>;

// The codes an account's own items keep: its Secret Key, and its recovery code when known.
struct AccountCodes {
    CodeBytes secret_key;
    std::optional<CodeBytes> recovery_code;
};

// The live items of `store` that are the account's own: those with no server copy yet, and those
// whose server copy is owned by the account itself (never by a space or another person). The
// server copies are read once for the whole list. The store's error (Locked, Corrupted,
// Database); nothing partial.
[[nodiscard]] std::expected<std::vector<vault::SharedItem>, vault::VaultError> list_account_items(
    vault::VaultStore& store);

// A new account item: a random UUID version 4 id from `random`, `title`, `notes`, the content
// {email, code}, created and updated at `now_ms`, nothing else set. Random, with no item, when the
// generator fails.
[[nodiscard]] std::expected<vault::Item, vault::VaultError> make_account_code_item(
    std::string_view email, std::string_view title, std::string_view notes,
    const vault::SecretString& code, std::int64_t now_ms,
    platform::RandomSource& random = platform::system_random());

// The account's own items for `codes`, titled and described in `locale` ("en" or "pt-BR"): the
// Secret Key item ("V1") first, then the recovery code item ("R1") when a recovery code is given.
// Random, with no items, when the generator fails.
[[nodiscard]] std::expected<std::vector<vault::Item>, vault::VaultError> make_account_code_items(
    std::string_view email, const AccountCodes& codes, std::string_view locale,
    const platform::Clock& clock = platform::system_clock(),
    platform::RandomSource& random = platform::system_random());

// What to save for `new_items` (as `make_account_code_items` gives them) among `live`: for each
// new item, the first live item in order whose code for `email` (`vault::account_code_for`) reads
// as the same kind of code (a Secret Key for the first, a recovery code for the second) gets the
// new item's content and updated time and keeps everything else; without one the new item is
// saved as built. Codes read while matching are wiped.
[[nodiscard]] std::vector<vault::Item> find_account_code_item(
    const std::vector<vault::SharedItem>& live, std::string_view email,
    std::vector<vault::Item> new_items);

// Brings the account's own items of `store` up to date with `codes`: lists them (a failed listing
// counts as none), makes the new items, matches them and saves the result in one transaction,
// queued for the next sync. The generator's or the store's error; then nothing is saved.
[[nodiscard]] std::expected<void, vault::VaultError> save_account_code_items(
    vault::VaultStore& store, std::string_view email, const AccountCodes& codes,
    std::string_view locale, const platform::Clock& clock = platform::system_clock(),
    platform::RandomSource& random = platform::system_random());

}  // namespace vorlamen::account::joining
