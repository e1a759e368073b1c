/*
 * Tests turning a draft into an item to be saved, either a new one or one built on an existing
 * item. The draft supplies the edited values; the existing item, which is moved in, supplies what
 * the draft does not replace, such as its id, creation time and password history. Clock and random
 * source are passed in, so that times and ids can be compared exactly. The tests cover trimming,
 * history, time stamps, kept records and the failure that names the unreadable field.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "draft_items.h"
#include "platform/testing/fake_random.h"
#include "platform/testing/fixed_clock.h"
#include "vault/draft/draft.h"
#include "vault/draft/login_history.h"

namespace vorlamen::vault {
namespace {

using namespace vorlamen::vault::testing;
using platform::testing::FailingRandom;
using platform::testing::FixedClock;
using platform::testing::FixedRandom;

// Lists the old passwords in stored order, newest first, so that a test can compare the whole
// history at once.
std::vector<std::string> history(const Login& login) {
    std::vector<std::string> passwords;
    for (const PreviousPassword& previous : login.previous_passwords) {
        passwords.emplace_back(previous.password.view());
    }
    return passwords;
}

TEST(ReplacePassword, KeepsTheTenMostRecentPreviousPasswords) {
    Login login;
    replace_password(login, SecretString("A"), 1);
    EXPECT_TRUE(login.previous_passwords.empty()) << "a first password leaves no entry";
    replace_password(login, SecretString("B"), 2);
    ASSERT_EQ(history(login), std::vector<std::string>{"A"});
    // The time is that of the replacement, 2, not the time at which "A" was set.
    EXPECT_EQ(login.previous_passwords[0].replaced_at, 2);
    replace_password(login, SecretString("B"), 3);
    EXPECT_EQ(history(login), std::vector<std::string>{"A"}) << "no change adds nothing";
    // Going back to an old password does not take it out of the history: "A" is now current and is
    // still listed behind "B".
    replace_password(login, SecretString("A"), 4);
    EXPECT_EQ(history(login), (std::vector<std::string>{"B", "A"}));

    Login changed;
    // Twelve calls: the first only sets p0, and the other eleven push p0 to p10 into the history.
    // With room for ten, the oldest entry, p0, is dropped.
    for (int i = 0; i <= 11; ++i) {
        replace_password(changed, SecretString("p" + std::to_string(i)), i);
    }
    // Eleven changes after the first password: p0 fell off the end.
    EXPECT_EQ(history(changed), (std::vector<std::string>{"p10", "p9", "p8", "p7", "p6", "p5", "p4",
                                                          "p3", "p2", "p1"}));
    EXPECT_EQ(changed.password.view(), "p11");
}

TEST(BuildItem, SavesPasswordChangesIntoTheHistory) {
    Item item = login_item("u", "A", {});
    // The draft is taken before the item is moved into build_item; the old password reaches the
    // history from the item, not from the draft.
    Draft draft = Draft::from_item(item, english);
    draft.set(FieldId::Password, "B");
    const auto saved = draft.build_item(std::move(item), FixedClock(5000));
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(history(*saved->content.login()), std::vector<std::string>{"A"});
    EXPECT_EQ(saved->content.login()->previous_passwords[0].replaced_at, 5000);
}

TEST(BuildItem, MakesANewItem) {
    Draft draft = Draft::make(ContentKind::Login, english);
    draft.title = SecretString("  Mail ");
    draft.set(FieldId::Username, "  ana ");
    draft.set(FieldId::Password, " pw ");
    draft.set(FieldId::Notes, " note ");
    // All bits set makes the fixed bits of a version 4 UUID visible: they turn the third group
    // into 4fff and the fourth into bfff, as checked below.
    FixedRandom random(std::vector<std::uint8_t>(16, 0xff));
    const auto item = draft.build_item(std::nullopt, FixedClock(1234), random);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->id.to_string(), "ffffffff-ffff-4fff-bfff-ffffffffffff");
    EXPECT_EQ(item->created_at, 1234);
    EXPECT_EQ(item->updated_at, 1234);
    EXPECT_FALSE(item->favorite);
    // Title and username lose their outer spaces; password and notes keep them, since a space
    // there may be part of the value.
    EXPECT_EQ(item->title.view(), "Mail");
    EXPECT_EQ(item->notes.view(), " note ");
    EXPECT_EQ(item->content.login()->username.view(), "ana");
    EXPECT_EQ(item->content.login()->password.view(), " pw ");
    EXPECT_TRUE(item->content.login()->urls.empty());
}

// A new item needs a random id, and without random bytes the process stops instead of returning an
// error. The block runs in a child process, whose error output must match the given text.
TEST(BuildItemDeathTest, StopsWhenTheRandomSourceFails) {
    const Draft draft = Draft::make(ContentKind::SecureNote, english);
    EXPECT_DEATH(
        {
            FailingRandom random;
            (void)draft.build_item(std::nullopt, platform::system_clock(), random);
        },
        "could not retrieve random bytes for uuid: ");
}

TEST(BuildItem, KeepsTheExistingItemsPartsAndMovesTimeForward) {
    Item existing = login_item("u", "p", {});
    existing.favorite = true;
    existing.archived_at = 77;
    existing.site_icon = SiteIcon{"example.com", "image/png", {}, std::nullopt, 5, std::nullopt};
    existing.updated_at = 5000;
    // Copied now, because the item is moved from before the ids are compared.
    const ItemId id = existing.id;
    const Draft draft = Draft::from_item(existing, english);

    // The new time is the clock's, but at least one more than the item's last: with the clock held
    // at 5000 the two saves give 5001 and 5002. Each save therefore has a later time than the one
    // before, even if the clock stands still.
    FixedClock clock(5000);
    auto first = draft.build_item(std::move(existing), clock);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->updated_at, 5001) << "a save within the same millisecond still moves on";
    auto second = draft.build_item(std::move(*first), clock);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->updated_at, 5002);
    EXPECT_EQ(second->id, id);
    EXPECT_EQ(second->created_at, 1000);
    EXPECT_TRUE(second->favorite);
    EXPECT_EQ(second->archived_at, 77);
    ASSERT_TRUE(second->site_icon.has_value());
    EXPECT_EQ(second->site_icon->site, "example.com");

    // Once the clock is ahead of the item, its time is used as it is.
    clock.set_millis(9000);
    EXPECT_EQ(draft.build_item(std::move(*second), clock)->updated_at, 9000);
    Item latest = login_item("u", "p", {});
    // At the largest value adding one would overflow, so the time stays where it is. This is the
    // one case in which it does not move forward.
    latest.updated_at = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(draft.build_item(std::move(latest), clock)->updated_at,
              std::numeric_limits<std::int64_t>::max());
}

TEST(BuildItem, TrimsAndFiltersTheLists) {
    Draft draft = Draft::make(ContentKind::Login, english);
    draft.urls = texts({" h.example ", "", "https://h.example/path", "ssh://host", "h.example"});
    // Tags, unlike URLs, are made unique after trimming: " a " and "a" become one. The last is an
    // ideographic space, so trimming has to know more than ASCII whitespace.
    draft.tags = texts({" a ", "a", "", "b", "\u3000"});
    // A field is dropped only if its trimmed label and its untrimmed value are both empty. The
    // second row goes; the third stays because its value is a space.
    draft.fields = {row(" pin ", "1234", true), row(" ", ""), row("", " ")};
    const auto item = draft.build_item(std::nullopt);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(views(item->content.login()->urls),
              (std::vector<std::string_view>{"https://h.example", "https://h.example/path",
                                             "ssh://host", "https://h.example"}));
    EXPECT_EQ(views(item->tags), (std::vector<std::string_view>{"a", "b"}));
    ASSERT_EQ(item->fields.size(), 2U);
    EXPECT_EQ(item->fields[0].label.view(), "pin");
    EXPECT_EQ(item->fields[0].kind, FieldKind::Concealed);
    EXPECT_EQ(item->fields[1].label.view(), "");
    EXPECT_EQ(item->fields[1].value.view(), " ");
}

// Kept positions index the lists of the item the draft came from. They act as a set: order and
// repeats do not matter, and positions past the end are ignored. So {2, 0} keeps "a" and "c" in
// their original order.
TEST(BuildItem, KeepsThePasskeysAndSignInsAtTheKeptPositions) {
    struct Row {
        const char* name;
        std::vector<std::uint64_t> kept;
        std::vector<std::string_view> names;
    };
    const Row rows[] = {
        {"second only", {1}, {"b"}},
        {"none", {}, {}},
        {"order of the list, not of the positions", {2, 0}, {"a", "c"}},
        {"repeats and positions past the end", {1, 1, 99}, {"b"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Item item = login_item("u", "", {});
        for (const char* name : {"a", "b", "c"}) {
            Passkey passkey;
            passkey.user_name = SecretString(name);
            item.content.login()->passkeys.push_back(passkey);
            item.content.login()->sign_ins.push_back(SignIn{SecretString(name), SecretString()});
        }
        // The item has to be filled before the draft is made and must be the same one passed to
        // build_item, or the positions would refer to another list.
        Draft draft = Draft::from_item(item, english);
        draft.kept_passkeys = row.kept;
        draft.kept_sign_ins = row.kept;
        const auto saved = draft.build_item(std::move(item));
        ASSERT_TRUE(saved.has_value());
        std::vector<std::string_view> passkeys;
        for (const Passkey& passkey : saved->content.login()->passkeys) {
            passkeys.push_back(passkey.user_name.view());
        }
        std::vector<std::string_view> sign_ins;
        for (const SignIn& sign_in : saved->content.login()->sign_ins) {
            sign_ins.push_back(sign_in.provider.view());
        }
        EXPECT_EQ(passkeys, row.names);
        EXPECT_EQ(sign_ins, row.names);
    }
}

// The password is left out of the saved item only while the network is open. The draft itself
// keeps it, so changing the security back to Wpa2 brings it back in the next build.
TEST(BuildItem, StoresAnOpenWifiWithoutPassword) {
    Draft draft = Draft::make(ContentKind::Wifi, english);
    draft.set(FieldId::Ssid, " home ");
    draft.set(FieldId::Password, "secret");
    draft.wifi_security = WifiSecurity::Open;
    auto item = draft.build_item(std::nullopt);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->content.wifi()->password.view(), "");
    EXPECT_EQ(item->content.wifi()->ssid.view(), "home");
    draft.wifi_security = WifiSecurity::Wpa2;
    EXPECT_EQ(draft.build_item(std::nullopt)->content.wifi()->password.view(), "secret");
}

TEST(BuildItem, FailsWithTheIdOfAValueThatDoesNotRead) {
    struct Row {
        const char* name;
        ContentKind kind;
        FieldId id;
        const char* text;
    };
    // The second row has month 13, the third a day that February lacks. In the last the year is so
    // large that the time in milliseconds does not fit in 64 bits, which has to be reported like
    // any other unreadable date.
    const Row rows[] = {
        {"one-time code", ContentKind::Login, FieldId::OneTimeCode, "not base32!"},
        {"card expiry", ContentKind::CreditCard, FieldId::Expiry, "13/30"},
        {"key expiry", ContentKind::ApiKey, FieldId::ExpiresAt, "2030-02-30"},
        {"key expiry past the millisecond range", ContentKind::ApiKey, FieldId::ExpiresAt,
         "9223372036854775807-12-31"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Draft draft = Draft::make(row.kind, english);
        draft.set(row.id, row.text);
        draft.set(FieldId::Secret, "s");
        // A failed build must leave the draft as it was, so that the user can correct the named
        // field and try again.
        const Draft before = draft;
        const auto built = draft.build_item(item_with(ItemContent(), "old"));
        ASSERT_FALSE(built.has_value());
        EXPECT_EQ(built.error(), row.id);
        EXPECT_EQ(draft, before);
        // build_content alone reports the same field, here without an existing login to build on.
        EXPECT_EQ(draft.build_content(nullptr, 0).error(), row.id);
    }
}

TEST(BuildItem, ReadsTheThreeTypedValues) {
    Draft login = Draft::make(ContentKind::Login, english);
    // The code is accepted in lower case and with spaces inside and around it.
    login.set(FieldId::OneTimeCode, " jbsw y3dp ");
    EXPECT_TRUE(login.build_item(std::nullopt)->content.login()->totp.has_value());
    Draft card = Draft::make(ContentKind::CreditCard, english);
    card.set(FieldId::Expiry, "08/30");
    EXPECT_EQ(card.build_item(std::nullopt)->content.credit_card()->expiry, (CardExpiry{8, 2030}));
    Draft key = Draft::make(ContentKind::ApiKey, portuguese);
    // The date is read in the order of the draft's language, here day first. The expected number
    // is midnight UTC on 31 December 2030 in milliseconds since 1970.
    key.set(FieldId::ExpiresAt, "31/12/2030");
    EXPECT_EQ(key.build_item(std::nullopt)->content.api_key()->expires_at, 1'924'905'600'000);
}

TEST(BuildItem, KeepsAnIdentitysAvatarAndDropsALoginsRecords) {
    Identity identity;
    identity.avatar = Avatar{SecretString("image/png"), SecretBytes(std::size_t{3})};
    Item person = item_with(identity);
    const Draft draft = Draft::from_item(person, english);
    const auto saved = draft.build_item(std::move(person));
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->content.identity()->avatar.has_value());

    Item login = login_item("u", "p", {"https://x"});
    login.content.login()->passkeys.resize(1);
    login.content.login()->previous_passwords.push_back(PreviousPassword{SecretString("o"), 1});
    // The item passed in below is still a login, but the kind of the converted draft decides.
    // Passkeys and previous passwords are parts of a login, so a card has no place for them.
    const KindChange change =
        Draft::from_item(login, english).convert_kind(ContentKind::CreditCard);
    const auto card = change.draft.build_item(std::move(login));
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->content.kind(), ContentKind::CreditCard);
}

// The existing login is only read: the result holds the new password and "old" in its history,
// while the caller's own object keeps its password and an empty history.
TEST(BuildContent, LeavesTheGivenLoginUnchanged) {
    Login existing;
    existing.password = SecretString("old");
    Draft draft = Draft::make(ContentKind::Login, english);
    draft.set(FieldId::Password, "new");
    const auto content = draft.build_content(&existing, 10);
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(history(*content->login()), std::vector<std::string>{"old"});
    EXPECT_EQ(existing.password.view(), "old");
    EXPECT_TRUE(existing.previous_passwords.empty());
}

}  // namespace
}  // namespace vorlamen::vault
