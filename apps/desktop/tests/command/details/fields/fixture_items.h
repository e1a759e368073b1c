#pragma once

// Items of every kind for the details tests, built field by field.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "vault/item/item.h"
#include "vault/item/totp_record.h"

namespace vorlamen::command::details::testing {

inline vault::SecretString s(std::string_view text) {
    return vault::SecretString(text);
}

inline vault::TotpRecord totp_record() {
    // RFC 6238's SHA-1 key, "12345678901234567890".
    std::vector<std::uint8_t> key(20);
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>('0' + (i + 1) % 10);
    }
    return *vault::TotpRecord::make(vault::SecretBytes(key), vault::TotpAlgorithm::SHA1, 6, 30);
}

// A login without a user name, a 20-character password, a code, two sites, a passkey without a
// user name and notes.
inline vault::Item sample_login() {
    vault::Login login;
    login.password = s("Tr0ub4dor&3-horse-st");
    login.totp = totp_record();
    login.urls = {s("https://a.example/"), s("b.example//")};
    vault::Passkey passkey;
    passkey.rp_id = s("a.example");
    // Mar 5, 2027, 07:00 UTC: the same day in every zone the tests use.
    passkey.created_at = 1'804'230'000'000;
    login.passkeys.push_back(std::move(passkey));
    vault::Item item;
    item.title = s("Example");
    item.content = vault::ItemContent(std::move(login));
    item.notes = s("line one\nline two");
    return item;
}

inline vault::Item card_item(std::string_view number) {
    vault::CreditCard card;
    card.issuer = s("Acme Bank");
    card.cardholder_name = s("  jane émile doe ");
    card.number = s(number);
    card.expiry = vault::CardExpiry{3, 2027};
    card.security_code = s("123");
    card.pin = s("9876");
    vault::Item item;
    item.content = vault::ItemContent(std::move(card));
    return item;
}

inline vault::Item identity_item(vault::IdentityEntity entity) {
    vault::Identity identity;
    identity.entity = entity;
    identity.first_name = s("Ana");
    identity.last_name = s("Silva");
    identity.email = s("ana@example.com");
    identity.phone = s("+5511987654321");
    identity.company = s("Acme");
    identity.tax_id = s("123.456.789-00");
    identity.legal_name = s("Acme Ltda");
    identity.trade_name = s("Acme");
    identity.state_registration = s("110.042.490.114");
    identity.address.city = s("São Paulo");
    identity.address.country = s("Brazil");
    vault::Item item;
    item.content = vault::ItemContent(std::move(identity));
    return item;
}

inline vault::Item note_item() {
    vault::Item item;
    item.content = vault::ItemContent(vault::SecureNote{});
    item.notes = s("the note's body");
    return item;
}

inline vault::Item wifi_item(std::optional<vault::WifiSecurity> security) {
    vault::Wifi wifi;
    wifi.ssid = s("home");
    wifi.password = s("hunter22");
    wifi.security = security;
    vault::Item item;
    item.content = vault::ItemContent(std::move(wifi));
    return item;
}

}  // namespace vorlamen::command::details::testing
