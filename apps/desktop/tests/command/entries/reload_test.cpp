/*
 * Writes items and server rows into a real vault store in a temporary folder, reloads, and checks
 * the list entries, review count, notices and icons that come out. A VaultView and a ReloadMemo
 * are carried from one reload to the next, so a second reload in a test can build on the first.
 * Store access goes through a guard that holds the vault's lock, and it is released before each
 * reload. The longest test compares reloads that build on earlier ones with reloads from nothing
 * after many kinds of change.
 */
#include "command/entries/reload.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command/entries/received.h"
#include "command/entries/search_text.h"
#include "platform/testing/fixed_clock.h"
#include "vault/base/encoding.h"
#include "vault/security/security_state.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/people_rows.h"
#include "vault/store/server_rows.h"
#include "vault/store/unlock.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::command {
namespace {

using vault::ItemGrantee;
using vault::ItemOwner;
using vault::ItemPermission;

// 2001-01-01, after the expired card's month.
constexpr std::int64_t now_millis = 978'307'200'000;

class ReloadTest : public ::testing::Test {
  protected:
    ReloadTest()
        : vault_(std::make_shared<sync::SharedVault>(
              vault::testing::create_store(dir_ / "vault.sqlite", account_))) {}

    // Locks the vault and returns its store. The guard stays held until release() or the next
    // call, so a test that uses the store directly calls release() before reload().
    vault::VaultStore& store() {
        // Tests run on one thread and hold no other guard: the lock is free.
        guard_.reset();
        // The old guard has to be gone by now: the argument takes the lock before emplace would
        // destroy a guard still held, and the thread would wait for itself.
        guard_.emplace(*vault_->lock());
        return guard_->store();
    }
    void release() { guard_.reset(); }

    // Returns the item so that a test can keep its id, or change it and save it again as an edit.
    // The lock is released on the way out.
    vault::Item save(vault::Item item) {
        EXPECT_TRUE(vault::save_item(store(), item).has_value());
        release();
        return item;
    }
    // Starts from a note and swaps its content for a login. Calls that leave the password out all
    // share the same one, which counts as reuse, so the test of the review count gives each login
    // its own argument.
    vault::Item login(std::string title, std::vector<std::string> urls = {},
                      std::string username = "me",
                      std::string password = "correct horse battery staple 9!") {
        vault::Item item = vault::testing::note_item(title);
        vault::Login login;
        login.username = vault::SecretString(username);
        login.password = vault::SecretString(password);
        for (const std::string& url : urls) {
            login.urls.emplace_back(url);
        }
        item.content = std::move(login);
        return item;
    }
    // Gives a saved item the row a sync would have brought. Owner, grantee, level, count and
    // deletion drive the entry's flags, while the key, signature and ciphertext fields hold filler
    // bytes. It returns void because ASSERT_TRUE leaves the function with a plain return.
    void server_row(const vault::ItemId& id, ItemOwner owner, ItemGrantee grantee,
                    ItemPermission level, std::uint32_t access_count = 1,
                    bool owner_deleted = false, std::int64_t updated_at = 1) {
        vault::ServerItemRow row;
        row.id = id;
        row.version = 1;
        row.key_epoch = 1;
        row.ciphertext = vault::Bytes{1};
        row.author = vault::IdBytes{7};
        row.signature.fill(0x55);
        row.permission = level;
        row.level = level;
        row.item_key_epoch = 1;
        row.grantee_key_epoch = 1;
        row.wrapped_key.enc.fill(0x11);
        row.wrapped_key.ciphertext = vault::Bytes(48, 0x22);
        row.granted_by = vault::IdBytes{8};
        row.access_signature.fill(0x66);
        row.updated_at = updated_at;
        row.owner = owner;
        row.owner_deleted = owner_deleted;
        row.access_count = access_count;
        row.grantee = grantee;
        ASSERT_TRUE(vault::upsert_server_item(store(), row, true).has_value());
        release();
    }

