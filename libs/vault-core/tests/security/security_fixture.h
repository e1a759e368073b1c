#pragma once

// A real vault in a temporary folder for the record and review tests, with direct access to the
// "security" record's plaintext and row.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vault/item/item.h"
#include "vault/security/security_state.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/vault_store.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::vault::testing {

class SecurityVaultTest : public ::testing::Test {
  protected:
    SecurityVaultTest()
        : account_(make_account()),
          path_(dir_ / "vault.sqlite"),
          store_(create_store(path_, account_)) {}

    VaultStore& store() { return store_; }
    const std::filesystem::path& path() const { return path_; }

    // Stores `text` as the record's plaintext.
    void put_record(std::string_view text) {
        ASSERT_TRUE(write_record(store_, security_record_name, as_bytes(text)).has_value());
    }
    // The record's plaintext, or nothing without a record.
    std::optional<std::string> record_text() {
        auto plaintext = read_record(store_, security_record_name);
        EXPECT_TRUE(plaintext.has_value());
        if (!plaintext || !plaintext->has_value()) {
            return std::nullopt;
        }
        const SecretBytes& bytes = **plaintext;
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // The sealed row as stored (nonce and ciphertext in hex), to show that nothing was written.
    std::string record_row() {
        return raw_query(
            path_, "SELECT hex(nonce) || hex(ciphertext) FROM records WHERE name = 'security'");
    }

    Item save(Item item) {
        EXPECT_TRUE(save_item(store_, item).has_value());
        return item;
    }

  private:
    TempDir dir_;
    TestAccount account_;
    std::filesystem::path path_;
    VaultStore store_;
};

inline Item login_with(std::string_view title, std::string_view password) {
    return login_item(title, password);
}

inline Item card_with(std::string_view title, std::uint8_t month, std::uint16_t year) {
    Item item = note_item(title);
    CreditCard card;
    card.number = SecretString("4111111111111111");
    card.expiry = CardExpiry{month, year};
    item.content = std::move(card);
    return item;
}

inline Item api_key_with(std::string_view title, std::optional<std::int64_t> expires_at) {
    Item item = note_item(title);
    ApiKey key;
    key.secret = SecretString("sk-test");
    key.expires_at = expires_at;
    item.content = std::move(key);
    return item;
}

}  // namespace vorlamen::vault::testing
