#pragma once

// The 10,000-item vault of the security review benchmarks (7,000 logins, a fifth of them sharing
// their password with one other, 1,500 cards, 500 API keys, 1,000 notes, and a "security" record
// with 200 breach counts and 100 dismissals), filled once per machine (shared_fixture.h), and
// the vault core's review pass over it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_vault.h"
#include "shared_fixture.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/safety_code.h"
#include "vault/security/security_review.h"
#include "vault/security/security_state.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/unlock.h"
#include "vault/store/vault_store.h"

namespace vorlamen::bench::security_review {

using namespace vorlamen::vault;

constexpr std::size_t login_count = 7000;
constexpr std::size_t card_count = 1500;
constexpr std::size_t api_key_count = 500;
constexpr std::size_t note_count = 1000;
constexpr std::size_t item_count = login_count + card_count + api_key_count + note_count;
constexpr std::string_view salt = "AAAAAAAAAAAAAAAAAAAAAA==";
constexpr std::string_view fingerprint_label = "vorlamen/password-fingerprint/v1";
// 2026-02-10 12:00 UTC.
constexpr std::int64_t review_now = 1770724800000;

inline Item base_item(std::size_t i) {
    Item item;
    item.id = new_item_id();
    item.title = SecretString("item " + std::to_string(i));
    item.created_at = 1700000000000;
    item.updated_at = 1700000000000;
    return item;
}

struct Vault {
    std::filesystem::path path;
    SecretBytes unlock_key{std::vector<std::uint8_t>(key_bytes, 3)};
    std::optional<VaultStore> store;

    // The items are filled once for every run (shared_fixture.h).
    // The copy is made in `folder` under the working directory, one per program.
    explicit Vault(std::string_view folder)
        : path(std::filesystem::current_path() / folder / "review.sqlite") {
        const std::filesystem::path fixture = vorlamen::bench::shared_fixture(
            "security-review", item_count, 1, [&](const std::filesystem::path& filling) {
                VaultStore filled = vorlamen::bench::fresh_vault(filling, key());
                fill(filled);
            });
        store.emplace(vorlamen::bench::copied_vault(fixture, path, key()));
    }
    KeyView key() const { return KeyView(unlock_key.data(), key_bytes); }

    static void fill(VaultStore& store) {
        std::vector<Item> items;
        items.reserve(item_count);
        std::size_t i = 0;
        for (std::size_t n = 0; n < login_count; ++n, ++i) {
            Item item = base_item(i);
            Login login;
            login.username = SecretString("user" + std::to_string(n) + "@example.com");
            // Logins 0..1399 come in pairs sharing one password; the rest have their own.
            const std::size_t owner = n < login_count / 5 ? n / 2 : n;
            login.password = SecretString("Pass-" + std::to_string(owner) + "-kq8!Vz3#mW");
            login.urls.emplace_back("https://site" + std::to_string(n) + ".example.com/login");
            item.content = std::move(login);
            items.push_back(std::move(item));
        }
        for (std::size_t n = 0; n < card_count; ++n, ++i) {
            Item item = base_item(i);
            CreditCard card;
            card.number = SecretString("4111111111111111");
            card.expiry = CardExpiry{static_cast<std::uint8_t>(1 + n % 12),
                                     static_cast<std::uint16_t>(2024 + n % 6)};
            item.content = std::move(card);
            items.push_back(std::move(item));
        }
        for (std::size_t n = 0; n < api_key_count; ++n, ++i) {
            Item item = base_item(i);
            ApiKey key;
            key.secret = SecretString("sk-" + std::to_string(n));
            key.expires_at = review_now + (static_cast<std::int64_t>(n % 90) - 45) * 86400000;
            item.content = std::move(key);
            items.push_back(std::move(item));
        }
        for (std::size_t n = 0; n < note_count; ++n, ++i) {
            Item item = base_item(i);
            item.content = SecureNote{};
            item.notes = SecretString(std::string(300, 'n'));
            items.push_back(std::move(item));
        }
        vorlamen::bench::check(save_new_item_to_space(store, items, std::nullopt),
                               "save_new_item_to_space");

        // A record as a long-used vault holds it: the switch on, counts and dismissals.
        std::string record =
            R"({"breach_check":true,"salt":")" + std::string(salt) + R"(","breaches":{)";
        for (std::size_t n = 0; n < 200; ++n) {
            record += (n == 0 ? "\"" : ",\"") +
                      password_fingerprint(as_bytes(salt),
                                           "Pass-" + std::to_string(n * 7) + "-kq8!Vz3#mW") +
                      R"(":{"count":)" + std::to_string(n + 1) + "}";
        }
        record += R"(},"dismissed":[)";
        for (std::size_t n = 0; n < 100; ++n) {
            record += (n == 0 ? "" : ",") + std::string(R"({"item_id":")") +
                      items[n * 10].id.to_string() + R"(","kind":"reused","basis":"x"})";
        }
        record += "]}";
        vorlamen::bench::check(write_record(store, security_record_name, as_bytes(record)),
                               "write_record");
    }
};

// The program's copy; `folder` counts on the first call only.
inline Vault& vault(std::string_view folder) {
    static Vault v(folder);
    return v;
}

// The vault core's pass: the live items, the record's state, the context, then the findings
// of each item and whether a dismissal hides them. The number of findings shown.
inline std::size_t review_pass(VaultStore& store) {
    const std::vector<SharedItem> items = list_live_items(store);
    const SecurityState state = SecurityState::load(store);
    const ReviewContext context = ReviewContext::build(state.salt.view(), items);
    std::size_t shown = 0;
    for (const SharedItem& shared : items) {
        const Item& item = *shared;
        for (const Finding& finding : findings_for_item(state, item, context, review_now)) {
            shown += is_dismissed(state.dismissed, item, finding.kind, finding.basis) ? 0 : 1;
        }
    }
    return shown;
}

}  // namespace vorlamen::bench::security_review