    // Uses the same view and memo each time, so only the first call in a test starts from nothing.
    ReloadOutcome reload() { return reload_vault(view_, memo_, vault_.get(), clock_); }
    // Finds the first entry with the title, so titles within a test need to differ. A miss is
    // recorded as a failure and the first entry is returned, which lets the remaining checks run.
    // The reference belongs to the current list, so it is fetched anew after a reload.
    const ListEntry& entry(std::string_view title) {
        for (const ListEntry& e : view_.entries->entries()) {
            if (e.title == title) {
                return e;
            }
        }
        ADD_FAILURE() << "no entry " << title;
        return (*view_.entries)[0];
    }
    ItemOwner me() const { return {ItemOwner::Kind::User, account_.row.id}; }
    ItemGrantee to_me() const { return {ItemGrantee::Kind::User, account_.row.id}; }

    // The order of these members matters: the constructor builds vault_ from dir_ and account_,
    // which must exist by then. Destruction runs backwards, so the guard goes before the vault it
    // locks, and the vault before the folder with its file.
    vault::testing::TempDir dir_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
    std::shared_ptr<sync::SharedVault> vault_;
    std::optional<sync::SharedVault::Guard> guard_;
    platform::testing::FixedClock clock_{now_millis};
    VaultView view_;
    ReloadMemo memo_;
};

TEST_F(ReloadTest, FlagsFollowTheServerRows) {
    const vault::IdBytes other{9};
    const vault::IdBytes space{5};
    struct Row {
        const char* title;
        // Without an owner no server row is written, as for an item that has never been synced.
        std::optional<ItemOwner> owner;
        ItemGrantee grantee;
        ItemPermission level;
        std::uint32_t count;
        bool owner_deleted;
        // mine, in_space, shared_with_me, shared, owner_deleted, can_edit, can_manage
        std::array<bool, 7> flags;
    };
    // A count above 1 marks an item as shared, except in a space. Only a grant made directly to
    // the user sets shared_with_me; the "group" row is shared without it. "owner gone" has the
    // Manage level, yet a deleted owner takes away both editing and managing.
    const std::vector<Row> rows{
        {"never synced",
         std::nullopt,
         {},
         ItemPermission::View,
         1,
         false,
         {true, false, false, false, false, true, true}},
        {"own",
         me(),
         to_me(),
         ItemPermission::Manage,
         1,
         false,
         {true, false, false, false, false, true, true}},
        {"shared by me",
         me(),
         to_me(),
         ItemPermission::Manage,
         3,
         false,
         {true, false, false, true, false, true, true}},
        {"space",
         ItemOwner{ItemOwner::Kind::Space, space},
         {ItemGrantee::Kind::Space, space},
         ItemPermission::Edit,
         4,
         false,
         {false, true, false, false, false, true, false}},
        {"with me",
         ItemOwner{ItemOwner::Kind::User, other},
         to_me(),
         ItemPermission::View,
         2,
         false,
         {false, false, true, true, false, false, false}},
        {"group",
         ItemOwner{ItemOwner::Kind::User, other},
         {ItemGrantee::Kind::Group, space},
         ItemPermission::Edit,
         2,
         false,
         {false, false, false, true, false, true, false}},
        {"owner gone",
         ItemOwner{ItemOwner::Kind::User, other},
         to_me(),
         ItemPermission::Manage,
         2,
         true,
         {false, false, true, true, true, false, false}},
    };
    for (const Row& row : rows) {
        const vault::Item item = save(vault::testing::note_item(row.title));
        // The server row refers to the item by id, so the item is saved first.
        if (row.owner) {
            server_row(item.id, *row.owner, row.grantee, row.level, row.count, row.owner_deleted);
        }
    }
    ASSERT_FALSE(reload().failed);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        const ListEntry& e = entry(row.title);
        EXPECT_EQ((std::array<bool, 7>{e.mine, e.in_space, e.shared_with_me, e.shared,
                                       e.owner_deleted, e.can_edit, e.can_manage}),
                  row.flags);
    }
    EXPECT_EQ(entry("space").space_id, space);
}

