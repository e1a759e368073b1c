/*
 * Tests the security review: which findings each live item gets, when a finding counts as
 * dismissed, and what a dismissal stores. The main path lists the items, loads SecurityState,
 * builds a ReviewContext over all items and then asks for findings and dismissals item by item; a
 * second path works from kept ReviewFacts and must agree with it. Both depend on the salt, since a
 * password's fingerprint under it serves as reuse key, breach key and basis of a dismissal.
 * ReviewFixture compares a fixed vault at a fixed time with a table, while several later tests
 * build items and state without a store.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/testing/fixed_clock.h"
#include "security_fixture.h"
#include "vault/base/encoding.h"
#include "vault/crypto/safety_code.h"
#include "vault/security/security_review.h"
#include "vault/testing/row_rewriter.h"

namespace vorlamen::vault {

// gtest prints findings by their fields.
inline void PrintTo(const Finding& finding, std::ostream* out) {
    *out << "{" << as_str(finding.kind) << ", basis " << finding.basis << ", date "
         << (finding.date ? std::to_string(*finding.date) : "none") << ", others " << finding.others
         << ", count " << finding.count << "}";
}

namespace {

using testing::api_key_with;
using testing::card_with;
using testing::login_with;
using testing::SecurityVaultTest;

// 2026-02-10 12:00 UTC; today's start 1770681600000 (Python 3 datetime).
constexpr std::int64_t review_now = 1770724800000;

// None of these three counts as weak, so a login that uses one can show reuse or a breach without
// a Weak finding beside it.
constexpr std::string_view shared_password = "correct-Horse-battery-9Staple";
constexpr std::string_view breached_password = "Breached-Pass-4-unique!x";
constexpr std::string_view zero_count_password = "Zero-Count-Pass-5-unique!y";

// Fingerprints from Python 3: hmac.new(salt.encode(), b"vorlamen/password-fingerprint/v1" +
// password.encode(), hashlib.sha256).hexdigest()[:32].
constexpr std::string_view fixture_salt = "AAAAAAAAAAAAAAAAAAAAAA==";
// Each value is the first 32 hex digits, so 16 of the 32 bytes of the HMAC. They are written out
// rather than computed with password_fingerprint, so a change in that function shows up as a
// failing table.
constexpr std::string_view fp_shared = "ba181f9087838383d92a2a0f08eabdf4";
constexpr std::string_view fp_password = "913db4486ea97c5fc9f200e1e72c6477";
constexpr std::string_view fp_letmein = "4f913f6c98c65b96dd16c2a3e273ab49";
constexpr std::string_view fp_breached = "26149d5a7a94a3ec37f03d7a77d70598";
constexpr std::string_view fp_zero_count = "f87a5b018f9b6d1158d23413d911f9e1";
constexpr std::string_view fp_empty = "50e9e4ae0911deee2a24819b495bef72";
// The same under the empty salt.
constexpr std::string_view fp_password_unsalted = "f51f51c2e3fdbcc63926d465c7da95b8";

// Tests compare this text with the stored record and one edits its beginning, so the order of the
// keys matters. The counts cover a real hit (3 for L4), a count of 0 that gives L5 no finding, and
// an entry for the empty password (5) that must not give L6 one.
std::string fixture_record(bool breach_check) {
    return std::string(R"({"breach_check":)") + (breach_check ? "true" : "false") + R"(,"salt":")" +
           std::string(fixture_salt) + R"(","breaches":{")" + std::string(fp_breached) +
           R"(":{"count":3},")" + std::string(fp_zero_count) + R"(":{"count":0},")" +
           std::string(fp_empty) + R"(":{"count":5}}})";
}

// A password finding has the fingerprint as its basis and no date. others is set for Reused and
// count for Breached; they stay 0 for Weak.
Finding password_finding(FindingKind kind, std::string_view basis, std::uint64_t others = 0,
                         std::uint32_t count = 0) {
    return Finding{kind, std::string(basis), std::nullopt, others, count};
}
// The basis of an expiry is its instant in decimal, so a new date means a new basis, and a
// dismissal made for the old date stops matching.
Finding expiry_finding(FindingKind kind, std::int64_t instant) {
    return Finding{kind, std::to_string(instant), instant, 0, 0};
}

// dismissed runs parallel to findings: entry i tells whether findings[i] is dismissed.
struct Reviewed {
    std::string title;
    std::vector<Finding> findings;
    std::vector<bool> dismissed;
};

// One pass as the security list runs it.
std::vector<Reviewed> review_pass(VaultStore& store, std::int64_t now) {
    // A locked store or a failed listing gives an empty list here, and the pass then returns no
    // rows; the tests for those two cases count on it.
    const std::vector<SharedItem> items = list_live_items(store);
    const SecurityState state = SecurityState::load(store);
    // The context has to use the salt of this same state. Under another salt its fingerprints
    // would differ from those that findings_for_item looks up, and reuse would go unseen.
    const ReviewContext context = ReviewContext::build(state.salt.view(), items);
    std::vector<Reviewed> out;
    for (const SharedItem& shared : items) {
        const Item& item = *shared;
        Reviewed reviewed{
            std::string(item.title.view()), findings_for_item(state, item, context, now), {}};
        for (const Finding& finding : reviewed.findings) {
            reviewed.dismissed.push_back(
                is_dismissed(state.dismissed, item, finding.kind, finding.basis));
        }
        out.push_back(std::move(reviewed));
    }
    return out;
}

// The same pass from facts computed per item, a context built from their fingerprints, and the
// dismissal test by id text: what a caller that keeps facts between passes runs.
std::vector<Reviewed> facts_pass(VaultStore& store, std::int64_t now) {
    const std::vector<SharedItem> items = list_live_items(store);
    const SecurityState state = SecurityState::load(store);
    std::vector<ReviewFacts> facts;
    // Holds views into the strings of facts, so facts is filled completely before the first view
    // is taken and lives until the pass ends.
    std::vector<std::pair<ItemId, std::string_view>> prints;
    facts.reserve(items.size());
    for (const SharedItem& item : items) {
        facts.push_back(review_facts(*item, state.salt.view()));
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Cards, keys, notes and logins with an empty password have no fingerprint and stay out of
        // the context.
        if (facts[i].fingerprint) {
            prints.emplace_back(items[i]->id, *facts[i].fingerprint);
        }
    }
    const ReviewContext context = ReviewContext::build(prints);
    std::vector<Reviewed> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Reviewed reviewed{std::string(items[i]->title.view()),
                          findings_from_facts(items[i]->id, facts[i], state, context, now),
                          {}};
        // Made once per item and used for each of its findings. It is in lower case, the only
        // spelling under which a stored dismissal matches the item.
        const std::string id_text = items[i]->id.to_string();
        for (const Finding& finding : reviewed.findings) {
            reviewed.dismissed.push_back(
                is_dismissed(state.dismissed, id_text, finding.kind, finding.basis));
        }
        out.push_back(std::move(reviewed));
    }
    return out;
}

// The reviewed row of the item with this title (a copy, so a temporary pass may be given).
Reviewed find_title(const std::vector<Reviewed>& pass, std::string_view title) {
    for (const Reviewed& reviewed : pass) {
        if (reviewed.title == title) {
            return reviewed;
        }
    }
    // Marks the test as failed but still returns a row, an empty one, so the caller's comparisons
    // go on without a missing element.
    ADD_FAILURE() << "no item " << title;
    return {};
}

// Each item sits on one rule or on one side of a boundary. Four logins have the shared password,
// but L7 is archived and L8 is in the trash, so L1 and L2 each count 1 other, not 3.
class ReviewFixture : public SecurityVaultTest {
  protected:
    // Items are listed in the order they are saved, and some tests address rows by position
    // (rows[3] is L4, rows[8] is K1), so inserting an item in the middle would shift them.
    void SetUp() override {
        l1_ = save(login_with("L1", shared_password));
        save(login_with("L2", shared_password));
        l3_ = save(login_with("L3", "password"));
        save(login_with("L4", breached_password));
        l5_ = save(login_with("L5", zero_count_password));
        save(login_with("L6", ""));
        Item archived = login_with("L7", shared_password);
        archived.archived_at = 1770000000000;
        save(std::move(archived));
        l8_ = save(login_with("L8", shared_password));
        ASSERT_TRUE(trash_item(store(), l8_.id, 1770000000000).has_value());
        // On the review day the window runs from 1770681600000 for 30 days, up to but not
        // including 1773273600000. K1 is exactly at that end and gives nothing; K2 is one
        // millisecond earlier and is expiring soon. K3 ran out at 08:00 on the review day, four
        // hours before review_now, but is still expiring soon, because whole UTC days are
        // compared. K4 lies on the day before and is expired.
        save(card_with("C1", 2, 2026));
        save(card_with("C2", 1, 2026));
        k1_ = save(api_key_with("K1", 1773273600000));
        save(api_key_with("K2", 1773273599999));
        save(api_key_with("K3", 1770710400000));
        save(api_key_with("K4", 1770595200000));
        put_record(fixture_record(true));
    }

    // The Done-when table: every live item in the store's order with its findings.
    static std::vector<std::pair<std::string, std::vector<Finding>>> expected_table() {
        // A card's date is the start of the last day of its month: 02/2026 gives 1772236800000, 28
        // February, and 01/2026 gives 1769817600000, 31 January, which is past on 10 February. L7
        // and L8 have no row, since only live items are listed.
        return {
            {"L1", {password_finding(FindingKind::Reused, fp_shared, 1)}},
            {"L2", {password_finding(FindingKind::Reused, fp_shared, 1)}},
            {"L3", {password_finding(FindingKind::Weak, fp_password)}},
            {"L4", {password_finding(FindingKind::Breached, fp_breached, 0, 3)}},
            {"L5", {}},
            {"L6", {}},
            {"C1", {expiry_finding(FindingKind::ExpiringSoon, 1772236800000)}},
            {"C2", {expiry_finding(FindingKind::Expired, 1769817600000)}},
            {"K1", {}},
            {"K2", {expiry_finding(FindingKind::ExpiringSoon, 1773273599999)}},
            {"K3", {expiry_finding(FindingKind::ExpiringSoon, 1770710400000)}},
            {"K4", {expiry_finding(FindingKind::Expired, 1770595200000)}},
        };
    }

    static void expect_table(
        const std::vector<Reviewed>& pass,
        const std::vector<std::pair<std::string, std::vector<Finding>>>& rows) {
        // Ends the helper on a length mismatch, so the loop cannot index past the end of pass. It
        // returns from this helper only; the calling test goes on.
        ASSERT_EQ(pass.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].first);
            EXPECT_EQ(pass[i].title, rows[i].first);
            EXPECT_EQ(pass[i].findings, rows[i].second);
        }
    }

    // What save returned, kept mainly for the ids; l3_ is also changed and saved again under its
    // id.
    Item l1_, l3_, l5_, l8_, k1_;
};

TEST_F(ReviewFixture, GivesExactlyTheFindingsOfTheTableInStoreOrder) {
    const auto pass = review_pass(store(), review_now);
    expect_table(pass, expected_table());
    for (const Reviewed& reviewed : pass) {
        // The fixture's record has no "dismissed" key, so no flag may be set. For items without
        // findings the list is empty and the matcher holds as well.
        EXPECT_THAT(reviewed.dismissed, ::testing::Each(false)) << reviewed.title;
    }
}

// A caller may keep facts between passes only if both paths agree, so they are compared first on
// the plain table and then with dismissals present and the breach switch off.
TEST_F(ReviewFixture, KeptFactsGiveTheSamePass) {
    expect_table(facts_pass(store(), review_now), expected_table());
    platform::testing::FixedClock clock(review_now);
    // One dismissal of a weak password and one of a reused one. The second names L1 alone: L2 has
    // a finding with the same basis but another id.
    ASSERT_TRUE(dismiss_finding(store(), l3_.id, FindingKind::Weak, clock).has_value());
    ASSERT_TRUE(dismiss_finding(store(), l1_.id, FindingKind::Reused, clock).has_value());
    // The breach switch off as well, keeping the dismissals.
    std::string text = record_text().value_or("");
    const std::string_view on = R"({"breach_check":true)";
    // The replacement below works on the beginning of the text. That holds because a dismissal
    // adds its key after the existing ones and leaves the switch first.
    ASSERT_EQ(text.rfind(on, 0), 0u);
    // set_breach_check would also empty "breaches". Editing the text leaves the count of 3 in
    // place, so at the end L4 is without a finding because of the switch alone.
    text.replace(0, on.size(), R"({"breach_check":false)");
    put_record(text);
    const auto from_items = review_pass(store(), review_now);
    const auto from_facts = facts_pass(store(), review_now);
    ASSERT_EQ(from_facts.size(), from_items.size());
    for (std::size_t i = 0; i < from_items.size(); ++i) {
        SCOPED_TRACE(from_items[i].title);
        EXPECT_EQ(from_facts[i].title, from_items[i].title);
        EXPECT_EQ(from_facts[i].findings, from_items[i].findings);
        EXPECT_EQ(from_facts[i].dismissed, from_items[i].dismissed);
    }
    EXPECT_EQ(find_title(from_facts, "L3").dismissed, std::vector{true});
    EXPECT_EQ(find_title(from_facts, "L1").dismissed, std::vector{true});
    EXPECT_TRUE(find_title(from_facts, "L4").findings.empty());
}

TEST_F(ReviewFixture, BreachSwitchOffGivesNoBreachedFinding) {
    put_record(fixture_record(false));
    // The record still holds the count of 3 for L4; with the switch off it is ignored, and no
    // other row changes.
    auto rows = expected_table();
    rows[3].second.clear();  // L4
    expect_table(review_pass(store(), review_now), rows);
}

// The shared fingerprint now has 3 uses and each login leaves itself out: 3 - 1 = 2. The new item
// was saved last, so its row goes at the end.
TEST_F(ReviewFixture, AThirdLiveLoginWithThePasswordCountsTwoOthersForEach) {
    save(login_with("L9", shared_password));
    auto rows = expected_table();
    rows[0].second = {password_finding(FindingKind::Reused, fp_shared, 2)};
    rows[1].second = {password_finding(FindingKind::Reused, fp_shared, 2)};
    rows.emplace_back("L9", std::vector{password_finding(FindingKind::Reused, fp_shared, 2)});
    expect_table(review_pass(store(), review_now), rows);
}

TEST_F(ReviewFixture, ARowThatDoesNotOpenIsSkippedWithOneLogLine) {
    // K1's row gets L5's sealed box, which opens only under L5's id.
    const std::string from = encode_hex(l5_.id.span());
    const std::string to = encode_hex(k1_.id.span());
    testing::raw_exec(path(), "UPDATE items SET nonce = (SELECT nonce FROM items WHERE id = x'" +
                                  from +
                                  "'), ciphertext = (SELECT ciphertext FROM items WHERE id = x'" +
                                  from + "') WHERE id = x'" + to + "'");
    ::testing::internal::CaptureStderr();
    const auto pass = review_pass(store(), review_now);
    const std::string log = ::testing::internal::GetCapturedStderr();

    auto rows = expected_table();
    // K1's row alone drops out. L5 keeps its place, since its row was only read from.
    rows.erase(rows.begin() + 8);  // K1
    expect_table(pass, rows);
    const std::string lead = "vorlamen: the security review skipped 1 items that do not open: ";
    EXPECT_EQ(log.rfind(lead, 0), 0u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    // Some text has to follow the lead besides the newline. The next check then makes sure that it
    // does not contain the password of L5, whose box was copied.
    EXPECT_GT(log.size(), lead.size() + 1);
    EXPECT_EQ(log.find(zero_count_password), std::string::npos);
}

TEST_F(ReviewFixture, AFailingListingGivesNoFindingsAndOneLogLine) {
    // An id that is not 16 bytes fails the listing itself, before any row is opened.
    testing::raw_exec(path(),
                      "INSERT INTO items (id, nonce, ciphertext) VALUES (x'00', x'00', x'00')");
    ::testing::internal::CaptureStderr();
    // Unlike a row that does not open, which costs one item, an id of the wrong length costs the
    // whole list.
    EXPECT_TRUE(review_pass(store(), review_now).empty());
    const std::string log = ::testing::internal::GetCapturedStderr();
    const std::string lead = "vorlamen: could not list the items for the security review: ";
    EXPECT_EQ(log.rfind(lead, 0), 0u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

// In contrast to a failed listing, a lock is not logged; the pass simply comes back empty.
TEST_F(ReviewFixture, ALockedStoreGivesNoFindingsAndNoLogLine) {
    store().lock();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(review_pass(store(), review_now).empty());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// A dismissal matches on item, kind and basis together. The basis of a weak password is its
// fingerprint, so the dismissal holds while the password stays the same and no longer applies once
// it changes.
TEST_F(ReviewFixture, DismissalsFollowTheBasis) {
    platform::testing::FixedClock clock(review_now);
    ASSERT_TRUE(dismiss_finding(store(), l3_.id, FindingKind::Weak, clock).has_value());
    Reviewed l3 = find_title(review_pass(store(), review_now), "L3");
    EXPECT_EQ(l3.findings, std::vector{password_finding(FindingKind::Weak, fp_password)});
    EXPECT_EQ(l3.dismissed, std::vector{true});

    // Twice: still one dismissal of that item and kind, after the keys it had.
    ASSERT_TRUE(dismiss_finding(store(), l3_.id, FindingKind::Weak, clock).has_value());
    const std::string dismissal = R"({"item_id":")" + l3_.id.to_string() +
                                  R"(","kind":"weak","basis":")" + std::string(fp_password) +
                                  R"("})";
    // substr takes off the closing brace of the fixture's text so that the new key can follow it.
    // The comparison thereby also shows that switch, salt and counts were left as they were.
    EXPECT_EQ(record_text(), fixture_record(true).substr(0, fixture_record(true).size() - 1) +
                                 R"(,"dismissed":[)" + dismissal + "]}");

    // Another weak password brings the finding back with its own basis.
    Item changed = l3_;
    // The copy has the id of L3, so the stored dismissal still names this item and this kind; the
    // new fingerprint is all that keeps it from matching.
    changed.content.login()->password = SecretString("letmein");
    save(changed);
    l3 = find_title(review_pass(store(), review_now), "L3");
    EXPECT_EQ(l3.findings, std::vector{password_finding(FindingKind::Weak, fp_letmein)});
    EXPECT_EQ(l3.dismissed, std::vector{false});
}

// Removal does not look at the basis: the entry with basis "old" goes together with the current
// one, while the entry for the reused kind stays. Nothing else is added to the record, not even
// the absent breach switch.
TEST_F(ReviewFixture, ShowAgainRemovesEveryDismissalOfTheItemAndKind) {
    const std::string id = l3_.id.to_string();
    put_record(R"({"salt":")" + std::string(fixture_salt) + R"(","dismissed":[)" +
               R"({"item_id":")" + id + R"(","kind":"weak","basis":"old"},)" + R"({"item_id":")" +
               id + R"(","kind":"reused","basis":"x"},)" + R"({"item_id":")" + id +
               R"(","kind":"weak","basis":")" + std::string(fp_password) + R"("}]})");
    // One matching entry is enough. The first one has the right item and kind but basis "old"; the
    // third one matches in full.
    EXPECT_EQ(find_title(review_pass(store(), review_now), "L3").dismissed, std::vector{true});
    ASSERT_TRUE(show_finding_again(store(), l3_.id, FindingKind::Weak).has_value());
    EXPECT_EQ(record_text(), R"({"salt":")" + std::string(fixture_salt) + R"(","dismissed":[)" +
                                 R"({"item_id":")" + id + R"(","kind":"reused","basis":"x"}]})");
    EXPECT_EQ(find_title(review_pass(store(), review_now), "L3").dismissed, std::vector{false});
}

TEST_F(ReviewFixture, AnUpperCaseDismissalNeverMatches) {
    std::string upper = l3_.id.to_string();
    for (char& c : upper) {
        // std::toupper is defined only for values of unsigned char and for EOF, so a char that may
        // be negative is converted first.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    put_record(R"({"salt":")" + std::string(fixture_salt) + R"(","dismissed":[{"item_id":")" +
               upper + R"(","kind":"weak","basis":")" + std::string(fp_password) + R"("}]})");
    EXPECT_EQ(find_title(review_pass(store(), review_now), "L3").dismissed, std::vector{false});
}

// Both halves compare the raw row before and after the call. An error alone would not show that
// nothing had been written.
TEST_F(ReviewFixture, DismissingATrashedItemOrOverAnUnreadableRecordWritesNothing) {
    platform::testing::FixedClock clock(review_now);
    const std::string row = record_row();
    // L8 still holds the shared password, but an item in the trash cannot have a finding
    // dismissed.
    auto trashed = dismiss_finding(store(), l8_.id, FindingKind::Reused, clock);
    ASSERT_FALSE(trashed.has_value());
    EXPECT_EQ(trashed.error(), VaultErrorKind::ItemNotFound);
    EXPECT_EQ(record_row(), row);

    testing::raw_exec(path(),
                      "UPDATE records SET ciphertext = zeroblob(40) WHERE name = 'security'");
    const std::string damaged = record_row();
    // L3 has a weak finding but no reused one. On a readable record the kind without a finding
    // would succeed quietly; here it has to report the damage just like the other.
    for (FindingKind kind : {FindingKind::Weak, FindingKind::Reused}) {
        auto failed = dismiss_finding(store(), l3_.id, kind, clock);
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error(), VaultErrorKind::Corrupted);
    }
    EXPECT_EQ(show_finding_again(store(), l3_.id, FindingKind::Weak).error(),
              VaultErrorKind::Corrupted);
    EXPECT_EQ(record_row(), damaged);
}

// --- a vault without a "security" record ---------------------------------------------------------

using FirstDismissal = SecurityVaultTest;

// Dismissing a finding that the item does not have succeeds and does nothing. The finding
// therefore has to be looked for before a salt is stored, or these calls would leave a record
// behind.
TEST_F(FirstDismissal, AKindWithoutAFindingWritesNothingNotEvenASalt) {
    const Item weak = save(login_with("weak", "password"));
    platform::testing::FixedClock clock(review_now);
    ASSERT_TRUE(dismiss_finding(store(), weak.id, FindingKind::Reused, clock).has_value());
    ASSERT_TRUE(dismiss_finding(store(), weak.id, FindingKind::Expired, clock).has_value());
    EXPECT_EQ(record_text(), std::nullopt);
}

// Until the first dismissal the fingerprints are made with an empty salt. The call creates a salt
// and must take the basis under the new one; a basis taken earlier would be fp_password_unsalted,
// and the next pass would no longer match it.
TEST_F(FirstDismissal, StoresASaltThenTheDismissalAndChangesTheBases) {
    const Item weak = save(login_with("weak", "password"));
    const auto before = review_pass(store(), review_now);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].findings,
              std::vector{password_finding(FindingKind::Weak, fp_password_unsalted)});

    platform::testing::FixedClock clock(review_now);
    ASSERT_TRUE(dismiss_finding(store(), weak.id, FindingKind::Weak, clock).has_value());
    const SecurityState state = SecurityState::load(store());
    const std::string salt(state.salt.view());
    // 16 bytes in base64 are five groups of three and one byte over, so six groups of four
    // characters: 24 in all, the last group ending in "==".
    ASSERT_EQ(salt.size(), 24u);
    EXPECT_TRUE(salt.ends_with("=="));
    EXPECT_EQ(decode_base64(salt).value().size(), 16u);
    // The key of the fingerprint is the base64 text itself, not the 16 bytes it decodes to.
    const std::string basis = password_fingerprint(as_bytes(salt), "password");
    EXPECT_EQ(record_text(), R"({"salt":")" + salt + R"(","dismissed":[{"item_id":")" +
                                 weak.id.to_string() + R"(","kind":"weak","basis":")" + basis +
                                 R"("}]})");

    const auto after = review_pass(store(), review_now);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].findings, std::vector{password_finding(FindingKind::Weak, basis)});
    EXPECT_NE(basis, fp_password_unsalted);
    EXPECT_EQ(after[0].dismissed, std::vector{true});
}

// Fails the first request (the salt), then gives the system's bytes (the record's nonce).
class FailsOnce final : public platform::RandomSource {
  public:
    // The flag is set before the error is returned, so exactly one call fails and later ones pass
    // through. On the failure out is left unwritten.
    std::expected<void, std::error_code> fill(std::span<std::uint8_t> out) noexcept override {
        if (!failed_) {
            failed_ = true;
            return std::unexpected(std::error_code(EIO, std::generic_category()));
        }
        return platform::system_random().fill(out);
    }

  private:
    bool failed_ = false;
};

TEST_F(FirstDismissal, AFailedRandomSourceLeavesTheRecordWithoutASalt) {
    const Item weak = save(login_with("weak", "password"));
    platform::testing::FixedClock clock(review_now);
    FailsOnce random;
    // The missing salt does not fail the dismissal. It is stored with the basis under the empty
    // salt, the same one that a pass computes while the record has no salt, so the two still
    // agree.
    ASSERT_TRUE(dismiss_finding(store(), weak.id, FindingKind::Weak, clock, random).has_value());
    EXPECT_EQ(record_text(), R"({"dismissed":[{"item_id":")" + weak.id.to_string() +
                                 R"(","kind":"weak","basis":")" +
                                 std::string(fp_password_unsalted) + R"("}]})");
}

TEST_F(FirstDismissal, ExpiryDismissalsUseTheClock) {
    const Item card = save(card_with("card", 2, 2026));
    // On 2026-03-01 (Python 3 datetime: 1772323200000) the card is expired, on the review day
    // expiring soon: a dismissal made at each time names its own kind.
    platform::testing::FixedClock soon(review_now);
    platform::testing::FixedClock later(1772323200000);
    // At this clock the card is only expiring soon, so there is no Expired finding to dismiss and
    // no record appears.
    ASSERT_TRUE(dismiss_finding(store(), card.id, FindingKind::Expired, soon).has_value());
    EXPECT_EQ(record_text(), std::nullopt);
    ASSERT_TRUE(dismiss_finding(store(), card.id, FindingKind::Expired, later).has_value());
    const SecurityState state = SecurityState::load(store());
    ASSERT_EQ(state.dismissed.size(), 1u);
    EXPECT_EQ(state.dismissed[0],
              (Dismissal{FindingKind::Expired, card.id.to_string(), "1772236800000"}));
    // Both kinds have the basis 1772236800000 for this card. The kind alone keeps the dismissal of
    // Expired from covering ExpiringSoon on the review day.
    EXPECT_EQ(review_pass(store(), review_now)[0].dismissed, std::vector{false});
    EXPECT_EQ(review_pass(store(), 1772323200000)[0].dismissed, std::vector{true});
}

// --- findings of single items, without a store ---------------------------------------------------

std::vector<Finding> findings_at(const Item& item, std::int64_t now) {
    // A default state has no salt, no dismissals and no breach counts, and the item is alone in
    // its context, so for a card or a key the expiry is all that can be reported.
    const SecurityState state;
    return findings_for_item(state, item, ReviewContext::build("", std::span(&item, 1)), now);
}

// The rows pin down one rule. With start as the first instant of the UTC day of now, a date before
// start is expired, a date from start up to but not including start + 30 days is expiring soon,
// and a later one gives nothing. For 12/2026 the date is 31 December, exactly 30 days after 1
// December: nothing on the 1st, expiring soon from the 2nd.
TEST(ExpiryFindings, FollowUtcDaysAtTheBoundaries) {
    // Instants and day starts from Python 3: datetime(y, m, d, tzinfo=timezone.utc).timestamp().
    constexpr std::int64_t dec31_2026 = 1798675200000;
    constexpr std::int64_t jan31_2026 = 1769817600000;
    constexpr std::int64_t feb28_2026 = 1772236800000;
    constexpr std::int64_t dec31_2025 = 1767139200000;
    constexpr std::int64_t dec31_9999 = 253402214400000;
    constexpr std::int64_t dec31_1969 = -86400000;
    // A row without a kind expects no finding at all, and its instant is then not looked at.
    struct Row {
        const char* name;
        Item item;
        std::int64_t now;
        std::optional<FindingKind> kind;
        std::int64_t instant;
    };
    // Before 1970 a day has to be rounded down: -1 / 86400000 truncates to 0, and with that as the
    // start of the day dec31_1969 would be expired instead of falling on the current day. The rows
    // with the numeric limits cover overflow: the start of the latest day plus 30 days no longer
    // fits into 64 bits, yet the latest key must still be expiring soon.
    const std::vector<Row> rows = {
        {"12/2026 on 1 December", card_with("c", 12, 2026), 1796169600000 - 1, std::nullopt, 0},
        {"12/2026 from 2 December", card_with("c", 12, 2026), 1796169600000,
         FindingKind::ExpiringSoon, dec31_2026},
        {"12/2026 on its last day", card_with("c", 12, 2026), 1798761600000 - 1,
         FindingKind::ExpiringSoon, dec31_2026},
        {"12/2026 from 1 January", card_with("c", 12, 2026), 1798761600000, FindingKind::Expired,
         dec31_2026},
        {"month 13 is December", card_with("c", 13, 2026), 1798761600000, FindingKind::Expired,
         dec31_2026},
        {"month 255 is December", card_with("c", 255, 2026), 1796169600000,
         FindingKind::ExpiringSoon, dec31_2026},
        {"month 0 is December before", card_with("c", 0, 2026), 1767225600000, FindingKind::Expired,
         dec31_2025},
        {"31-day month, first day", card_with("c", 1, 2026), 1767225600000, std::nullopt, 0},
        {"31-day month, second day", card_with("c", 1, 2026), 1767312000000,
         FindingKind::ExpiringSoon, jan31_2026},
        {"shorter month, first day", card_with("c", 2, 2026), 1769904000000,
         FindingKind::ExpiringSoon, feb28_2026},
        {"year 9999", card_with("c", 12, 9999), review_now, std::nullopt, 0},
        {"year 9999 in its last month", card_with("c", 12, 9999), dec31_9999,
         FindingKind::ExpiringSoon, dec31_9999},
        {"a time before 1970 falls to its own day", api_key_with("k", dec31_1969), -1,
         FindingKind::ExpiringSoon, dec31_1969},
        {"an instant before 1970 keeps its sign", api_key_with("k", dec31_1969 - 1), -1,
         FindingKind::Expired, dec31_1969 - 1},
        {"card 12/1969", card_with("c", 12, 1969), 0, FindingKind::Expired, dec31_1969},
        {"key without expiry", api_key_with("k", std::nullopt), review_now, std::nullopt, 0},
        {"earliest key, latest now", api_key_with("k", std::numeric_limits<std::int64_t>::min()),
         std::numeric_limits<std::int64_t>::max(), FindingKind::Expired,
         std::numeric_limits<std::int64_t>::min()},
        {"latest key, earliest now", api_key_with("k", std::numeric_limits<std::int64_t>::max()),
         std::numeric_limits<std::int64_t>::min(), std::nullopt, 0},
        {"latest key, latest now", api_key_with("k", std::numeric_limits<std::int64_t>::max()),
         std::numeric_limits<std::int64_t>::max(), FindingKind::ExpiringSoon,
         std::numeric_limits<std::int64_t>::max()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto findings = findings_at(row.item, row.now);
        if (!row.kind) {
            EXPECT_TRUE(findings.empty());
            continue;
        }
        EXPECT_EQ(findings, std::vector{expiry_finding(*row.kind, row.instant)});
    }
    // expiry_finding forms its basis with std::to_string, so the table cannot vouch for the text
    // on its own; this literal does, minus sign included.
    EXPECT_EQ(findings_at(api_key_with("k", dec31_1969 - 1), -1)[0].basis, "-86400001");
}

// uses holds the number of items per fingerprint, and owner the fingerprint each id had when the
// context was built. The others of a finding are the uses, less one if owner shows that the item
// itself was counted: for a that is 2 - 1 = 1.
TEST(PasswordFindings, CountReuseByTheReviewedPassword) {
    const Item a = login_with("a", shared_password);
    const Item b = login_with("b", shared_password);
    const Item c = login_with("c", "correct-horse-battery-9staple");  // differs in case only
    const Item empty = login_with("empty", "");
    const std::vector<Item> items = {a, b, c, empty};
    SecurityState state;
    state.breach_check = true;
    const ReviewContext context = ReviewContext::build("", items);
    // Two passwords are in use, the shared one and that of c, and they have three owners: a, b and
    // c. The login with the empty password adds to neither map.
    EXPECT_EQ(context.uses.size(), 2u);
    EXPECT_EQ(context.owner.size(), 3u);

    const std::string shared_print = password_fingerprint({}, shared_password);
    EXPECT_EQ(findings_for_item(state, a, context, 0),
              std::vector{password_finding(FindingKind::Reused, shared_print, 1)});
    // The password of c has one use, its own, so 1 - 1 = 0 others are left and no finding is made.
    EXPECT_TRUE(findings_for_item(state, c, context, 0).empty());

    // Reviewed with a password the context does not hold for its id: nothing is subtracted.
    Item c_now_shared = c;
    // Only the copy changes and the context is not built again. It still ties this id to the old
    // password, so the uses by a and b both count as others.
    c_now_shared.content.login()->password = SecretString(shared_password);
    EXPECT_EQ(findings_for_item(state, c_now_shared, context, 0),
              std::vector{password_finding(FindingKind::Reused, shared_print, 2)});

    // An empty password has no findings whatever the counts hold.
    state.breaches.emplace(password_fingerprint({}, ""), BreachResult{9});
    EXPECT_TRUE(findings_for_item(state, empty, context, 0).empty());
}

// SHA-256 works on blocks of 64 bytes, and HMAC hashes a longer key down before using it. A salt
// of 100 bytes takes that branch, which a 24-character salt does not reach.
TEST(PasswordFindings, ASaltLongerThanABlockStillKeysTheFingerprint) {
    // Python 3: hmac.new(b"x" * 100, b"vorlamen/password-fingerprint/v1" + password, sha256).
    const std::string salt(100, 'x');
    const Item a = login_with("a", shared_password);
    const Item b = login_with("b", shared_password);
    SecurityState state;
    state.salt = SecretString(salt);
    const std::vector<Item> items = {a, b};
    const auto findings =
        findings_for_item(state, a, ReviewContext::build(salt, items), review_now);
    EXPECT_EQ(findings, std::vector{password_finding(FindingKind::Reused,
                                                     "1f6c8cfbf6f64a1610d2774b818db0ca", 1)});
}

// One password brings all three kinds at once: it has a recorded breach, a second login uses it,
// and it is weak. The list is compared as a whole, so a different order fails too.
TEST(PasswordFindings, BreachedReusedAndWeakComeInThatOrder) {
    const Item a = login_with("a", "password");
    const Item b = login_with("b", "password");
    const std::vector<Item> items = {a, b};
    SecurityState state;
    state.breach_check = true;
    const std::string print = password_fingerprint({}, "password");
    // The largest unsigned 32-bit number. It has to reach the finding unchanged, which a signed or
    // narrower step on the way would prevent.
    state.breaches.emplace(print, BreachResult{4294967295});
    EXPECT_EQ(findings_for_item(state, a, ReviewContext::build("", items), review_now),
              (std::vector{password_finding(FindingKind::Breached, print, 0, 4294967295),
                           password_finding(FindingKind::Reused, print, 1),
                           password_finding(FindingKind::Weak, print)}));
}

// Another store on the file deletes and saves again some items, a round per transaction, while the
// review lists: every pass has every item, as the file held them at one moment, none taken for a
// row that does not open. Each pass waits for a new round, so each meets a rewriting writer.
TEST(SecurityReviewBesideAWriter, EachPassReadsOneMoment) {
    constexpr int passes = 20;
    testing::TempDir dir;
    const std::filesystem::path db = dir / "vault.sqlite";
    const testing::TestAccount account = testing::make_account();
    VaultStore store = testing::create_store(db, account);
    std::vector<Item> rewritten;
    std::vector<std::string> titles;
    for (int i = 0; i < 200; ++i) {
        // Title and password differ for each item, so an item that is lost or listed twice shows
        // up when the sorted titles are compared.
        const std::string title = "login " + std::to_string(i);
        Item item = testing::login_item(title, "pw " + std::to_string(i));
        ASSERT_TRUE(save_item(store, item).has_value());
        // Picks the items numbered 0, 50, 100 and 150, so 4 of the 200 are rewritten while the
        // others stay in place.
        if (i % 50 == 0) {
            rewritten.push_back(item);
        }
        titles.push_back(title);
    }
    // Both lists are sorted before they are compared, because an item that was deleted and saved
    // again may be listed at another place. The order is that of text: "login 10" comes before
    // "login 2".
    std::ranges::sort(titles);

    // Declared after dir and store and therefore destroyed before them, so the folder with the
    // database outlives the writer.
    testing::RowRewriter writer(db, account, rewritten, false);
    for (int i = 0; i < passes; ++i) {
        // gtest evaluates the streamed message only if the assertion fails, so failure() is
        // dereferenced only when no new round came.
        ASSERT_TRUE(writer.wait_for_round()) << *writer.failure();
        std::vector<std::string> listed;
        for (const SharedItem& item : list_live_items(store)) {
            listed.emplace_back(item->title.view());
        }
        std::ranges::sort(listed);
        ASSERT_EQ(listed, titles) << "pass " << i;
    }
}

// Facts hold what depends on the item and the salt alone: the fingerprint, whether the password is
// weak, and the instant of expiry. Time, other items and breach counts enter later, in
// findings_from_facts, so facts stay valid until the item or the salt changes.
TEST(ReviewFacts, ByKind) {
    const std::string salt(fixture_salt);
    // The facts are written as fingerprint, weak, expiry. An empty {} stands for an item that
    // gives the review nothing to look at, such as a note or a login without a password.
    struct Row {
        const char* name;
        Item item;
        ReviewFacts facts;
    } rows[] = {
        {"weak login", login_with("a", "password"), {std::string(fp_password), true, std::nullopt}},
        {"strong login",
         login_with("b", shared_password),
         {std::string(fp_shared), false, std::nullopt}},
        {"login without a password", login_with("c", ""), {}},
        {"card", card_with("d", 2, 2026), {std::nullopt, false, 1772236800000}},
        {"API key", api_key_with("e", 1773273600000), {std::nullopt, false, 1773273600000}},
        {"note", testing::note_item("f"), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(review_facts(row.item, salt), row.facts);
    }
}

TEST(ReviewFacts, FingerprintPairsBuildTheItemsContext) {
    const Item a = login_with("a", shared_password);
    const Item b = login_with("b", shared_password);
    const Item c = login_with("c", "other-Password-77!");
    // Has the id of a but another password. uses then has three fingerprints (shared, other and
    // third), and owner has three ids, with a tied to the third password because that item comes
    // last.
    Item a_again = login_with("a, later copy", "third-Password-88!");
    a_again.id = a.id;  // a later item with the same id replaces the owner entry
    const std::vector<Item> items = {a,      b, c, testing::note_item("n"), login_with("e", ""),
                                     a_again};
    const ReviewContext from_items = ReviewContext::build(fixture_salt, items);

    std::vector<ReviewFacts> facts;
    std::vector<std::pair<ItemId, std::string_view>> prints;
    for (const Item& item : items) {
        facts.push_back(review_facts(item, fixture_salt));
    }
    // The pairs must keep the order of the items, since the last pair for an id decides its owner.
    // The views are taken in a loop of their own because facts may move its strings while it is
    // still growing.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (facts[i].fingerprint) {
            prints.emplace_back(items[i].id, *facts[i].fingerprint);
        }
    }
    const ReviewContext from_prints = ReviewContext::build(prints);
    EXPECT_EQ(from_prints.uses, from_items.uses);
    EXPECT_EQ(from_prints.owner, from_items.owner);
    EXPECT_EQ(from_items.uses.size(), 3u);
    EXPECT_EQ(from_items.owner.size(), 3u);
    // A vault without any password gives no pairs, and the context is then empty.
    EXPECT_TRUE(
        ReviewContext::build(std::span<const std::pair<ItemId, std::string_view>>()).uses.empty());
}

// Each row changes one part of a full match, so id, kind and basis are each shown to be compared,
// and the id strictly as text.
TEST(ReviewFacts, DismissalsByIdText) {
    const Item item = login_with("a", "password");
    const std::string id = item.id.to_string();
    std::string upper = id;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // The second entry is stored under the id in capitals. Only that same text can find it, so for
    // the item itself it has no effect.
    const std::vector<Dismissal> dismissed = {{FindingKind::Weak, id, "basis"},
                                              {FindingKind::Reused, upper, "basis"}};
    struct Row {
        const char* name;
        std::string_view id_text;
        FindingKind kind;
        std::string_view basis;
        bool dismissed;
    } rows[] = {
        {"all three match", id, FindingKind::Weak, "basis", true},
        {"another basis", id, FindingKind::Weak, "other", false},
        {"another kind", id, FindingKind::Breached, "basis", false},
        {"upper-case text is another id", upper, FindingKind::Weak, "basis", false},
        {"the stored upper-case id matches only itself", upper, FindingKind::Reused, "basis", true},
        {"empty id", "", FindingKind::Weak, "basis", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(is_dismissed(dismissed, row.id_text, row.kind, row.basis), row.dismissed);
    }
    // The overload that takes an item goes by the lower-case text of its id: it finds the Weak
    // entry but not the Reused one in capitals. With no dismissals at all the answer is false.
    EXPECT_TRUE(is_dismissed(dismissed, item, FindingKind::Weak, "basis"));
    EXPECT_FALSE(is_dismissed(dismissed, item, FindingKind::Reused, "basis"));
    EXPECT_FALSE(is_dismissed({}, id, FindingKind::Weak, "basis"));
}

}  // namespace
}  // namespace vorlamen::vault
