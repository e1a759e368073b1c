/*
 * Converts drafts from one content kind to another and checks what is carried over, in what shape,
 * and which field ids are reported as dropped. Values move by their role, such as a username
 * becoming a network name, and some are reshaped on the way: sites become a host, and a full name
 * becomes a cardholder name or is split again. The old draft stays as it was. Two sample drafts
 * supply most of the filled input, and a last test runs the pairs of different kinds with empty
 * drafts.
 */
#include <gtest/gtest.h>

#include <string>

#include "draft_items.h"
#include "vault/draft/draft.h"

namespace vorlamen::vault {
namespace {

using namespace vorlamen::vault::testing;

// Turns ids into plain integers, so that the expected lists pin both the numeric ids and the order
// in which they are reported.
std::vector<int> numbers(const std::vector<FieldId>& ids) {
    std::vector<int> result;
    for (const FieldId id : ids) {
        result.push_back(static_cast<int>(id));
    }
    return result;
}

// Fills text, lists and passkeys at once, with a padded username and an empty URL row to show
// trimming and skipping. It must build the same draft on each call, since a second copy is used to
// prove that conversion left the first alone.
Draft sample_login() {
    Draft login = Draft::make(ContentKind::Login, portuguese);
    login.set(FieldId::Username, " u ");
    login.set(FieldId::Password, "pw");
    login.urls = texts({"https://h.example", ""});
    login.set(FieldId::OneTimeCode, "JBSWY3DP");
    login.title = SecretString("Title");
    login.set(FieldId::Notes, "notes");
    login.fields = {row("l", "v", true)};
    login.tags = texts({"t"});
    login.kept_passkeys = {0};
    return login;
}

Draft sample_person() {
    Draft person = Draft::make(ContentKind::Identity, english);
    person.set(FieldId::FirstName, "Ana");
    person.set(FieldId::MiddleName, " Maria ");
    person.set(FieldId::LastName, "Souza");
    person.set(FieldId::Email, "ana@x.com");
    return person;
}

TEST(ConvertKind, MovesALoginsValuesByRole) {
    const Draft login = sample_login();
    const KindChange wifi = login.convert_kind(ContentKind::Wifi);
    EXPECT_EQ(wifi.draft.kind, ContentKind::Wifi);
    EXPECT_EQ(wifi.draft.value(FieldId::Ssid), "u");
    EXPECT_EQ(wifi.draft.value(FieldId::Password), "pw");
    // A network has no place for the site or the one-time code, so two ids are reported. The API
    // key below takes the site as its host, which leaves one.
    EXPECT_EQ(numbers(wifi.dropped), (std::vector<int>{31, 2}));
    // Title, notes, custom fields and tags always come; the rest starts new.
    EXPECT_EQ(wifi.draft.title.view(), "Title");
    EXPECT_EQ(wifi.draft.value(FieldId::Notes), "notes");
    EXPECT_EQ(wifi.draft.fields, login.fields);
    EXPECT_EQ(views(wifi.draft.tags), std::vector<std::string_view>{"t"});
    // The login had one kept passkey; it is not carried along.
    EXPECT_TRUE(wifi.draft.kept_passkeys.empty());
    EXPECT_EQ(wifi.draft.default_region, "BR");
    EXPECT_EQ(wifi.draft.date_style, DateStyle::DayFirst);
    EXPECT_EQ(login, sample_login()) << "the old draft is unchanged";

    const KindChange key = login.convert_kind(ContentKind::ApiKey);
    EXPECT_EQ(key.draft.value(FieldId::KeyId), "u");
    EXPECT_EQ(key.draft.value(FieldId::Secret), "pw");
    EXPECT_EQ(key.draft.value(FieldId::Host), "h.example");
    EXPECT_EQ(numbers(key.dropped), std::vector<int>{2});
    EXPECT_TRUE(key.draft.urls.empty());
}

TEST(ConvertKind, TakesTheFirstSitesHostForAKey) {
    Draft login = Draft::make(ContentKind::Login, english);
    login.urls = texts({"  ", "https://www.first.example/a", "second.example"});
    EXPECT_EQ(login.convert_kind(ContentKind::ApiKey).draft.value(FieldId::Host), "first.example");
    // Text that holds no host leaves the field empty instead of being copied as it is.
    login.urls = texts({"not a host at all"});
    EXPECT_EQ(login.convert_kind(ContentKind::ApiKey).draft.value(FieldId::Host), "");
}

TEST(ConvertKind, MakesUrlRowsOfAKeysHost) {
    Draft key = Draft::make(ContentKind::ApiKey, english);
    key.set(FieldId::Host, " www.api.example ");
    key.set(FieldId::ExpiresAt, "2030-12-31");
    const KindChange login = key.convert_kind(ContentKind::Login);
    EXPECT_EQ(views(login.draft.urls), std::vector<std::string_view>{"www.api.example"});
    EXPECT_EQ(numbers(login.dropped), std::vector<int>{29});

    // A Wi-Fi network carries no site: the login keeps its one empty row.
    Draft wifi = Draft::make(ContentKind::Wifi, english);
    wifi.set(FieldId::Ssid, "home");
    EXPECT_EQ(views(wifi.convert_kind(ContentKind::Login).draft.urls),
              std::vector<std::string_view>{""});
}

TEST(ConvertKind, SplitsSitesIntoLines) {
    // A key's host typed over several lines becomes one URL row per line.
    Draft key = Draft::make(ContentKind::ApiKey, english);
    // Lines end at "\n", with a "\r" just before it removed. The text splits into "a.example", an
    // empty line that is left out, and "b.example\rc", where the lone "\r" does not end a line.
    key.set(FieldId::Host, "a.example\r\n\nb.example\rc");
    EXPECT_EQ(views(key.convert_kind(ContentKind::Login).draft.urls),
              (std::vector<std::string_view>{"a.example", "b.example\rc"}));
}

TEST(ConvertKind, MovesAPersonsName) {
    const Draft person = sample_person();
    const KindChange card = person.convert_kind(ContentKind::CreditCard);
    // The three name parts are trimmed, joined by single spaces and put in upper case, so " Maria
    // " leaves no double space.
    EXPECT_EQ(card.draft.value(FieldId::CardholderName), "ANA MARIA SOUZA");
    EXPECT_EQ(numbers(card.dropped), std::vector<int>{13});
    // A login has no field for the name, so it is reported next to the id that the card also
    // dropped.
    EXPECT_EQ(numbers(person.convert_kind(ContentKind::Login).dropped), (std::vector<int>{32, 13}));

    Draft company = sample_person();
    // The name fields are still filled, but for a company they are not used as the cardholder, and
    // the name is reported as dropped.
    company.entity = IdentityEntity::Company;
    const KindChange company_card = company.convert_kind(ContentKind::CreditCard);
    EXPECT_EQ(numbers(company_card.dropped), (std::vector<int>{32, 13}));
    EXPECT_EQ(company_card.draft.value(FieldId::CardholderName), "");

    Draft address_only = Draft::make(ContentKind::Identity, english);
    address_only.set(FieldId::City, "Lisboa");
    address_only.set(FieldId::Notes, "n");
    const KindChange note = address_only.convert_kind(ContentKind::SecureNote);
    // The city is reported under one id, and the notes are not in the list because they moved.
    EXPECT_EQ(numbers(note.dropped), std::vector<int>{33});
    EXPECT_EQ(note.draft.value(FieldId::Notes), "n");
}

TEST(ConvertKind, SplitsACardholderNameIntoFirstAndLastName) {
    struct Row {
        const char* holder;
        const char* first;
        const char* last;
    };
    // The first word is the first name and all the rest the last name, so "MARIA DA SILVA" gives
    // "MARIA" and "DA SILVA". Runs of white space, U+3000 and tabs included, separate words and
    // come out as one space. A middle name is never guessed, and a single word leaves the last
    // name empty.
    const Row rows[] = {
        {"MARIA DA SILVA", "MARIA", "DA SILVA"},
        {"  ANA \u3000\t SOUZA  COSTA ", "ANA", "SOUZA COSTA"},
        {"CHER", "CHER", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.holder);
        Draft card = Draft::make(ContentKind::CreditCard, english);
        card.set(FieldId::CardholderName, r.holder);
        card.set(FieldId::CardNumber, "4111");
        const KindChange identity = card.convert_kind(ContentKind::Identity);
        EXPECT_EQ(identity.draft.value(FieldId::FirstName), r.first);
        EXPECT_EQ(identity.draft.value(FieldId::MiddleName), "");
        EXPECT_EQ(identity.draft.value(FieldId::LastName), r.last);
        EXPECT_EQ(numbers(identity.dropped), std::vector<int>{6});
    }
}

TEST(ConvertKind, DropsNothingFromAnEmptyDraft) {
    const ContentKind kinds[] = {ContentKind::Login,      ContentKind::SecureNote,
                                 ContentKind::CreditCard, ContentKind::Identity,
                                 ContentKind::ApiKey,     ContentKind::Account,
                                 ContentKind::Wifi};
    for (const ContentKind from : kinds) {
        for (const ContentKind to : kinds) {
            if (from == to) {
                continue;
            }
            SCOPED_TRACE(std::string(content_kind_name(from)) + " to " +
                         std::string(content_kind_name(to)));
            const KindChange change = Draft::make(from, english).convert_kind(to);
            EXPECT_TRUE(change.dropped.empty());
            // An empty draft must come out equal to a new one of the target kind, so conversion
            // may leave no trace of the old kind. Seven kinds give 42 pairs.
            EXPECT_EQ(change.draft, Draft::make(to, english));
        }
    }
}

}  // namespace
}  // namespace vorlamen::vault