TEST_F(ReloadTest, DetailsMainFieldsAndSiteKeys) {
    // The first address gives the key "example.com:8443", in lower case and with its unusual port.
    // The user name serves as the detail.
    save(login("port", {"https://Example.COM:8443/x", "https://b.example"}));
    // 443 is the usual https port and is dropped from the key. With no user name, the detail falls
    // back to the site.
    save(login("default port", {"https://Example.com:443/"}, ""));
    // The first address is http, so there is no site key, even though an https one follows.
    save(login("http first", {"http://a.example", "https://b.example"}));
    // The blank address is skipped, and the bare host after it counts as a site.
    save(login("bare host", {"  ", "example.com"}));
    vault::Item provider = login("sso", {}, "me", "");
    // The unknown provider is passed over, and " github " is recognised in spite of its spaces and
    // written as "GitHub". With an empty password, the user name becomes the main field.
    provider.content.login()->sign_ins.push_back({vault::SecretString("unknown"), {}});
    provider.content.login()->sign_ins.push_back({vault::SecretString(" github "), {}});
    save(provider);
    vault::Item card = vault::testing::note_item("card");
    vault::CreditCard card_record;
    card_record.cardholder_name = vault::SecretString("  ana souza ");
    card_record.number = vault::SecretString("4242 4242 4242 4242");
    card.content = std::move(card_record);
    save(card);
    vault::Item short_card = vault::testing::note_item("short card");
    vault::CreditCard short_record;
    // Three digits are fewer than the four that would be displayed, so card_digits stays empty and
    // does not show the whole number.
    short_record.number = vault::SecretString("123");
    short_card.content = std::move(short_record);
    save(short_card);
    // Both identities hold the same tax id and differ only in the entity. The person's is
    // concealed and kept out of the search text, the company's is shown and can be searched for.
    for (const auto entity : {vault::IdentityEntity::Person, vault::IdentityEntity::Company}) {
        vault::Item identity = vault::testing::note_item(
            entity == vault::IdentityEntity::Person ? "person" : "company");
        vault::Identity record;
        record.entity = entity;
        record.tax_id = vault::SecretString("123.456.789-09");
        identity.content = std::move(record);
        save(identity);
    }
    ASSERT_FALSE(reload().failed);

    EXPECT_EQ(entry("port").site_key(), "example.com:8443");
    EXPECT_EQ(entry("port").detail, "me");
    EXPECT_EQ(entry("port").main_field, field_password);
    EXPECT_EQ(entry("default port").site_key(), "example.com");
    EXPECT_EQ(entry("default port").detail, "example.com");
    EXPECT_FALSE(entry("http first").site_key().has_value());
    EXPECT_EQ(entry("bare host").site_key(), "example.com");
    EXPECT_EQ(entry("sso").sign_in_provider(), "GitHub");
    EXPECT_EQ(entry("sso").main_field, field_username);
    EXPECT_EQ(entry("card").card_digits, "•••• 4242");
    EXPECT_EQ(entry("card").detail, "ANA SOUZA");
    EXPECT_EQ(entry("card").card_brand, 0);  // Visa
    EXPECT_EQ(entry("short card").card_digits, "");
    std::string dots;
    // Twelve dots stand for a tax id of fourteen characters, so their number does not follow the
    // length of the value.
    for (int i = 0; i < 12; ++i) {
        dots += "•";
    }
    EXPECT_EQ(entry("person").detail, dots);
    EXPECT_TRUE(entry("person").detail_concealed);
    EXPECT_FALSE(contains_word(entry("person").search_text, "456"));
    EXPECT_EQ(entry("company").detail, "123.456.789-09");
    EXPECT_TRUE(contains_word(entry("company").search_text, "456"));
}

TEST_F(ReloadTest, SortsLiveBeforeTrashedByLowerCasedTitle) {
    save(vault::testing::note_item("beta"));
    save(vault::testing::note_item("Alpha"));
    save(vault::testing::note_item("alpha"));
    const vault::Item gone = save(vault::testing::note_item("aaa gone"));
    ASSERT_TRUE(vault::trash_item(store(), gone.id, 42).has_value());
    release();
    ASSERT_FALSE(reload().failed);
    std::vector<std::string> titles;
    for (const ListEntry& e : view_.entries->entries()) {
        titles.emplace_back(e.title);
    }
    // The trashed entry is placed by its title like the others, so "aaa gone" leads the list.
    // "Alpha" and "alpha" are the same text in lower case and both come before "beta".
    EXPECT_EQ(titles, (std::vector<std::string>{"aaa gone", "Alpha", "alpha", "beta"}));
    EXPECT_TRUE(entry("aaa gone").trashed);
    EXPECT_EQ(entry("aaa gone").trashed_at, 42);
}

