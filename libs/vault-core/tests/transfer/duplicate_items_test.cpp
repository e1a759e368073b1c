/*
 * Pins down when two vault items count as duplicates, and holds the index to the same answers as a
 * plain search through a list. Tables of small edits go through expect_changes, which copies a
 * sample item, edits the copy and compares the two in both directions. The randomised test runs
 * one import pass twice over the same items, first with is_duplicate_item and then with
 * DuplicateIndex, and compares the decisions item by item. In both passes an item is looked up
 * before it is added, since otherwise it would match itself.
 */
#include "vault/transfer/duplicate_items.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "vault/testing/sample_items.h"

namespace vorlamen::vault {
namespace {

using testing::text;

// The item must hold a login, because the pointer from content.login() is dereferenced without a
// test. The result refers into the item, so the edits in the tables change the copy in place.
Login& login_of(Item& item) {
    return *item.content.login();
}

// The flag is the answer expected after the edit: true marks details the comparison ignores, false
// marks those that tell two items apart.
struct Change {
    const char* name;
    std::function<void(Item&)> apply;
    bool duplicate;
};

void expect_changes(const Item& original, const std::vector<Change>& changes) {
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // A fresh copy for each row keeps edits from adding up; otherwise a row expecting true
        // could fail because of an earlier edit.
        Item changed = original;
        change.apply(changed);
        const std::vector<Item> others{changed};
        EXPECT_EQ(is_duplicate_item(original, others), change.duplicate);
        EXPECT_EQ(is_duplicate_item(changed, std::vector<Item>{original}), change.duplicate)
            << "the test is symmetric";
    }
}

// The first four rows expect a match, the rest expect none. Texts are compared exactly, so one
// capital letter or one space at the end is enough to differ. The rows that swap sites or custom
// fields need the sample's first two entries to be unequal, since swapping equal ones would change
// nothing.
TEST(IsDuplicateItem, LoginsMatchOnWhatAUserRecognises) {
    expect_changes(
        testing::sample_login(),
        {
            {"nothing changed", [](Item&) {}, true},
            {"another id, times, tags, favourite and icon",
             [](Item& i) {
                 i.id = testing::id_from_text("99999999-9999-4999-8999-999999999999");
                 i.created_at = 1;
                 i.updated_at = 2;
                 i.archived_at = 3;
                 i.tags = testing::texts({"other"});
                 i.favorite = !i.favorite;
                 i.site_icon = SiteIcon{};
             },
             true},
            {"another password history", [](Item& i) { login_of(i).previous_passwords.clear(); },
             true},
            {"another recipe", [](Item& i) { login_of(i).password_recipe.reset(); }, true},
            {"user name in another letter case",
             [](Item& i) { login_of(i).username = text("Ana@example.com"); }, false},
            {"title with a trailing space", [](Item& i) { i.title.append(" "); }, false},
            {"another password", [](Item& i) { login_of(i).password = text("x"); }, false},
            {"sites in another order",
             [](Item& i) { std::swap(login_of(i).urls[0], login_of(i).urls[1]); }, false},
            {"one site more", [](Item& i) { login_of(i).urls.push_back(text("https://c")); },
             false},
            {"no one-time code", [](Item& i) { login_of(i).totp.reset(); }, false},
            {"another code period",
             [](Item& i) {
                 // The code is built anew as a whole, so this row tests the period alone just as
                 // long as the other arguments equal those used in sample_login.
                 login_of(i).totp = testing::totp(testing::secret_bytes("12345678901234567890"),
                                                  TotpAlgorithm::SHA256, 8, 30);
             },
             false},
            {"a passkey's sign count", [](Item& i) { login_of(i).passkeys[0].sign_count = 8; },
             false},
            {"a passkey's creation time", [](Item& i) { login_of(i).passkeys[0].created_at = 0; },
             false},
            {"a sign-in's account",
             [](Item& i) { login_of(i).sign_ins[0].account = text("other"); }, false},
            {"notes", [](Item& i) { i.notes.append("\n"); }, false},
            {"custom fields in another order", [](Item& i) { std::swap(i.fields[0], i.fields[1]); },
             false},
            {"a custom field's kind", [](Item& i) { i.fields[0].kind = FieldKind::Text; }, false},
            {"a secure note with the same title, notes and fields",
             [](Item& i) { i.content = SecureNote{}; }, false},
        });
}

TEST(IsDuplicateItem, OtherKindsCompareEveryMember) {
    expect_changes(testing::sample_secure_note(),
                   {
                       {"another secure note with equal title, notes and fields",
                        [](Item& i) { i.tags.clear(); }, true},
                       {"its notes", [](Item& i) { i.notes = text("x"); }, false},
                   });
    // Unlike the card's own members, the site icon belongs to the item and is ignored, as it is
    // for logins.
    expect_changes(
        testing::sample_credit_card(),
        {
            {"the PIN", [](Item& i) { i.content.credit_card()->pin = text("1"); }, false},
            {"no expiry", [](Item& i) { i.content.credit_card()->expiry.reset(); }, false},
            {"the site icon", [](Item& i) { i.site_icon.reset(); }, true},
        });
    expect_changes(
        testing::sample_identity(),
        {
            {"the entity", [](Item& i) { i.content.identity()->entity = IdentityEntity::Person; },
             false},
            {"an address line", [](Item& i) { i.content.identity()->address.country = text("PT"); },
             false},
            {"the avatar", [](Item& i) { i.content.identity()->avatar.reset(); }, false},
        });
    expect_changes(
        testing::sample_api_key(),
        {
            {"the expiry", [](Item& i) { i.content.api_key()->expires_at.reset(); }, false},
            {"the host", [](Item& i) { i.content.api_key()->host = text("h"); }, false},
        });
    expect_changes(testing::sample_account(),
                   {
                       {"the code", [](Item& i) { i.content.account()->code = text("c"); }, false},
                   });
    // Wpa3 is passed in so that the reset has a value to remove; without one the copy would equal
    // the original.
    expect_changes(testing::sample_wifi("66666666-7777-4888-9999-aaaaaaaaaaaa", "Casa", "Casa 5G",
                                        "wifi pass", WifiSecurity::Wpa3),
                   {
                       {"the security", [](Item& i) { i.content.wifi()->security.reset(); }, false},
                   });
}

TEST(IsDuplicateItem, WalksTheListForAnyMatch) {
    const Item login = testing::sample_login();
    EXPECT_FALSE(is_duplicate_item(login, {}));
    // The match stands last, so a search that gave up after the first unequal item would be
    // caught. Cutting the list to its first two entries below removes the match and must turn the
    // answer.
    const std::vector<Item> others{testing::sample_secure_note(), testing::sample_api_key(),
                                   testing::sample_login()};
    EXPECT_TRUE(is_duplicate_item(login, others));
    EXPECT_FALSE(is_duplicate_item(login, std::span(others).first(2)));
}

// Items drawn from a few titles, notes and passwords, so that equal titles with other contents
// and exact duplicates are both frequent.
Item generated_item(std::mt19937& random) {
    Item item;
    // There are 6 titles, 2 notes, and either a secure note or one of 2 x 2 logins, which makes 6
    // x 2 x 5 = 60 different items. A round draws 40 + 60 = 100, so some must repeat.
    item.title = text("title " + std::to_string(random() % 6));
    item.notes = text(random() % 2 ? "" : "n");
    if (random() % 4 == 0) {
        item.content = SecureNote{};
    } else {
        Login login;
        login.username = text("user " + std::to_string(random() % 2));
        login.password = text("pw " + std::to_string(random() % 2));
        item.content = std::move(login);
    }
    return item;
}

TEST(DuplicateIndex, AnswersAsTheListWalk) {
    // The seed is fixed and the standard defines the engine's output, so a failing round comes
    // back the same on a new run.
    std::mt19937 random(20240601);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<Item> live;
        for (int i = 0; i < 40; ++i) {
            live.push_back(generated_item(random));
        }
        std::vector<Item> imported;
        for (int i = 0; i < 60; ++i) {
            imported.push_back(generated_item(random));
        }

        // The pass of an import: against the vault's items and the ones accepted so far.
        std::vector<bool> by_walk;
        std::vector<Item> accepted;
        for (const Item& item : imported) {
            // Of two equal new items the first is accepted and the second is a duplicate of it,
            // even when the vault holds neither.
            const bool duplicate =
                is_duplicate_item(item, live) || is_duplicate_item(item, accepted);
            by_walk.push_back(duplicate);
            if (!duplicate) {
                accepted.push_back(item);
            }
        }

        std::vector<bool> by_index;
        std::vector<Item> indexed_accepted;
        // At most 60 items are appended, so with this reservation emplace_back does not
        // reallocate, and references already given to the index stay valid.
        indexed_accepted.reserve(imported.size());
        DuplicateIndex index(live.size() + imported.size());
        for (const Item& item : live) {
            index.add(item);
        }
        for (const Item& item : imported) {
            const bool duplicate = index.has_duplicate(item);
            by_index.push_back(duplicate);
            if (!duplicate) {
                index.add(indexed_accepted.emplace_back(item));
            }
        }
        EXPECT_EQ(by_index, by_walk);
        EXPECT_EQ(indexed_accepted.size(), accepted.size());
    }
}

TEST(DuplicateIndex, EmptyAndDistinctTitles) {
    const DuplicateIndex empty;
    EXPECT_FALSE(empty.has_duplicate(testing::sample_login()));
    const Item note = testing::sample_secure_note();
    Item retitled = note;
    retitled.title = text("Home ");
    DuplicateIndex index;
    index.add(note);
    // A separately built item must match, so the index goes by content and not by the object's
    // identity.
    EXPECT_TRUE(index.has_duplicate(testing::sample_secure_note()));
    EXPECT_FALSE(index.has_duplicate(retitled));
}

}  // namespace
}  // namespace vorlamen::vault
