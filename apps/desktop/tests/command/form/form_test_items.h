/*
 * Builds complete vault items in memory for tests that need a form with something in it.
 * `full_login` takes the fixture's login with three websites and fills its other parts, while the
 * other two functions take a note and swap its content for another kind. The items are returned by
 * value, so a test can change its own without touching another test's.
 */
#pragma once

// Made-up items for the form's tests: a full login, an identity and an account.

#include <string>
#include <string_view>

#include "vault/item/item.h"
#include "vault/testing/store_fixture.h"
#include "vault/totp/totp.h"

namespace vorlamen::command::form::testing {

// "Bank": user name, password, a code, 3 websites, 5 custom fields (one concealed), 2 passkeys
// (the second without a user name), a sign-in with GitHub, 3 previous passwords, notes, 2 tags.
inline vault::Item full_login(std::string_view title = "Bank", std::string_view password = "pw") {
    vault::Item item = vault::testing::login_item(title, password, 3);
    // Refers into `item.content`, so what is set through it is in the returned item; the content
    // must not be replaced while it is in use.
    vault::Login& login = *item.content.login();
    login.username = vault::SecretString("Me@Bank.example");
    // Text that can't be read as a code leaves the login without one.
    if (auto totp = vault::read_totp_text("JBSWY3DPEHPK3PXP")) {
        login.totp = *std::move(totp);
    }
    vault::Passkey first;
    first.rp_id = vault::SecretString("bank.example");
    first.user_name = vault::SecretString("me");
    vault::Passkey second;
    second.rp_id = vault::SecretString("login.bank.example");
    // Two spaces, so the name is blank without being empty.
    second.user_name = vault::SecretString("  ");
    login.passkeys = {first, second};
    login.sign_ins.push_back({vault::SecretString("github"), vault::SecretString("octo")});
    for (int i = 0; i < 3; ++i) {
        login.previous_passwords.push_back({vault::SecretString("old" + std::to_string(i)), i});
    }
    for (int i = 0; i < 5; ++i) {
        vault::CustomField field;
        field.label = vault::SecretString("label " + std::to_string(i));
        field.value = vault::SecretString("value " + std::to_string(i));
        // Only the last field, "label 4", is concealed.
        field.kind = i == 4 ? vault::FieldKind::Concealed : vault::FieldKind::Text;
        item.fields.push_back(std::move(field));
    }
    item.notes = vault::SecretString("the notes");
    item.tags = {vault::SecretString("money"), vault::SecretString("Home")};
    return item;
}

inline vault::Item account_item() {
    vault::Item item = vault::testing::note_item("Account");
    vault::AccountCode account;
    account.email = vault::SecretString("me@vorlamen.example");
    account.code = vault::SecretString("ABCD-EFGH-IJKL");
    // Replaces only the content; whatever `note_item` set elsewhere in the item stays.
    item.content = std::move(account);
    return item;
}

inline vault::Item identity_item() {
    vault::Item item = vault::testing::note_item("Me");
    vault::Identity identity;
    identity.first_name = vault::SecretString("Ana");
    identity.email = vault::SecretString("ana@x.io");
    item.content = std::move(identity);
    return item;
}

}  // namespace vorlamen::command::form::testing
