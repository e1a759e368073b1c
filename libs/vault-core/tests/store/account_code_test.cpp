/*
 * Checks when account_code_for takes an item as holding the code of the account with a given
 * email. Two kinds of item can match: an API key whose host, key id and secret all fit, and an
 * account item, where the email alone decides.
 */
#include "vault/store/account_code.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "vault/crypto/code_text.h"

namespace vorlamen::vault {
namespace {

constexpr std::array<std::uint8_t, code_payload_bytes> payload = {1, 2,  3,  4,  5,  6,  7,  8,
                                                                  9, 10, 11, 12, 13, 14, 15, 16};

// Copies the text out, because the view points into a temporary that is gone once the function
// returns.
std::string code(std::string_view prefix) {
    return std::string(format_secret_key(payload, prefix).view());
}

// The host comes first here but third in ApiKey. All three are strings, so swapped arguments would
// still compile.
Item api_key_item(std::string_view host, std::string_view key_id, std::string_view secret) {
    Item item;
    item.content = ApiKey{SecretString(key_id), SecretString(secret), SecretString(host), {}};
    return item;
}

Item account_item(std::string_view email, std::string_view text) {
    Item item;
    item.content = AccountCode{SecretString(email), SecretString(text)};
    return item;
}

TEST(AccountCodeFor, FindsTheAccountsOwnCodeOnly) {
    const std::string email = "ana@example.com";
    const std::string key = code("V1");
    const std::string recovery = code("R1");
    struct Row {
        const char* name;
        Item item;
        std::optional<std::string> expected;
    };
    // Emails match whatever their case, but the host must match exactly, down to case and trailing
    // spaces. An API key's secret must also be a code with a known prefix: putting X1 in place of
    // the first two characters is enough to lose the match. The text of an account item is
    // returned unchecked, so "anything" comes back as it is.
    Row rows[] = {
        {"secret key", api_key_item("Vorlamen", email, key), key},
        {"recovery code", api_key_item("Vorlamen", email, recovery), recovery},
        {"key id in upper case", api_key_item("Vorlamen", "ANA@EXAMPLE.COM", key), key},
        {"host in lower case", api_key_item("vorlamen", email, key), std::nullopt},
        {"host with a trailing space", api_key_item("Vorlamen ", email, key), std::nullopt},
        {"another account", api_key_item("Vorlamen", "bo@example.com", key), std::nullopt},
        {"not a code", api_key_item("Vorlamen", email, "sk-live-123"), std::nullopt},
        {"code with another prefix", api_key_item("Vorlamen", email, "X1" + key.substr(2)),
         std::nullopt},
        {"account item", account_item("Ana@Example.com", "anything"), "anything"},
        {"account item of another", account_item("bo@example.com", key), std::nullopt},
        {"secure note", Item{}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<SecretString> found = account_code_for(row.item, email);
        // Once both sides agree on having a value, *row.expected can be read whenever found is
        // set.
        ASSERT_EQ(found.has_value(), row.expected.has_value());
        if (found) {
            EXPECT_EQ(found->view(), *row.expected);
        }
    }
}

}  // namespace
}  // namespace vorlamen::vault