TEST_F(ReloadTest, CountsItemsToReviewAndPublishesTheReuseMaps) {
    save(login("reused a", {}, "me", "same strong password 42!"));
    save(login("reused b", {}, "me", "same strong password 42!"));
    save(login("weak", {}, "me", "abc"));
    vault::Item archived = login("archived weak", {}, "me", "abc");
    archived.archived_at = 1;
    save(archived);
    vault::Item card = vault::testing::note_item("expired");
    vault::CreditCard record;
    // January 2000 lies well before the fixed clock's 2001-01-01, so this card has expired.
    record.expiry = vault::CardExpiry{1, 2000};
    card.content = std::move(record);
    save(card);
    const vault::Item view_only = save(login("not mine", {}, "me", "abc"));
    server_row(view_only.id, {ItemOwner::Kind::User, vault::IdBytes{9}}, to_me(),
               ItemPermission::View);

    const ReloadOutcome outcome = reload();
    ASSERT_NE(outcome.review_context, nullptr);
    // The four are the two logins that share a password, the weak login and the expired card. The
    // archived login and the one with only the View level have the same weak password as "weak"
    // but are not counted.
    EXPECT_EQ(view_.review_count, 4u);

    // The maps equal those built from the live unarchived items.
    const vault::SecurityState state = vault::SecurityState::load(store());
    std::vector<vault::SharedItem> live = vault::list_live_items(store());
    release();
    const vault::ReviewContext expected = vault::ReviewContext::build(state.salt.view(), live);
    EXPECT_EQ(outcome.review_context->uses, expected.uses);
    EXPECT_EQ(outcome.review_context->owner, expected.owner);
}

TEST_F(ReloadTest, AFailingFirstPassKeepsTheView) {
    save(vault::testing::note_item("note"));
    ASSERT_FALSE(reload().failed);
    // Keeping the pointer lets the check below require the very same list, not merely an equal
    // one.
    const auto entries = view_.entries;
    // Values set by hand that this vault would not produce, so a reload that touched them before
    // failing would be noticed.
    view_.spaces = {SpaceRef{"Family", {}}};
    view_.review_count = 2;
    // A row whose nonce the cache never saw and that does not open.
    vault::testing::raw_exec(dir_ / "vault.sqlite", "UPDATE items SET nonce = x'00'");
    ::testing::internal::CaptureStderr();
    const ReloadOutcome outcome = reload();
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.review_context, nullptr);
    EXPECT_EQ(view_.entries, entries);
    EXPECT_EQ(view_.spaces.size(), 1u);
    EXPECT_EQ(view_.review_count, 2u);
    EXPECT_EQ(logged.find("vorlamen: could not read the vault: "), 0u) << logged;
    // The only newline found is the last character, so the message takes up one line.
    EXPECT_EQ(logged.find('\n'), logged.size() - 1) << "one line";
}

TEST_F(ReloadTest, ALockedReloadEmptiesEverything) {
    save(vault::testing::note_item("note"));
    ASSERT_FALSE(reload().failed);
    ASSERT_EQ(view_.entries->size(), 1u);
    // Set to a value other than zero, so that the check for 0 shows it was cleared.
    view_.review_count = 3;
    // A null vault counts as locked: the list pointer becomes null, not an empty list, and the
    // memo forgets what it held.
    const ReloadOutcome outcome = reload_vault(view_, memo_, nullptr, clock_);
    EXPECT_TRUE(outcome.locked);
    EXPECT_EQ(view_.entries, nullptr);
    EXPECT_EQ(view_.review_count, 0u);
    EXPECT_TRUE(memo_.empty());
    EXPECT_EQ(outcome.review_context, nullptr);

    // Here the vault pointer is still there but the vault is closed, and that must be reported as
    // locked too.
    vault_->close();
    EXPECT_TRUE(reload().locked);
}

// The brackets and the mark after each text keep different lists apart: {"a", "b"} gives "[a;b;]"
// and {"ab"} gives "[ab;]", while an empty list gives "[]".
template <typename Texts>
std::string joined(const Texts& texts) {
    std::string out = "[";
    for (const std::string_view text : texts) {
        out += std::string(text) + ";";
    }
    return out + "]";
}

