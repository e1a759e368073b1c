/*
 * Checks how sign-in providers and accounts are recognised, compared and recorded on a login.
 * Typed provider names are reduced to a stored id where they are known and only trimmed where they
 * are not; accounts are compared without regard to case or outer spaces. Recording relies on both
 * rules to decide between leaving an entry, filling in its account and appending a new one.
 */
#include "vault/draft/sign_ins.h"

#include <gtest/gtest.h>

#include <string>

namespace vorlamen::vault {
namespace {

SignIn sign_in(std::string_view provider, std::string_view account) {
    return SignIn{SecretString(provider), SecretString(account)};
}

TEST(Providers, KnownOnesAreReadIgnoringAsciiCase) {
    struct Row {
        const char* text;
        bool known;
        const char* display;
    };
    // Only outer spaces are trimmed, so "git hub" stays unknown. An unknown name is shown as
    // typed, in its own case.
    const Row rows[] = {
        {" GITHUB ", true, "GitHub"},
        {"Okta", true, "Okta"},
        {"x", true, "X"},
        {"\u3000google\t", true, "Google"},
        {"MicroSoft", true, "Microsoft"},
        {" My SSO ", false, "My SSO"},
        {"git hub", false, "git hub"},
        {"", false, ""},
        // Only ASCII letters fold: a Kelvin sign is not a "k".
        {"o\u212Ata", false, "o\u212Ata"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(is_known_provider(row.text), row.known);
        EXPECT_EQ(provider_display_name(row.text).view(), row.display);
    }
}

TEST(SameAccount, TrimsFoldsAndLetBlankMatch) {
    struct Row {
        const char* a;
        const char* b;
        bool same;
    };
    // A blank account matches any other. Unlike provider names, accounts fold beyond ASCII, so
    // "ANDRÉ" equals "andré".
    const Row rows[] = {
        {"Ana@x.com", " ana@X.COM ", true},
        {"", "ana@x.com", true},
        {"ana@x.com", " \t", true},
        {"ANDRÉ", "andré", true},
        // Full lower-casing: "İ" lowers to "i" and a combining dot.
        {"\u0130", "i\u0307", true},
        {"ana@x.com", "bia@x.com", false},
        {"ana", "ana.", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " | " + row.b);
        EXPECT_EQ(same_account(row.a, row.b), row.same);
        // Asked both ways round, since the answer must not depend on which account is the stored
        // one.
        EXPECT_EQ(same_account(row.b, row.a), row.same);
    }
}

TEST(RecordSignIn, StoresProviderIdsAndMatchesAccounts) {
    struct Row {
        const char* name;
        std::vector<SignIn> before;
        const char* provider;
        const char* account;
        std::vector<SignIn> after;
    };
    const Row rows[] = {
        {"same provider and account, other case",
         {sign_in("github", "ana@x.com")},
         " GitHub ",
         "Ana@x.com",
         {sign_in("github", "ana@x.com")}},
        {"blank stored account takes the new one",
         {sign_in("google", " ")},
         "google",
         " ana@x.com ",
         {sign_in("google", "ana@x.com")}},
        {"blank new account adds nothing",
         {sign_in("google", "ana@x.com")},
         "Google",
         "",
         {sign_in("google", "ana@x.com")}},
        {"other account is appended",
         {sign_in("google", "ana@x.com")},
         "google",
         "bia@x.com",
         {sign_in("google", "ana@x.com"), sign_in("google", "bia@x.com")}},
        {"display-name provider stored as its id",
         {},
         " Facebook",
         " ana ",
         {sign_in("facebook", "ana")}},
        {"a stored display name is another provider",
         {sign_in("GitHub", "ana")},
         "github",
         "ana",
         {sign_in("GitHub", "ana"), sign_in("github", "ana")}},
        {"unknown provider kept trimmed", {}, " My SSO ", "ana", {sign_in("My SSO", "ana")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Login login;
        login.sign_ins = row.before;
        record_sign_in(login, row.provider, row.account);
        EXPECT_EQ(login.sign_ins, row.after);
    }
}

TEST(PrimarySignIn, IsTheFirstKnownProviderOfALoginWithoutPassword) {
    Login login;
    login.sign_ins = {sign_in("My SSO", "a"), sign_in("okta", "b"), sign_in("google", "c")};
    ASSERT_NE(primary_sign_in(login), nullptr);
    // The first known provider wins, here "okta" at index 1, ahead of "google". The pointer leads
    // into the login's own list, so changing that list can leave it dangling.
    EXPECT_EQ(primary_sign_in(login), &login.sign_ins[1]);
    login.password = SecretString("p");
    EXPECT_EQ(primary_sign_in(login), nullptr);
    // The password is cleared first, so the null result below can come only from the lack of a
    // known provider.
    login.password = SecretString();
    login.sign_ins = {sign_in("My SSO", "a")};
    EXPECT_EQ(primary_sign_in(login), nullptr);
}

}  // namespace
}  // namespace vorlamen::vault
