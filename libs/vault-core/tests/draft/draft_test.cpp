/*
 * Exercises the editable form of a vault item over its whole life: created empty or from a stored
 * item, changed field by field, checked, and built back into an item or wiped. Many tests make the
 * round trip from Draft::from_item to build_item, since a value shown in a friendlier form, such
 * as a grouped card number, must return to its stored form. Passing std::nullopt to build_item
 * builds without an earlier item, while passing the item itself saves over it. The sample items
 * and locales come from draft_items.h.
 */
#include "vault/draft/draft.h"

#include <gtest/gtest.h>

#include <string>

#include "draft_items.h"
#include "vault/base/unicode.h"
#include "vault/model/display_text.h"
#include "vault/totp/totp.h"
#include "vault/web/url.h"

namespace vorlamen::vault {
namespace {

using namespace vorlamen::vault::testing;

// The empty row gives the form a place to type the first address, and it does not stop the draft
// from being blank. Both regions start as the locale's region; they can part later, when a stored
// phone number belongs to another country.
TEST(NewDraft, GivesOnlyALoginOneEmptyUrlRow) {
    const Draft login = Draft::make(ContentKind::Login, portuguese);
    ASSERT_EQ(login.urls.size(), 1U);
    EXPECT_TRUE(login.urls[0].empty());
    EXPECT_EQ(login.phone_region, "BR");
    EXPECT_EQ(login.default_region, "BR");
    EXPECT_EQ(login.date_style, DateStyle::DayFirst);
    EXPECT_TRUE(login.is_blank());
    for (const ContentKind kind :
         {ContentKind::SecureNote, ContentKind::CreditCard, ContentKind::Identity,
          ContentKind::ApiKey, ContentKind::Account, ContentKind::Wifi}) {
        SCOPED_TRACE(content_kind_name(kind));
        const Draft draft = Draft::make(kind, english);
        EXPECT_TRUE(draft.urls.empty());
        EXPECT_TRUE(draft.is_blank());
    }
}

// Only the origin is kept: the host is lower-cased, the path, query and fragment go, and the port
// stays unless it is the scheme's default, so :8443 remains and :80 on http is dropped. A page
// with another scheme leaves the usual empty row, and a kind without URLs gets no row at all.
TEST(NewDraft, ForAPageTakesItsOrigin) {
    struct Row {
        const char* name;
        const char* page;
        ContentKind kind;
        std::vector<std::string_view> urls;
    };
    const Row rows[] = {
        {"https with port and path",
         "https://Example.com:8443/a/b?c#d",
         ContentKind::Login,
         {"https://example.com:8443"}},
        {"http default port",
         "http://example.com:80/x",
         ContentKind::Login,
         {"http://example.com"}},
        {"other scheme", "ftp://example.com/", ContentKind::Login, {""}},
        {"not a login", "https://example.com/", ContentKind::CreditCard, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto page = parse_url(row.page);
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(views(Draft::new_for_page(row.kind, &*page, english).urls), row.urls);
    }
    // A null page is allowed and gives the same rows as a draft made without a page.
    EXPECT_EQ(views(Draft::new_for_page(ContentKind::Login, nullptr, english).urls),
              std::vector<std::string_view>{""});
}

// Replacing a secret must not leave the old text behind in memory, so this looks at the raw buffer
// and not just at the value. It relies on the shorter text reusing the buffer of the longer one.
TEST(DraftSet, StoresRemovesAndWipesInPlace) {
    Draft draft = Draft::make(ContentKind::Login, english);
    draft.set(FieldId::Username, "a long user name");
    // The pointer and the length are taken before the change, because afterwards the value only
    // reports the two bytes of the new text.
    const char* buffer = draft.value(FieldId::Username).data();
    const std::size_t longer = draft.value(FieldId::Username).size();
    draft.set(FieldId::Username, "ab");
    EXPECT_EQ(draft.value(FieldId::Username), "ab");
    // The shorter text went into the same buffer, and nothing of the longer one is left in it.
    ASSERT_EQ(draft.value(FieldId::Username).data(), buffer);
    // The first text has 16 bytes and the new one fills bytes 0 and 1, so bytes 2 to 15 must have
    // been overwritten with zeros.
    for (std::size_t i = 2; i < longer; ++i) {
        EXPECT_EQ(buffer[i], '\0') << i;
    }
    // A text taken from the entry itself survives the wipe.
    draft.set(FieldId::Username, draft.value(FieldId::Username).substr(1));
    // The argument was a view into the very buffer being wiped, so set has to secure the new text
    // before it clears the old one; otherwise zeros would be stored here.
    EXPECT_EQ(draft.value(FieldId::Username), "b");
    // Setting an empty text removes the entry instead of storing an empty one, and a missing entry
    // reads as empty text.
    draft.set(FieldId::Username, "");
    EXPECT_FALSE(draft.values.has(FieldId::Username));
    EXPECT_EQ(draft.value(FieldId::Username), "");
    // No trimming; group ids hold nothing.
    draft.set(FieldId::Password, "  ");
    EXPECT_EQ(draft.value(FieldId::Password), "  ");
    // URLs are kept in draft.urls and not among the single values, so setting this id has no
    // effect.
    draft.set(FieldId::Urls, "x");
    EXPECT_EQ(draft.value(FieldId::Urls), "");
}

// Follows each part of a stored login into the draft. Passkeys and sign-ins are not copied but
// listed by their positions in the item, so two passkeys become 0 and 1.
TEST(DraftFromItem, ShowsALogin) {
    Item item = login_item("ana", "pw", {"https://a.example/login", "b.example"}, "Mail");
    Login& login = *item.content.login();
    login.totp = sample_totp();
    login.passkeys.resize(2);
    login.sign_ins.resize(3);
    login.password_recipe = PasswordRecipe{};
    item.notes = SecretString("note");
    item.tags = texts({"work", "mail"});
    item.fields.push_back(
        CustomField{SecretString("pin"), SecretString("1234"), FieldKind::Concealed});
    item.fields.push_back(
        CustomField{SecretString("site"), SecretString("https://x"), FieldKind::Url});

    const Draft draft = Draft::from_item(item, english);
    EXPECT_EQ(draft.kind, ContentKind::Login);
    EXPECT_EQ(draft.title.view(), "Mail");
    EXPECT_EQ(draft.value(FieldId::Username), "ana");
    EXPECT_EQ(draft.value(FieldId::Password), "pw");
    EXPECT_EQ(draft.value(FieldId::Notes), "note");
    EXPECT_EQ(views(draft.urls),
              (std::vector<std::string_view>{"https://a.example/login", "b.example"}));
    // The stored one-time code record is shown as an otpauth link labelled with the title.
    EXPECT_EQ(draft.value(FieldId::OneTimeCode), otpauth_uri(sample_totp(), "Mail").view());
    EXPECT_EQ(draft.kept_passkeys, (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(draft.kept_sign_ins, (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(draft.password_recipe, PasswordRecipe{});
    EXPECT_EQ(views(draft.tags), (std::vector<std::string_view>{"work", "mail"}));
    ASSERT_EQ(draft.fields.size(), 2U);
    // A draft row only knows whether it is concealed. The other kinds, such as the URL below, are
    // not carried and are worked out again from the value by to_custom_field.
    EXPECT_EQ(draft.fields[0], row("pin", "1234", true));
    EXPECT_EQ(draft.fields[1], row("site", "https://x", false));
}

// An item without URLs gets one empty row to type in, while stored URLs get no extra row after
// them.
TEST(DraftFromItem, KeepsUrlRowsAsStored) {
    EXPECT_EQ(views(Draft::from_item(login_item("u", "", {}), english).urls),
              std::vector<std::string_view>{""});
    EXPECT_EQ(views(Draft::from_item(login_item("u", "", {"a", "b"}), english).urls),
              (std::vector<std::string_view>{"a", "b"}));
}

// A title that only repeats the subtitle is treated as automatic: the stored title, once trimmed,
// equals the host of the URL, so the form shows none. Saving keeps it empty, and display_title
// then derives the same text, so the title can follow a later change of the URL.
TEST(DraftFromItem, LeavesATitleThatRepeatsTheSubtitleEmpty) {
    Item item = login_item("", "", {"https://h.example"}, "  h.example ");
    item.content.login()->totp = sample_totp();
    const Draft draft = Draft::from_item(item, english);
    EXPECT_TRUE(draft.title.empty());
    // The one-time code is labelled with the subtitle.
    EXPECT_EQ(draft.value(FieldId::OneTimeCode), otpauth_uri(sample_totp(), "h.example").view());
    const auto saved = draft.build_item(std::move(item));
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->title.empty());
    EXPECT_EQ(display_title(*saved).view(), "h.example");
}

// The shown form differs from the stored one in both directions: the name is trimmed and
// upper-cased on the way in and saved like that, while the spaces in the number are only for
// display and are removed on saving.
TEST(DraftFromItem, ShowsACardUpperCasedAndGrouped) {
    CreditCard card;
    card.cardholder_name = SecretString(" maria silva ");
    card.number = SecretString("4111111111111111");
    card.expiry = CardExpiry{3, 2027};
    const Draft draft = Draft::from_item(item_with(std::move(card)), english);
    EXPECT_EQ(draft.value(FieldId::CardholderName), "MARIA SILVA");
    EXPECT_EQ(draft.value(FieldId::CardNumber), "4111 1111 1111 1111");
    EXPECT_EQ(draft.value(FieldId::Expiry), "03/2027");
    EXPECT_EQ(draft.card_brand(), CardBrand::Visa);
    const auto saved = draft.build_item(std::nullopt);
    ASSERT_TRUE(saved.has_value());
    const CreditCard& stored = *saved->content.credit_card();
    EXPECT_EQ(stored.number.view(), "4111111111111111");
    EXPECT_EQ(stored.cardholder_name.view(), "MARIA SILVA");
    EXPECT_EQ(stored.expiry, (CardExpiry{3, 2027}));
}

// The country code decides the region, not the locale: +55 makes phone_region BR although the
// draft was opened with US. The number is then shown without its country code, so build_item needs
// that region to restore +5511987654321.
TEST(DraftFromItem, ShowsAPhoneInItsOwnRegion) {
    Identity identity;
    identity.phone = SecretString("+5511987654321");
    const Draft in_us = Draft::from_item(item_with(identity), english);
    EXPECT_EQ(in_us.phone_region, "BR");
    EXPECT_EQ(in_us.default_region, "US");
    EXPECT_EQ(in_us.value(FieldId::Phone), "(11) 98765-4321");
    const auto saved = in_us.build_item(std::nullopt);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->content.identity()->phone.view(), "+5511987654321");

    // A text that is no phone number is kept as typed apart from the outer spaces, in the draft
    // and in the saved item.
    identity.phone = SecretString(" front desk ");
    const Draft unparsed = Draft::from_item(item_with(identity), portuguese);
    EXPECT_EQ(unparsed.value(FieldId::Phone), "front desk");
    EXPECT_EQ(unparsed.build_item(std::nullopt)->content.identity()->phone.view(), "front desk");
}

// Covers API keys, account codes and Wi-Fi. The expiry time becomes a day in the locale's style,
// so one item reads differently in the two locales, and the account code travels as a whole record
// outside the single values.
TEST(DraftFromItem, ShowsTheOtherKinds) {
    ApiKey key;
    key.host = SecretString("api.example");
    key.key_id = SecretString("id");
    key.secret = SecretString("s");
    key.expires_at = 1'924'905'600'000;
    const Item key_item = item_with(key);
    EXPECT_EQ(Draft::from_item(key_item, english).value(FieldId::ExpiresAt), "2030-12-31");
    EXPECT_EQ(Draft::from_item(key_item, portuguese).value(FieldId::ExpiresAt), "31/12/2030");
    EXPECT_EQ(Draft::from_item(key_item, english).value(FieldId::Secret), "s");

    const Draft account = Draft::from_item(
        item_with(AccountCode{SecretString("a@x.com"), SecretString("code")}), english);
    ASSERT_TRUE(account.account.has_value());
    EXPECT_EQ(account.account->code.view(), "code");
    EXPECT_EQ(account.build_item(std::nullopt)->content.account()->email.view(), "a@x.com");

    const Draft wifi = Draft::from_item(
        item_with(Wifi{SecretString("home"), SecretString("pw"), WifiSecurity::Wpa3}), english);
    EXPECT_EQ(wifi.value(FieldId::Ssid), "home");
    EXPECT_EQ(wifi.wifi_security, WifiSecurity::Wpa3);
}

// Texts from sync and import may be anything; they go through both conversions unchanged where
// a value is kept as typed.
TEST(DraftFromItem, CarriesInvalidUtf8) {
    // Three separate faults: 0xff never occurs in UTF-8, 0xc3 lacks its second byte because a
    // bracket follows, and the last two bytes begin a three-byte character that is cut off.
    const std::string_view bad = "\xff\xc3(\xe2\x82";
    Item item = login_item(bad, bad, {bad}, bad);
    item.notes = SecretString(bad);
    item.tags = texts({bad});
    item.fields.push_back(CustomField{SecretString(bad), SecretString(bad), FieldKind::Text});
    const Draft draft = Draft::from_item(item, english);
    const auto saved = draft.build_item(std::move(item));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->content.login()->password.view(), bad);
    EXPECT_EQ(saved->notes.view(), bad);
    EXPECT_EQ(saved->fields[0].value.view(), bad);
    EXPECT_EQ(saved->content.login()->urls[0].view(), std::string("https://") + std::string(bad));
}

// Blank text is no problem, even when made of Unicode spaces, because the value is then simply
// absent. An id that is not one of the three never reports a problem, whatever its text: 13/30 is
// a bad expiry but a fine user name.
TEST(DraftFieldStatus, ChecksTheThreeValuesThatCanFail) {
    struct Row {
        const char* name;
        FieldId id;
        const char* text;
        DateStyle style;
        std::optional<FieldProblem> expected;
    };
    const std::optional<FieldProblem> none;
    constexpr auto ymd = DateStyle::YearFirst;
    const Row rows[] = {
        {"good setup key", FieldId::OneTimeCode, " JBSW Y3DP ", ymd, none},
        {"good link", FieldId::OneTimeCode, "OTPAUTH://totp/x?secret=JBSWY3DP", ymd, none},
        {"bad setup key", FieldId::OneTimeCode, "not base32!", ymd, FieldProblem::InvalidTotp},
        {"bad link", FieldId::OneTimeCode, "otpauth://totp/x?digits=9&secret=JBSWY3DP", ymd,
         FieldProblem::InvalidTotp},
        {"good expiry", FieldId::Expiry, "08/30", ymd, none},
        {"bad expiry", FieldId::Expiry, "13/30", ymd, FieldProblem::InvalidExpiry},
        {"good day", FieldId::ExpiresAt, "2030-12-31", ymd, none},
        {"day in the other style", FieldId::ExpiresAt, "2030-12-31", DateStyle::DayFirst,
         FieldProblem::InvalidDate},
        {"overflowing year", FieldId::ExpiresAt, "9223372036854775807-12-31", ymd,
         FieldProblem::InvalidDate},
        {"blank", FieldId::ExpiresAt, " \u3000", ymd, none},
        {"other id", FieldId::Username, "13/30", ymd, none},
        {"group id", FieldId::Urls, "13/30", ymd, none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The draft is a login in each row, even for card expiry and key dates, so the check has
        // to follow the field id and not the kind of the draft. The style comes from the row
        // because it decides how a date is read.
        Draft draft = Draft::make(ContentKind::Login, DraftLocale{"US", row.style});
        draft.set(row.id, row.text);
        EXPECT_EQ(draft.field_status(row.id), row.expected);
    }
}

// The suggested title must be available while the user is still typing, so a value that does not
// read, such as expiry 13/30, is passed over instead of making the whole title fail.
TEST(DraftAutomaticTitle, IsTheSubtitleEvenWithValuesThatDoNotRead) {
    Draft card = Draft::make(ContentKind::CreditCard, english);
    card.set(FieldId::CardIssuer, " Acme Bank ");
    card.set(FieldId::Expiry, "13/30");
    EXPECT_EQ(card.automatic_title().view(), "Acme Bank");
    // With the issuer removed, the title falls back to the card brand, for which the first digits
    // of an unfinished number are enough.
    card.set(FieldId::CardIssuer, "");
    card.set(FieldId::CardNumber, "5555 5555");
    EXPECT_EQ(card.automatic_title().view(), "Mastercard");

    Draft login = Draft::make(ContentKind::Login, english);
    login.urls[0] = SecretString("www.example.com/x");
    login.set(FieldId::OneTimeCode, "!!");
    EXPECT_EQ(login.automatic_title().view(), "example.com");

    Draft note = Draft::make(ContentKind::SecureNote, english);
    // Empty lines are skipped and the first line with text is trimmed.
    note.set(FieldId::Notes, "\n  first line \nsecond");
    EXPECT_EQ(note.automatic_title().view(), "first line");
}

// The kind is checked before the number, so a login holding a card number still has no brand. In a
// card the spaces are ignored, and without a number there is no brand.
TEST(DraftCardBrand, IsNoneForOtherKinds) {
    Draft login = Draft::make(ContentKind::Login, english);
    login.set(FieldId::CardNumber, "4111111111111111");
    EXPECT_EQ(login.card_brand(), std::nullopt);
    Draft card = Draft::make(ContentKind::CreditCard, english);
    EXPECT_EQ(card.card_brand(), std::nullopt);
    card.set(FieldId::CardNumber, "3782 822463 10005");
    EXPECT_EQ(card.card_brand(), CardBrand::AmericanExpress);
}

// Decides whether a draft holds anything worth keeping. White space does not count in the title,
// the values, the URLs or a custom field's label, but two cases are stricter: a tag row counts
// even when empty, and a custom field's value counts even when it is one space. The latter agrees
// with to_custom_field, which keeps such a field.
TEST(DraftIsBlank, HoldsOnlyForWhiteSpace) {
    struct Row {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so each row can carry its
        // own change to a fresh draft.
        void (*change)(Draft&);
        bool blank;
    };
    const Row rows[] = {
        {"new", [](Draft&) {}, true},
        {"white-space title, value and URL",
         [](Draft& d) {
             d.title = SecretString(" \t");
             d.set(FieldId::Password, "\u3000");
             d.urls[0] = SecretString("  ");
         },
         true},
        {"custom field with a blank label and no value",
         [](Draft& d) { d.fields.push_back(row(" ", "")); }, true},
        {"empty tag row", [](Draft& d) { d.tags.emplace_back(); }, false},
        {"title", [](Draft& d) { d.title = SecretString("x"); }, false},
        {"value", [](Draft& d) { d.set(FieldId::Notes, " x "); }, false},
        {"URL", [](Draft& d) { d.urls.emplace_back("x"); }, false},
        {"custom field label", [](Draft& d) { d.fields.push_back(row("x", "")); }, false},
        {"custom field value of one space", [](Draft& d) { d.fields.push_back(row("", " ")); },
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Draft draft = Draft::make(ContentKind::Login, english);
        r.change(draft);
        EXPECT_EQ(draft.is_blank(), r.blank);
    }
}

// After the wipe the draft must hold no user text, while settings that are not secret remain
// usable.
TEST(DraftZeroize, EmptiesEverySecretAndKeepsTheRest) {
    Draft draft = Draft::from_item(login_item("u", "p", {"https://x"}, "t"), english);
    draft.fields.push_back(row("l", "v", true));
    draft.tags = texts({"a"});
    draft.account = AccountCode{SecretString("e"), SecretString("c")};
    draft.entity = IdentityEntity::Company;
    draft.kept_passkeys = {0};
    const char* password = draft.value(FieldId::Password).data();
    draft.zeroize();
    EXPECT_TRUE(draft.title.empty());
    EXPECT_TRUE(draft.urls.empty());
    EXPECT_TRUE(draft.fields.empty());
    EXPECT_TRUE(draft.tags.empty());
    EXPECT_FALSE(draft.account.has_value());
    // The entity returns to its default of Person, so the company choice does not outlive the data
    // it described.
    EXPECT_EQ(draft.entity, IdentityEntity::Person);
    EXPECT_EQ(draft.values, DraftValues{});
    EXPECT_NE(password, nullptr);
    // The region comes from the locale and the kept passkeys are mere positions in the item, so
    // neither is cleared.
    EXPECT_EQ(draft.default_region, "US");
    EXPECT_EQ(draft.kept_passkeys, std::vector<std::uint64_t>{0});
}

TEST(DraftFieldToCustomField, WorksOutTheKind) {
    struct Row {
        const char* name;
        DraftField row;
        std::optional<FieldKind> kind;
    };
    const Row rows[] = {
        {"e-mail", row("mail", "ana@example.com"), FieldKind::Email},
        {"no local part", row("mail", "@example.com"), FieldKind::Text},
        {"no dot after the at sign", row("mail", "ana@example"), FieldKind::Text},
        {"dot only before the at sign", row("mail", "a.na@example"), FieldKind::Text},
        {"followed by a word", row("mail", "ana@example.com more"), FieldKind::Text},
        {"with a scheme", row("mail", "ftp://ana@example.com"), FieldKind::Text},
        {"with a web scheme", row("mail", "https://ana@example.com"), FieldKind::Url},
        {"url", row("site", "https://example"), FieldKind::Url},
        {"plain http url", row("site", "http://example"), FieldKind::Url},
        {"url with spaces around", row("site", "  http://example  "), FieldKind::Url},
        {"scheme in capitals", row("site", "HTTPS://example"), FieldKind::Text},
        {"www host", row("site", "www.example.com"), FieldKind::Text},
        {"other scheme", row("site", "ftp://example"), FieldKind::Text},
        {"no-break space inside", row("site", "http://a\u00a0b"), FieldKind::Text},
        {"concealed e-mail", row("mail", "ana@example.com", true), FieldKind::Concealed},
        {"concealed empty", row("secret", "", true), FieldKind::Concealed},
        {"blank label and empty value", row(" ", ""), std::nullopt},
        {"blank label and a space", row(" ", " "), FieldKind::Text},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::optional<CustomField> field = r.row.to_custom_field();
        // Stops here on a mismatch, because the lines below read both optionals.
        ASSERT_EQ(field.has_value(), r.kind.has_value());
        if (field) {
            EXPECT_EQ(field->kind, *r.kind);
            // Only the label is trimmed. The value is stored as typed, even where its kind was
            // found by ignoring the spaces around it.
            EXPECT_EQ(field->label.view(), trim(r.row.label.view()));
            EXPECT_EQ(field->value.view(), r.row.value.view());
        }
    }
}

}  // namespace
}  // namespace vorlamen::vault