// Entries as comparable text, icons by format and bytes, tags with their ids and the search keys.
std::vector<std::string> dump(const VaultView& view) {
    std::vector<std::string> out;
    const EntryList& list = *view.entries;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ListEntry& e = list[i];
        std::string line = e.id.to_string() + "|" + std::string(e.title) + "|" +
                           std::string(e.detail) + "|" + std::string(e.search_text) + "|" +
                           std::string(e.site_key().value_or("-")) + "|" +
                           std::to_string(e.trashed_at.value_or(-1)) + (e.favorite ? "F" : "") +
                           (e.archived ? "A" : "") + (e.shared ? "S" : "") + "|" +
                           (e.icon ? std::to_string(static_cast<int>(e.icon->format)) + ":" +
                                         std::to_string(e.icon->bytes.size())
                                   : "none");
        line += "|" + std::string(e.username) + "|" + std::string(e.card_digits) + "|" +
                std::string(e.sort_key) + "|" + std::string(e.folded_title()) + "|" +
                std::string(e.sign_in_provider().value_or("-")) + "|" + joined(e.urls) +
                joined(e.passkey_sites) + joined(e.tags()) + joined(e.folded_tags());
        // Ids are written with their texts, so two lists that number the same tags differently do
        // not compare equal.
        for (const std::uint32_t id : e.tag_ids()) {
            line += " " + std::string(list.tag(id)) + "=" + std::string(list.folded_tag(id));
        }
        // The key's offset and size cut this entry's part out of the common search text. The
        // offset itself stays out of the line, since equal texts may lie at different places in
        // two lists.
        const SearchKey& key = list.search_keys()[i];
        line += "|" + std::string(list.search_texts().substr(key.offset, key.size)) + "|" +
                std::to_string(key.title_size) + "," + std::to_string(key.flags) + "," +
                std::to_string(key.kind);
        out.push_back(line);
    }
    for (std::uint32_t id = 0; id < list.tag_count(); ++id) {
        out.push_back("tag " + std::string(list.tag(id)) + "=" + std::string(list.folded_tag(id)));
    }
    // Looking up each id must lead back to its own position, which checks the index along with the
    // entries.
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list.index_of(list[i].id), i);
    }
    out.push_back("review " + std::to_string(view.review_count));
    return out;
}

