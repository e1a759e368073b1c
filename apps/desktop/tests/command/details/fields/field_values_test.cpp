/*
 * Checks how an item's fields turn into text for display: which fields have a value for a kind of
 * item, which are concealed, and how dates and labels read in English and Portuguese. Several
 * tests are tables walked by one loop, with the row's name or input traced on failure. Language
 * and time zone are settings of the whole process, so tests that change them put them back before
 * they end. short_date gives the day in UTC, while local_date follows the process's zone.
 */
#include "command/details/fields/field_values.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>

#include "base/i18n/translate.h"
#include "tests/command/details/fields/fixture_items.h"

namespace vorlamen::command::details {
namespace {

using testing::s;

// Sets the language for one scope. Its end goes back to "en", not to the language before, so these
// scopes do not nest.
struct LocaleScope {
    explicit LocaleScope(std::string_view locale) { i18n::set_current_locale(locale); }
    ~LocaleScope() { i18n::set_current_locale("en"); }
};

std::optional<std::string> text_of(const vault::Item& item, DetailField field,
                                   std::size_t index = 0) {
    const auto value = field_display_value(item, field, index);
    if (!value) {
        return std::nullopt;
    }
    return std::string(value->text.view());
}

TEST(FieldRef, IndexCountsOnlyForListFields) {
    // A login has one password, so its index is ignored in the comparison; for list fields such as
    // Url both parts must agree.
    EXPECT_EQ((FieldRef{DetailField::Password, 0}), (FieldRef{DetailField::Password, 7}));
    EXPECT_NE((FieldRef{DetailField::Url, 0}), (FieldRef{DetailField::Url, 1}));
    EXPECT_NE((FieldRef{DetailField::Custom, 0}), (FieldRef{DetailField::Custom, 1}));
    EXPECT_NE((FieldRef{DetailField::Passkey, 0}), (FieldRef{DetailField::Passkey, 1}));
    EXPECT_NE((FieldRef{DetailField::SignIn, 2}), (FieldRef{DetailField::SignIn, 1}));
    EXPECT_NE((FieldRef{DetailField::Url, 0}), (FieldRef{DetailField::Password, 0}));
    EXPECT_EQ(detail_field_key(DetailField::WifiSecurity), "wifiSecurity");
    EXPECT_EQ(detail_field_key(DetailField::Note), "note");
    // A code that names no field gives an empty key instead of failing.
    EXPECT_EQ(detail_field_key(static_cast<DetailField>(35)), "");
}

TEST(FieldDisplayValue, ByKindAndField) {
    struct Row {
        const char* name;
        vault::Item item;
        DetailField field;
        std::size_t index;
        std::optional<std::string> text;
        bool concealed;
    };
    vault::Item login = testing::sample_login();
    vault::Item custom = testing::note_item();
    // The table below reaches these by the indexes 0, 1 and 2, so the note item must start without
    // fields of its own. The third has an empty value, which counts as no value, just like index 3
    // past the end.
    custom.fields.push_back({s("PIN"), s("4321"), vault::FieldKind::Concealed});
    custom.fields.push_back({s("Door"), s("blue"), vault::FieldKind::Text});
    custom.fields.push_back({s("Empty"), s(""), vault::FieldKind::Text});
    vault::ApiKey key;
    key.key_id = s("AKIA");
    key.secret = s("sekrit");
    // 0 is a real date, the epoch, and shows as Jan 1, 1970. An absent expiry, as in
    // api_no_expiry, gives no text.
    key.expires_at = 0;
    vault::Item api;
    api.content = vault::ItemContent(std::move(key));
    vault::Item api_no_expiry;
    api_no_expiry.content = vault::ItemContent(vault::ApiKey{});
    vault::Item card_no_expiry = testing::card_item("4111");
    card_no_expiry.content.credit_card()->expiry.reset();
    const std::optional<std::string> none;
    Row rows[] = {
        {"login without user name", login, DetailField::Username, 0, none, false},
        {"login password", login, DetailField::Password, 0, "Tr0ub4dor&3-horse-st", true},
        {"first site", login, DetailField::Url, 0, "https://a.example/", false},
        {"second site", login, DetailField::Url, 1, "b.example//", false},
        {"no third site", login, DetailField::Url, 2, none, false},
        {"login notes", login, DetailField::Notes, 0, "line one\nline two", false},
        {"no note on a login", login, DetailField::Note, 0, none, false},
        {"totp has no text here", login, DetailField::Totp, 0, none, false},
        {"passkey has no text here", login, DetailField::Passkey, 0, none, false},
        {"a card field on a login", login, DetailField::CardNumber, 0, none, false},
        {"note body", custom, DetailField::Note, 0, "the note's body", false},
        {"no notes on a note", custom, DetailField::Notes, 0, none, false},
        {"concealed custom", custom, DetailField::Custom, 0, "4321", true},
        {"text custom", custom, DetailField::Custom, 1, "blue", false},
        {"empty custom", custom, DetailField::Custom, 2, none, false},
        {"custom past the list", custom, DetailField::Custom, 3, none, false},
        {"card expiry", testing::card_item("4111"), DetailField::CardExpiry, 0, "03/2027", false},
        {"card without expiry", card_no_expiry, DetailField::CardExpiry, 0, none, false},
        {"card holder upper-cased and trimmed", testing::card_item("4111"),
         DetailField::CardholderName, 0, "JANE ÉMILE DOE", false},
        {"card number", testing::card_item("4111"), DetailField::CardNumber, 0, "4111", true},
        {"card pin", testing::card_item("4111"), DetailField::Pin, 0, "9876", true},
        {"person tax id concealed", testing::identity_item(vault::IdentityEntity::Person),
         DetailField::TaxId, 0, "123.456.789-00", true},
        {"company id plain", testing::identity_item(vault::IdentityEntity::Company),
         DetailField::CompanyId, 0, "123.456.789-00", false},
        {"full name", testing::identity_item(vault::IdentityEntity::Person), DetailField::FullName,
         0, "Ana Silva", false},
        {"address of city and country", testing::identity_item(vault::IdentityEntity::Person),
         DetailField::Address, 0, "São Paulo\nBrazil", false},
        {"api secret", api, DetailField::ApiSecret, 0, "sekrit", true},
        {"api expiry", api, DetailField::ExpiresOn, 0, "Jan 1, 1970", false},
        {"api without expiry", api_no_expiry, DetailField::ExpiresOn, 0, none, false},
        {"open wifi", testing::wifi_item(vault::WifiSecurity::Open), DetailField::WifiSecurity, 0,
         "No password", false},
        {"wpa3 wifi", testing::wifi_item(vault::WifiSecurity::Wpa3), DetailField::WifiSecurity, 0,
         "WPA3", false},
        {"wifi without security", testing::wifi_item(std::nullopt), DetailField::WifiSecurity, 0,
         none, false},
        {"wifi password", testing::wifi_item(std::nullopt), DetailField::Password, 0, "hunter22",
         true},
        {"kept by has no text", login, DetailField::KeptBy, 0, none, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto value = field_display_value(row.item, row.field, row.index);
        // An ASSERT, because the row's text is dereferenced below once both sides agree that there
        // is one.
        ASSERT_EQ(value.has_value(), row.text.has_value());
        if (value) {
            EXPECT_EQ(value->text.view(), *row.text);
            EXPECT_EQ(value->concealed, row.concealed);
        }
    }
    vault::Item account;
    account.content = vault::ItemContent(vault::AccountCode{s("me@example.com"), s("R1-ABC")});
    EXPECT_EQ(text_of(account, DetailField::Account), "me@example.com");
    EXPECT_TRUE(field_display_value(account, DetailField::Code, 0)->concealed);
}

TEST(ShortDate, KnownDays) {
    struct Row {
        std::int64_t ms;
        const char* english;
        const char* portuguese;
    };
    // Times are milliseconds since the epoch. -1 is the last millisecond of Dec 31, 1969, so the
    // division into days has to round down, not towards zero, while 86'399'999 still belongs to
    // the first day. The last row is a leap day in a century year that divides by 400.
    const Row rows[] = {
        {0, "Jan 1, 1970", "1 de jan. de 1970"},
        {-1, "Dec 31, 1969", "31 de dez. de 1969"},
        {86'399'999, "Jan 1, 1970", "1 de jan. de 1970"},
        {1'804'248'000'000, "Mar 5, 2027", "5 de mar. de 2027"},
        {951'782'400'000, "Feb 29, 2000", "29 de fev. de 2000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ms);
        EXPECT_EQ(short_date(row.ms, false), row.english);
        EXPECT_EQ(short_date(row.ms, true), row.portuguese);
    }
    {
        // Without the second argument the language comes from the current locale. The inner block
        // ends this scope before the last check, which must see English again.
        LocaleScope pt("pt-BR");
        EXPECT_EQ(short_date(0), "1 de jan. de 1970");
    }
    EXPECT_EQ(short_date(0), "Jan 1, 1970");
}

TEST(ShortDate, MatchesTheStandardCalendarOver800Years) {
    using namespace std::chrono;
    constexpr std::array<std::string_view, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // 146,400 days each way, a little more than the 146,097 of a full 400-year Gregorian cycle, so
    // the century rules are met on both sides of 1970.
    const int span_days = 400 * 366;
    for (int day = -span_days; day <= span_days; day += 7) {
        const year_month_day civil{sys_days{days{day}}};
        std::string expected(months[unsigned(civil.month()) - 1]);
        expected +=
            ' ' + std::to_string(unsigned(civil.day())) + ", " + std::to_string(int(civil.year()));
        // One hour past midnight in UTC. Day -2 gives -169'200'000 ms, about -1.96 days, which
        // must round down to -2; rounding towards zero would give day -1.
        const std::int64_t ms = std::int64_t(day) * 86'400'000 + 3'600'000;
        ASSERT_EQ(short_date(ms, false), expected) << day;
    }
}

TEST(ShortDate, EveryInt64IsTaken) {
    // Near the extremes a rounding step or a zone shift could overflow. Local dates are checked
    // only for being non-empty, since they depend on the zone the test runs in.
    for (std::int64_t ms : {std::numeric_limits<std::int64_t>::min(),
                            std::numeric_limits<std::int64_t>::max(), std::int64_t{-86'400'000}}) {
        SCOPED_TRACE(ms);
        EXPECT_FALSE(short_date(ms, false).empty());
        EXPECT_FALSE(local_date(ms, true).empty());
    }
    EXPECT_EQ(short_date(std::numeric_limits<std::int64_t>::max(), false), "Aug 17, 292278994");
}

// Reference dates from Python's zoneinfo for 2027-03-05T02:30:00Z (1804213800000 ms).
TEST(LocalDate, FollowsTheProcessZone) {
    struct Row {
        const char* zone;
        const char* english;
    };
    // 02:30 in UTC is 23:30 of the day before in São Paulo, 3 hours behind, but 11:30 in Tokyo, 9
    // ahead, and 16:30 in Kiritimati, 14 ahead. One moment thus falls on two dates.
    const Row rows[] = {
        {"America/Sao_Paulo", "Mar 4, 2027"},
        {"Asia/Tokyo", "Mar 5, 2027"},
        {"Pacific/Kiritimati", "Mar 5, 2027"},
        {"UTC", "Mar 5, 2027"},
    };
    const char* old = std::getenv("TZ");
    // Copied at once, because a later setenv may invalidate the pointer getenv returned.
    const std::string saved = old != nullptr ? old : "";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zone);
        setenv("TZ", row.zone, 1);
        // The C library takes up a changed TZ at tzset, so a change of the variable is followed by
        // this call.
        tzset();
        // EXPECT and not ASSERT: after a failed check the test must still reach the lines that
        // restore TZ.
        EXPECT_EQ(local_date(1'804'213'800'000, false), row.english);
    }
    setenv("TZ", "America/Sao_Paulo", 1);
    tzset();
    EXPECT_EQ(local_date(1'804'213'800'000, true), "4 de mar. de 2027");
    // A variable that was not set before is removed again, since setting it to an empty value
    // would not be the same.
    if (old != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(WifiSecurityLabel, NamesAndTheOpenText) {
    EXPECT_EQ(wifi_security_label(vault::WifiSecurity::Wpa2), "WPA2");
    EXPECT_EQ(wifi_security_label(vault::WifiSecurity::Wep), "WEP");
    EXPECT_EQ(wifi_security_label(vault::WifiSecurity::Open), "No password");
    LocaleScope pt("pt-BR");
    EXPECT_EQ(wifi_security_label(vault::WifiSecurity::Open), "Sem senha");
}

}  // namespace
}  // namespace vorlamen::command::details
