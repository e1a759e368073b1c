/*
 * Checks what the details model says about a vault item: its notices, rows, dates, access and move
 * rule. A test saves items into a fresh store, may add a server row, a contact or a breach record
 * for them, then builds the model at one fixed time and compares the result. The later tests take
 * the shorter path, where read_item_facts feeds action_flags_of or ActionFlagsCache, and hold it
 * to the flags of the full model. Expected texts contain formatted dates, so the time zone and the
 * locale are part of the setup.
 */
#include "command/details/model/details_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "vault/crypto/code_text.h"
#include "vault/crypto/safety_code.h"
#include "vault/security/security_state.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/people_rows.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::command::details {
namespace {

using vault::ItemGrantee;
using vault::ItemOwner;
using vault::ItemPermission;
using vault::SecretString;

constexpr std::int64_t hour = 3'600'000;
constexpr std::int64_t day = 24 * hour;
// 2030-01-01T00:00:00Z.
constexpr std::int64_t now_ms = 1'893'456'000'000;
// A long password that is not weak, and a weak one.
constexpr std::string_view strong_password = "correct horse battery staple 9!";
constexpr std::string_view weak_password = "password";

// The order of the members matters: store_ is created from dir_ and account_, so both must stand
// before it. Destruction runs the other way, so the store is gone before its folder object.
class DetailsModelTest : public ::testing::Test {
  protected:
    DetailsModelTest() : store_(vault::testing::create_store(dir_ / "vault.sqlite", account_)) {
        // Dates are shown in local time. now_ms is midnight UTC on Jan 1, 2030, which a zone west
        // of UTC would show as Dec 31, 2029. The tzset call makes the C library take up the new
        // value.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // Puts English back even when a test that switched the locale ends early on a failed
    // assertion.
    ~DetailsModelTest() override { i18n::set_current_locale("en"); }

    // Tests also call this a second time with the same id to change a stored item, for example to
    // archive it or make it a favorite.
    vault::Item save(vault::Item item) {
        EXPECT_TRUE(vault::save_item(store_, item).has_value());
        return item;
    }
    // Every login is stored at once, ten days old and last changed two days before now_ms. Two
    // live logins with the same password count as reuse, so a test that expects an exact list of
    // findings must mind which passwords it has already saved.
    vault::Item login(std::string_view title, std::string_view password) {
        vault::Item item = vault::testing::note_item(title);
        vault::Login login;
        login.username = SecretString("me");
        login.password = SecretString(password);
        item.content = std::move(login);
        item.created_at = now_ms - 10 * day;
        item.updated_at = now_ms - 2 * day;
        return save(std::move(item));
    }
    // The prefix alone decides between a recovery code and a secret key, as the payload is a fixed
    // filler. The notes are a marker that lets a test prove they are not shown for another
    // person's code. The change time, one day before now_ms, is what appears as "Made on Dec 31,
    // 2029".
    vault::Item code_item(std::string_view email, std::string_view prefix) {
        std::array<std::uint8_t, vault::code_payload_bytes> bytes{};
        bytes.fill(0x42);
        vault::Item item = vault::testing::note_item("");
        item.content =
            vault::AccountCode{SecretString(email), vault::format_secret_key(bytes, prefix)};
        item.notes = SecretString("my own notes");
        item.updated_at = now_ms - day;
        return save(std::move(item));
    }
    // Adds the server's view of an item that is already saved: owner, permission and access count
    // are what the tests vary. Keys, ciphertext and signatures are filler bytes, so nothing here
    // may depend on decrypting or verifying them.
    void server_row(const vault::ItemId& id, ItemOwner owner, ItemPermission level,
                    std::uint32_t access_count = 1, bool owner_deleted = false) {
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
        row.updated_at = 1;
        row.owner = owner;
        row.owner_deleted = owner_deleted;
        row.access_count = access_count;
        row.grantee = {ItemGrantee::Kind::User, account_.row.id};
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on
        // without the row.
        ASSERT_TRUE(vault::upsert_server_item(store_, row, true).has_value());
    }
    // Gives an owner id an address that the model can show. Without such a row the owner's name in
    // the notice is empty.
    void contact(const vault::IdBytes& id, std::string email) {
        vault::ContactRow row;
        row.id = id;
        row.email = std::move(email);
        ASSERT_TRUE(vault::upsert_contact(store_, row).has_value());
    }
    // A security record under `salt` with one breached password.
    void breach(std::string_view password, std::uint32_t count) {
        // The fingerprint is taken over the salt's characters as written, not over decoded bytes.
        // The record must carry the same text, or the password's print would not match the key
        // under "breaches".
        const std::string salt = "AAAAAAAAAAAAAAAAAAAAAA==";
        const std::string print = vault::password_fingerprint(
            vault::ByteView(reinterpret_cast<const std::uint8_t*>(salt.data()), salt.size()),
            password);
        // The three closing braces end the count object, the breaches map and the record. A count
        // of 7 ends the text with {"count":7}}}.
        const std::string record = R"({"breach_check":true,"salt":")" + salt +
                                   R"(","breaches":{")" + print + R"(":{"count":)" +
                                   std::to_string(count) + "}}}";
        ASSERT_TRUE(vault::write_record(
                        store_, vault::security_record_name,
                        vault::ByteView(reinterpret_cast<const std::uint8_t*>(record.data()),
                                        record.size()))
                        .has_value());
    }
    // Overwrites any now_ms the caller set, so day counts are stable. On an error it records a
    // failure and returns an empty model, so callers should check the size of notices before they
    // index it. A test that expects the error has to call build_details_model itself.
    DetailsModel build(const vault::ItemId& id, ModelInputs inputs = {}) {
        inputs.now_ms = now_ms;
        auto model = build_details_model(store_, id, inputs);
        EXPECT_TRUE(model.has_value());
        return model ? std::move(*model) : DetailsModel{};
    }
    ItemOwner me() const { return {ItemOwner::Kind::User, account_.row.id}; }
    // Comparing the whole list checks the number, order and wording of the notices at once.
    static std::vector<std::string> texts(const DetailsModel& model) {
        std::vector<std::string> out;
        for (const Notice& notice : model.notices) {
            out.push_back(notice.text);
        }
        return out;
    }

    vault::testing::TempDir dir_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
    vault::VaultStore store_;
};

TEST_F(DetailsModelTest, TrashCountdown) {
    struct Row {
        const char* name;
        std::int64_t trashed;
        const char* when;
    };
    // The time left of 30 days is rounded down to whole days. Trashed 28 days and 1 hour ago
    // leaves 1 day 23 hours, so "tomorrow"; 29 days and 1 hour ago leaves 23 hours, so "today".
    // The smallest int64 is there because a plain now minus trashed would overflow.
    const Row rows[] = {
        {"30 days ago", now_ms - 30 * day, "Deleted for good today."},
        {"29 days 1 hour ago", now_ms - 29 * day - hour, "Deleted for good today."},
        {"28 days 1 hour ago", now_ms - 28 * day - hour, "Deleted for good tomorrow."},
        {"1 hour ago", now_ms - hour, "Deleted for good in 29 days."},
        {"just now", now_ms, "Deleted for good in 30 days."},
        {"long ago", std::numeric_limits<std::int64_t>::min(), "Deleted for good today."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const vault::Item item = login("trashed", strong_password);
        ASSERT_TRUE(vault::trash_item(store_, item.id, row.trashed).has_value());
        const DetailsModel model = build(item.id);
        ASSERT_FALSE(model.notices.empty());
        const Notice& notice = model.notices[0];
        EXPECT_EQ(notice.icon, "icons/trash.svg");
        EXPECT_TRUE(notice.text.ends_with(row.when)) << notice.text;
        EXPECT_TRUE(notice.text.starts_with("In the trash since ")) << notice.text;
        ASSERT_TRUE(notice.link.has_value());
        EXPECT_EQ(notice.link->action.kind, NoticeAction::Kind::RestoreFromTrash);
        EXPECT_EQ(model.trashed, row.trashed);
        // No findings in the trash.
        EXPECT_EQ(model.notices.size(), 1u);
    }
    // The other end of the range: adding 30 days to the largest int64 would overflow. Only the
    // presence of a notice is asked for, not its wording.
    const vault::Item far = login("far future", strong_password);
    ASSERT_TRUE(
        vault::trash_item(store_, far.id, std::numeric_limits<std::int64_t>::max()).has_value());
    EXPECT_FALSE(build(far.id).notices.empty());
}

// The item is both archived and trashed, and only the trash notice shows, though the archived flag
// stays true. The server row grants Edit, which gives access 1, and that is not enough for a
// restore link.
TEST_F(DetailsModelTest, TrashWithoutManageHasNoRestoreAndHidesTheArchive) {
    vault::Item item = login("shared", strong_password);
    item.archived_at = now_ms - day;
    save(item);
    ASSERT_TRUE(vault::trash_item(store_, item.id, now_ms - hour).has_value());
    server_row(item.id, me(), ItemPermission::Edit);
    const DetailsModel model = build(item.id);
    ASSERT_EQ(model.notices.size(), 1u);
    EXPECT_EQ(model.notices[0].icon, "icons/trash.svg");
    EXPECT_FALSE(model.notices[0].link.has_value());
    EXPECT_EQ(model.access, 1);
    EXPECT_TRUE(model.archived);
}

TEST_F(DetailsModelTest, ArchivedItemRestoresAndHasNoFindings) {
    vault::Item item = login("archived", weak_password);
    // Zero is a real archive time, the first day of 1970, and must not be read as "not archived".
    // The weak password would bring a finding on a live item, so the single notice shows that
    // findings are left out.
    item.archived_at = 0;
    save(item);
    const DetailsModel model = build(item.id);
    ASSERT_EQ(model.notices.size(), 1u);
    EXPECT_EQ(model.notices[0].text,
              "Archived on Jan 1, 1970. It stays out of search and the extension.");
    EXPECT_EQ(model.notices[0].link->action.kind, NoticeAction::Kind::Unarchive);
    EXPECT_EQ(model.move_rule, 2);
}

// The address of the item matches the account's own, which gives role 0. A recovery code offers a
// new one and hints at keepers, while a secret key has a notice without a link and no hint.
TEST_F(DetailsModelTest, OwnRecoveryCodeAndKey) {
    const vault::Item recovery = code_item(account_.row.email, vault::recovery_code_prefix);
    DetailsModel model = build(recovery.id);
    ASSERT_EQ(model.notices.size(), 1u);
    EXPECT_EQ(model.notices[0].icon, "icons/lock.svg");
    ASSERT_TRUE(model.notices[0].link.has_value());
    EXPECT_EQ(model.notices[0].link->label, "Make new");
    EXPECT_EQ(model.notices[0].link->action.kind, NoticeAction::Kind::NewRecoveryCode);
    EXPECT_EQ(model.account_role, 0);
    EXPECT_EQ(model.keep_hint, 1);
    EXPECT_EQ(model.move_rule, 2);
    EXPECT_EQ(model.dates, "Made on Dec 31, 2029");
    EXPECT_EQ(model.rows[model.default_row].field, DetailField::Code);

    ASSERT_TRUE(vault::trash_item(store_, recovery.id, now_ms).has_value());
    model = build(recovery.id);
    // Unlike findings, the notice about the user's own code stays in the trash. It comes after the
    // trash notice and loses its link.
    ASSERT_EQ(model.notices.size(), 2u);
    EXPECT_FALSE(model.notices[1].link.has_value());

    const vault::Item key = code_item(account_.row.email, vault::secret_key_prefix);
    model = build(key.id);
    ASSERT_EQ(model.notices.size(), 1u);
    EXPECT_EQ(model.keep_hint, 0);
    EXPECT_FALSE(model.notices[0].link.has_value());

    // The keepers come in through the inputs rather than from the store. They add one row that
    // can't be copied, placed just before the notes, so it is found at size minus 2.
    ShareSummary share;
    share.keepers_text = "Ana, Bia";
    ModelInputs with_keepers;
    with_keepers.share = share;
    model = build(key.id, with_keepers);
    ASSERT_GE(model.rows.size(), 3u);
    // Before the notes row.
    EXPECT_EQ(model.rows[model.rows.size() - 2].field, DetailField::KeptBy);
    EXPECT_EQ(model.rows[model.rows.size() - 2].text.view(), "Ana, Bia");
    EXPECT_EQ(model.rows[model.rows.size() - 2].label.view(), "Kept by");
    EXPECT_FALSE(model.rows[model.rows.size() - 2].copyable);
    EXPECT_EQ(model.rows.back().field, DetailField::Notes);
}

TEST_F(DetailsModelTest, HeldCodeOfAnotherPerson) {
    const vault::IdBytes other{9};
    const vault::Item held = code_item("maria@example.com", vault::recovery_code_prefix);
    server_row(held.id, {ItemOwner::Kind::User, other}, ItemPermission::View, 2);
    KeepingPerson maria{"maria@example.com", "Maria Souza", other};
    ModelInputs inputs;
    inputs.held = HeldFor{maria, ItemPermission::View};
    inputs.share.kept_for = maria;
    const DetailsModel model = build(held.id, inputs);
    ASSERT_EQ(model.notices.size(), 1u);
    EXPECT_EQ(model.notices[0].text,
              "Maria asked you to keep this code. If Maria loses the password, this is how they "
              "get back in.");
    EXPECT_EQ(model.notices[0].link->label, "Leave item");
    EXPECT_EQ(model.notices[0].link->action.kind, NoticeAction::Kind::Leave);
    EXPECT_EQ(model.subtitle, "Maria Souza's account");
    EXPECT_EQ(model.dates, "Made on Dec 31, 2029");
    // Sentences and owner_name use the first word of "Maria Souza", while the subtitle uses the
    // full name.
    EXPECT_EQ(model.owner_name, "Maria");
    EXPECT_EQ(model.account_role, 1);
    ASSERT_FALSE(model.rows.empty());
    const FieldRow& notes = model.rows.back();
    EXPECT_EQ(notes.field, DetailField::Notes);
    EXPECT_TRUE(
        notes.text.view().starts_with("Keep it to yourself. When Maria asks, reveal the code"));
    EXPECT_TRUE(notes.is_notes && notes.multiline && !notes.copyable);
    // The stored notes must not show in any row, since guidance for the keeper takes their place.
    for (const FieldRow& row : model.rows) {
        EXPECT_NE(row.text.view(), "my own notes");
    }
}

TEST_F(DetailsModelTest, ItemsSharedByAPerson) {
    const vault::IdBytes owner{9};
    contact(owner, "owner@example.com");
    const vault::Item manage = login("manage", weak_password);
    server_row(manage.id, {ItemOwner::Kind::User, owner}, ItemPermission::Manage, 3);
    DetailsModel model = build(manage.id);
    // The weak password may add findings after the sharing notice, so only the first entry is
    // compared here.
    ASSERT_FALSE(model.notices.empty());
    EXPECT_EQ(model.notices[0].text, "owner@example.com shared this item with you.");
    EXPECT_EQ(model.notices[0].icon, "icons/share-2.svg");
    // In these tests the move rule is 0 for the user's own live login and 1 for an item of another
    // owner held with View or Edit. It is 2 with Manage, and also for the user's own codes and
    // archived items.
    EXPECT_EQ(model.move_rule, 2);
    // The access count includes one access that is not a share, so 3 gives 2.
    EXPECT_EQ(model.share_count, 2u);
    EXPECT_EQ(model.owner_name, "owner@example.com");
    EXPECT_TRUE(model.on_server);

    const vault::Item view = login("view", weak_password);
    // An access count of 0 must give 0 shares. Taking 1 from the unsigned count without a check
    // would wrap to a huge number.
    server_row(view.id, {ItemOwner::Kind::User, owner}, ItemPermission::View, 0);
    model = build(view.id);
    // The password is as weak as before, yet the sharing notice stands alone: with View only, no
    // findings are listed.
    EXPECT_EQ(texts(model), std::vector<std::string>{
                                "owner@example.com shared this item with you. You can view it, not "
                                "edit it."});
    EXPECT_EQ(model.move_rule, 1);
    EXPECT_EQ(model.share_count, 0u);

    const vault::Item stranger = login("no contact", strong_password);
    server_row(stranger.id, {ItemOwner::Kind::User, vault::IdBytes{3}}, ItemPermission::Edit);
    EXPECT_EQ(build(stranger.id).notices[0].text,
              " shared this item with you. You can view and edit it.");
}

TEST_F(DetailsModelTest, SpacesAndDeletedOwners) {
    const vault::Item space = login("space", strong_password);
    server_row(space.id, {ItemOwner::Kind::Space, vault::IdBytes{5}}, ItemPermission::Edit, 4);
    DetailsModel model = build(space.id);
    EXPECT_EQ(texts(model), std::vector<std::string>{"'s item"});
    EXPECT_EQ(model.move_rule, 1);
    // The row has an access count of 4, but for an item owned by a space it is not turned into
    // shares.
    EXPECT_EQ(model.share_count, 0u);

    // A deleted owner outweighs the permission in the row. Despite Manage the access is 0, the one
    // notice offers a duplicate, and the weak password is not reported.
    const vault::Item gone = login("gone", weak_password);
    server_row(gone.id, {ItemOwner::Kind::User, vault::IdBytes{9}}, ItemPermission::Manage, 2,
               true);
    model = build(gone.id);
    ASSERT_EQ(model.notices.size(), 1u);
    EXPECT_EQ(model.notices[0].link->action.kind, NoticeAction::Kind::Duplicate);
    EXPECT_EQ(model.notices[0].tone, NoticeTone::Warning);
    EXPECT_EQ(model.access, 0);
    EXPECT_EQ(model.move_rule, 2);
}

// Both logins share a strong password, so there is no weak-password finding, only the breach and
// the reuse. The breach comes first.
TEST_F(DetailsModelTest, FindingsInReviewOrderWithOneWarning) {
    const vault::Item first = login("first", strong_password);
    login("second", strong_password);
    breach(strong_password, 7);
    const DetailsModel model = build(first.id);
    EXPECT_EQ(texts(model),
              (std::vector<std::string>{"This password turned up 7 times in data breaches.",
                                        "You use this password in one other item."}));
    EXPECT_EQ(model.notices[0].tone, NoticeTone::Danger);
    EXPECT_EQ(model.notices[1].link->action,
              (NoticeAction{NoticeAction::Kind::EditField, {DetailField::Password, 0}}));
    // Two findings point at the password field but it gets a single warning, taken from the first
    // one.
    ASSERT_EQ(model.field_warnings.size(), 1u);
    EXPECT_EQ(model.field_warnings[0].text, "Leaked");
    EXPECT_NE(model.warning_for({DetailField::Password, 0}), nullptr);
    EXPECT_EQ(model.rows[model.default_row].field, DetailField::Password);
    EXPECT_EQ(model.move_rule, 0);
}

// Covers both sides of an expiry. The card of January 2020 has passed, and the API key runs out
// three days after now_ms, on Jan 4, 2030, which counts as soon. Each links to its own expiry
// field.
TEST_F(DetailsModelTest, ExpiredCardLinksItsExpiry) {
    vault::Item card = vault::testing::note_item("card");
    vault::CreditCard record;
    record.number = SecretString("4111111111111111");
    record.expiry = vault::CardExpiry{1, 2020};
    card.content = std::move(record);
    save(card);
    vault::Item key = vault::testing::note_item("key");
    key.content =
        vault::ApiKey{SecretString("id"), SecretString("s"), SecretString(""), now_ms + 3 * day};
    save(key);
    DetailsModel model = build(card.id);
    ASSERT_EQ(model.notices.size(), 1u);
    EXPECT_TRUE(model.notices[0].text.starts_with("Expired on ")) << model.notices[0].text;
    EXPECT_EQ(model.notices[0].link->action,
              (NoticeAction{NoticeAction::Kind::EditField, {DetailField::CardExpiry, 0}}));
    EXPECT_EQ(model.field_warnings.at(0).text, "Expired");
    EXPECT_EQ(model.card_brand, vault::CardBrand::Visa);
    model = build(key.id);
    ASSERT_EQ(model.notices.size(), 1u);
    EXPECT_EQ(model.notices[0].text, "Expires on Jan 4, 2030.");
    EXPECT_EQ(model.notices[0].link->action,
              (NoticeAction{NoticeAction::Kind::EditField, {DetailField::ExpiresOn, 0}}));
    EXPECT_EQ(model.field_warnings.at(0).text, "Expires soon");
}

// Without a review context the build lists the live items itself, once. With a context it must not
// list at all, so the counter stays at 1, and the notices must come out the same either way.
TEST_F(DetailsModelTest, SharedReviewContextListsNothing) {
    const vault::Item first = login("first", strong_password);
    login("second", strong_password);
    int listed = 0;
    ModelInputs counting;
    counting.list_items = [&listed](vault::VaultStore& store) {
        ++listed;
        return vault::list_live_items(store);
    };
    const DetailsModel built_here = build(first.id, counting);
    EXPECT_EQ(listed, 1);
    const std::vector<vault::SharedItem> items = vault::list_live_items(store_);
    const vault::SecurityState state = vault::SecurityState::load(store_);
    const vault::ReviewContext context = vault::ReviewContext::build(state.salt.view(), items);
    // The inputs hold only a pointer, so the context has to outlive the build that uses it.
    counting.review = &context;
    const DetailsModel shared = build(first.id, counting);
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(shared.notices, built_here.notices);
    EXPECT_EQ(texts(shared), std::vector<std::string>{"You use this password in one other item."});
}

TEST_F(DetailsModelTest, TitlesDatesAndTags) {
    // A title of blanks counts as empty, so the first line of the notes is shown instead.
    vault::Item item = vault::testing::note_item("  ");
    item.notes = SecretString("first line\nsecond");
    item.tags = {SecretString("work"), SecretString("home")};
    item.created_at = 0;
    item.updated_at = now_ms;
    save(item);
    DetailsModel model = build(item.id);
    EXPECT_EQ(model.title.view(), "first line");
    EXPECT_EQ(model.subtitle, "Secure note");
    EXPECT_EQ(model.dates, "Changed Jan 1, 2030 · Created Jan 1, 1970");
    ASSERT_EQ(model.tags.size(), 2u);
    EXPECT_EQ(model.tags[1].view(), "home");
    EXPECT_EQ(model.account_email, account_.row.email);
    i18n::set_current_locale("pt-BR");
    // The dates are stored in the model as finished text, so a change of locale shows only after a
    // new build.
    model = build(item.id);
    EXPECT_EQ(model.dates, "Alterado em 1 de jan. de 2030 · Criado em 1 de jan. de 1970");
}

// The note gets an id but is not saved, so the store has nothing under it.
TEST_F(DetailsModelTest, MissingItemIsAnError) {
    const auto model = build_details_model(store_, vault::testing::note_item("x").id, {});
    ASSERT_FALSE(model.has_value());
}

TEST_F(DetailsModelTest, ActionFlagsAreCachedPerStoreState) {
    const vault::Item own = login("own", strong_password);
    ActionFlagsCache cache;
    int reads = 0;
    // Stands between the cache and the store to count real reads. A hit leaves the counter alone.
    const ActionFlagsCache::Read read = [&](const vault::ItemId& id) {
        ++reads;
        return read_item_facts(store_, id, std::nullopt);
    };
    const auto first = cache.flags(&store_, store_.change_count(), own.id, read);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, build(own.id).action_flags());
    EXPECT_EQ(cache.flags(&store_, store_.change_count(), own.id, read), first);
    EXPECT_EQ(reads, 1);
    vault::Item changed = own;
    changed.favorite = true;
    // Saving moves the store's change count on, so the entry cached for the old count no longer
    // answers and the item is read again.
    save(changed);
    const auto after = cache.flags(&store_, store_.change_count(), own.id, read);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(after->favorite, 1);

    // An unreadable item logs once per store state.
    const vault::ItemId missing = vault::testing::note_item("gone").id;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(cache.flags(&store_, store_.change_count(), missing, read).has_value());
    // The failure is cached too: the second ask neither reads nor logs. That makes three reads in
    // all, two for the own item before and after its change and one for the missing id.
    EXPECT_FALSE(cache.flags(&store_, store_.change_count(), missing, read).has_value());
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(log.starts_with("vorlamen: could not read the item: ")) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    EXPECT_EQ(reads, 3);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
}

// Repeats come back in the order first read, or in another: each way gives every item its own
// flags and reads it once.
TEST_F(DetailsModelTest, ActionFlagsCacheAnswersInAnyOrder) {
    vault::Item favorite = login("favorite", strong_password);
    favorite.favorite = true;
    save(favorite);
    vault::Item archived = login("archived", strong_password);
    archived.archived_at = 1000;
    save(archived);
    const vault::ItemId ids[] = {login("plain", strong_password).id, favorite.id, archived.id};
    std::vector<ItemActionFlags> expected;
    for (const vault::ItemId& id : ids) {
        expected.push_back(build(id).action_flags());
    }
    // If the items had equal flags, an answer taken from the wrong entry would go unnoticed.
    ASSERT_NE(expected[0], expected[1]);
    ASSERT_NE(expected[0], expected[2]);
    // Each index appears three times per order. The second order, for example, reads 0, 1, 2 and
    // then asks backwards, so the next entry is not the one that follows the last hit.
    const std::vector<std::vector<std::size_t>> orders = {
        {0, 1, 2, 0, 1, 2, 0, 1, 2},
        {0, 1, 2, 2, 1, 0, 1, 2, 0},
        {0, 2, 1, 2, 0, 1, 1, 0, 0},
        {0, 0, 1, 1, 2, 2, 0, 2, 1},
    };
    for (const std::vector<std::size_t>& order : orders) {
        SCOPED_TRACE(::testing::PrintToString(order));
        // A new cache for every order, so that each starts empty and its nine lookups must cost
        // exactly three reads.
        ActionFlagsCache cache;
        int reads = 0;
        const ActionFlagsCache::Read read = [&](const vault::ItemId& id) {
            ++reads;
            return read_item_facts(store_, id, std::nullopt);
        };
        for (const std::size_t at : order) {
            EXPECT_EQ(cache.flags(&store_, store_.change_count(), ids[at], read), expected[at]);
            // find takes no read callback, so it can only return what the cache already keeps.
            const auto* kept = cache.find(&store_, store_.change_count(), ids[at]);
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(*kept, expected[at]);
        }
        EXPECT_EQ(reads, 3);
        EXPECT_EQ(cache.size(), 3u);
    }
}

// The flags have two sources, the full model and the facts read on their own, and they must agree
// for every kind of owner.
TEST_F(DetailsModelTest, ActionFlagsEqualTheModels) {
    const vault::IdBytes other{9};
    contact(other, "owner@example.com");
    const vault::Item own = login("own", strong_password);
    const vault::Item space = login("space", strong_password);
    server_row(space.id, {ItemOwner::Kind::Space, vault::IdBytes{5}}, ItemPermission::Manage);
    const vault::Item person = login("person", strong_password);
    server_row(person.id, {ItemOwner::Kind::User, other}, ItemPermission::Edit);
    const vault::Item deleted = login("deleted", strong_password);
    server_row(deleted.id, {ItemOwner::Kind::User, other}, ItemPermission::Edit, 1, true);
    const vault::Item held = code_item("maria@example.com", vault::recovery_code_prefix);
    server_row(held.id, {ItemOwner::Kind::User, other}, ItemPermission::View);
    struct Row {
        const char* name;
        vault::ItemId id;
        std::optional<HeldFor> held;
        ItemActionFlags flags;
    };
    // The flags are compared by position. The last two rows use the same item with and without a
    // HeldFor and expect the same flags, so the code counts as another person's even when no
    // person is passed in.
    const Row rows[] = {
        {"own", own.id, std::nullopt, {0, 0, 0, 2, 2, 2, 0, 0}},
        {"space", space.id, std::nullopt, {0, 0, 0, 2, 2, 2, 0, 0}},
        {"person", person.id, std::nullopt, {0, 0, 0, 2, 2, 1, 1, 0}},
        {"owner deleted", deleted.id, std::nullopt, {0, 0, 0, 2, 2, 0, 2, 0}},
        {"held",
         held.id,
         HeldFor{{"maria@example.com", std::nullopt, other}, ItemPermission::View},
         {0, 0, 0, 1, 1, 0, 2, 5}},
        {"kept without a person", held.id, std::nullopt, {0, 0, 0, 1, 1, 0, 2, 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ModelInputs inputs;
        inputs.held = row.held;
        const DetailsModel model = build(row.id, inputs);
        const auto facts = read_item_facts(store_, row.id, row.held);
        ASSERT_TRUE(facts.has_value());
        EXPECT_EQ(action_flags_of(*facts), model.action_flags());
        // The fixed values catch the case where both sources change in the same way and still
        // agree with each other.
        EXPECT_EQ(model.action_flags(), row.flags);
    }
}

}  // namespace
}  // namespace vorlamen::command::details