TEST_F(ReloadTest, IncrementalEqualsFull) {
    // The steps below change these three items in place and save them again, so each step starts
    // from what the earlier ones left. Reordering the steps changes what they test.
    vault::Item bank = save(login("Bank", {"https://bank.example"}));
    vault::Item mail = save(login("Mail", {"https://mail.example"}, "me", "abc"));
    vault::Item note = save(vault::testing::note_item("Note"));
    vault::SiteIcon icon;
    icon.site = "bank.example";
    icon.media_type = "image/png";
    icon.data = vault::Bytes{1, 2, 3};
    icon.fetched_at = 5;

    // Right after a full build, an edit that keeps every entry's place patches the last list, which
    // then holds the replaced texts: `patched` steps see them.
    struct Step {
        const char* name;
        // Only true is checked, through dead_bytes(). With false a step makes no claim about how
        // its list was built.
        bool patched;
        std::function<void()> run;
    };
    const std::vector<Step> steps{
        {"password", true,
         [&] {
             bank.content.login()->password = vault::SecretString("other one 7!");
             save(bank);
         }},
        {"same sort key", false,
         [&] {
             // Only the case of the title changes, so it still lowers to "bank", while the second
             // address changes other texts of the entry.
             bank.title = vault::SecretString("bank");
             bank.content.login()->urls.emplace_back("https://bank.example/two");
             save(bank);
         }},
        {"tags", false,
         [&] {
             mail.tags = {vault::SecretString("Work"), vault::SecretString("home")};
             save(mail);
         }},
        {"same tags", true,
         [&] {
             // The tags were set by the step before and stay as they are, so this edit leaves both
             // the tag list and the entry's place alone.
             mail.notes = vault::SecretString("more");
             save(mail);
         }},
        {"edit", false,
         [&] {
             bank.title = vault::SecretString("Bank of Ana");
             save(bank);
         }},
        {"trash", false,
         [&] {
             ASSERT_TRUE(vault::trash_item(store(), note.id, 7).has_value());
             release();
         }},
        {"restore", false,
         [&] {
             ASSERT_TRUE(vault::restore_item(store(), note.id).has_value());
             release();
         }},
        {"archive", false,
         [&] {
             mail.archived_at = 3;
             save(mail);
         }},
        {"favourite", false,
         [&] {
             note.favorite = true;
             save(note);
         }},
        {"access count", false,
         [&] { server_row(bank.id, me(), to_me(), ItemPermission::Manage, 3); }},
        {"icon", false,
         [&] {
             bank.site_icon = icon;
             save(bank);
         }},
        {"salt and dismissal", false,
         [&] {
             // Archived items are not counted for review, so this login with the weak password
             // "abc" is taken out of the archive before its finding is dismissed.
             mail.archived_at.reset();
             save(mail);
             ASSERT_TRUE(vault::dismiss_finding(store(), mail.id, vault::FindingKind::Weak, clock_)
                             .has_value());
             release();
         }},
        {"sync write", false,
         [&] {
             // A commit that changes no item: the reload has to come out the same as a full one.
             ASSERT_TRUE(vault::write_sync_cursor(store(), 9).has_value());
             release();
         }},
        {"reused password", false, [&] { save(login("Bank again", {}, "you", "other one 7!")); }},
        {"another dismissal", false,
         [&] {
             // The first step gave this login the password "other one 7!", and "Bank again" now
             // has it as well. That reuse is the finding dismissed here.
             ASSERT_TRUE(
                 vault::dismiss_finding(store(), bank.id, vault::FindingKind::Reused, clock_)
                     .has_value());
             release();
         }},
        {"card", false,
         [&] {
             vault::Item card = vault::testing::note_item("Card");
             vault::CreditCard record;
             record.number = vault::SecretString("4111111111111111");
             // The clock stands at 2001-01-01 when the card is added. The next step moves it to
             // 2001-03-12, into the card's last month, and writes nothing, so any difference comes
             // from time alone.
             record.expiry = vault::CardExpiry{3, 2001};
             card.content = std::move(record);
             save(card);
         }},
        {"seventy days later", false, [&] { clock_.advance(std::chrono::days(70)); }},
        {"another connection's commit", false,
         [&] {
             // The update goes to the database file directly and not through the store the fixture
             // holds, so the reload has to notice a change that its own store did not make.
             vault::testing::raw_exec(dir_ / "vault.sqlite",
                                      "UPDATE items SET trashed_at = 11 WHERE id = x'" +
                                          vault::encode_hex(note.id.span()) + "'");
         }},
        {"save rolled back", false,
         [&] {
             {
                 // The transaction is never committed and ends with this block, which undoes the
                 // save. The lock is released only afterwards, as the transaction still needs the
                 // open store. The new title is set on a copy, so mail keeps matching what is
                 // stored.
                 vault::VaultStore& open = store();
                 auto transaction = open.transaction();
                 ASSERT_TRUE(transaction.has_value());
                 vault::Item renamed = mail;
                 renamed.title = vault::SecretString("Rolled back");
                 ASSERT_TRUE(vault::save_item(open, renamed).has_value());
             }
             release();
         }},
        {"locked and unlocked", false,
         [&] {
             vault::VaultStore& open = store();
             // The store is locked and opened again while the view and memo from before are kept.
             // The edit that follows must still lead to the same result as a full reload.
             open.lock();
             ASSERT_TRUE(vault::unlock_account(open, account_.key()).has_value());
             release();
             bank.title = vault::SecretString("Bank after unlock");
             save(bank);
         }},
    };
    ASSERT_FALSE(reload().failed);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Copied before the step runs, because the reload changes the images in the view.
        const IconImages before = view_.icon_images;
        step.run();
        ASSERT_FALSE(reload().failed);
        if (step.patched) {
            EXPECT_GT(view_.entries->dead_bytes(), 0u);
        }
        // An empty view and memo leave nothing to build on, so this reload reads everything from
        // the same store at the same clock time and serves as the measure for the other.
        VaultView full;
        ReloadMemo fresh;
        ASSERT_FALSE(reload_vault(full, fresh, vault_.get(), clock_).failed);
        EXPECT_EQ(dump(view_), dump(full));
        EXPECT_EQ(view_.spaces, full.spaces);
        // An icon whose key, format and bytes stayed keeps its image.
        for (const auto& [key, image] : view_.icon_images) {
            // An icon that is new in this step has no earlier image to compare with and is
            // skipped.
            if (const auto kept = before.find(key); kept != before.end()) {
                EXPECT_EQ(kept->second, image);
            }
        }
    }
    // The loop over the images proves nothing if there are none, so this makes sure that the icon
    // set earlier has lasted to the end.
    EXPECT_NE(entry("Bank after unlock").icon, nullptr);
}

TEST_F(ReloadTest, AnnouncesLaterSharesOnly) {
    const vault::IdBytes owner{9};
    const vault::Item first = save(vault::testing::note_item("first share"));
    server_row(first.id, {ItemOwner::Kind::User, owner}, to_me(), ItemPermission::Edit, 2, false,
               10);
    // Before any completed sync nothing is written.
    ASSERT_FALSE(reload().wrote_received);
    EXPECT_TRUE(view_.received_notices.empty());
    // The outer result says whether reading worked, and the optional inside it is empty as long as
    // no record has been written.
    EXPECT_FALSE(read_seen_received(store()).value().has_value());
    // A stored cursor stands for a completed sync. The first reload after it records the shares
    // already there as seen, so they do not appear as news.
    ASSERT_TRUE(vault::write_sync_cursor(store(), 4).has_value());
    release();
    EXPECT_TRUE(reload().wrote_received);
    EXPECT_TRUE(view_.received_notices.empty());
    EXPECT_EQ(*read_seen_received(store()).value(), std::set<vault::ItemId>{first.id});
    release();

    vault::ContactRow contact;
    contact.id = owner;
    contact.email = "owner@example.com";
    ASSERT_TRUE(vault::upsert_contact(store(), contact).has_value());
    release();
    const vault::Item older = save(vault::testing::note_item("older"));
    server_row(older.id, {ItemOwner::Kind::User, owner}, to_me(), ItemPermission::View, 2, false,
               20);
    const vault::Item newer = save(vault::testing::note_item("newer"));
    server_row(newer.id, {ItemOwner::Kind::User, owner}, to_me(), ItemPermission::Manage, 2, false,
               30);
    vault::Item archived = vault::testing::note_item("archived share");
    archived.archived_at = 1;
    save(archived);
    // This share has the latest time, 40, but its item is archived, so it must not appear among
    // the notices.
    server_row(archived.id, {ItemOwner::Kind::User, owner}, to_me(), ItemPermission::View, 2, false,
               40);
    // A reload does not mark the notices as seen, so the second round finds the same two. They are
    // ordered from the latest change to the earliest, 30 before 20.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(reload().wrote_received);
        ASSERT_EQ(view_.received_notices.size(), 2u);
        EXPECT_EQ(view_.received_notices[0].title, "newer");
        EXPECT_EQ(view_.received_notices[0].level, 2);
        // The address comes from the contact row whose id equals the item's owner.
        EXPECT_EQ(view_.received_notices[0].sharer_email, "owner@example.com");
        EXPECT_EQ(view_.received_notices[1].title, "older");
    }
    // Once the ids of all three are recorded as seen, the next reload has nothing left to
    // announce.
    ASSERT_TRUE(write_seen_received(store(), {first.id, older.id, newer.id}).has_value());
    release();
    reload();
    EXPECT_TRUE(view_.received_notices.empty());

    // A repeated "items" empties the notices without a word.
    const std::string repeated = R"({"items":[],"items":[]})";
    // The JSON text is written as raw bytes under the name the seen ids are read from, so the next
    // reload meets it as the stored record.
    ASSERT_TRUE(
        vault::write_record(store(), received_record_name,
                            vault::ByteView(reinterpret_cast<const std::uint8_t*>(repeated.data()),
                                            repeated.size()))
            .has_value());
    release();
    reload();
    EXPECT_TRUE(view_.received_notices.empty());
}

}  // namespace
}  // namespace vorlamen::command
