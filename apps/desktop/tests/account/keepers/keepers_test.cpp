/*
 * Runs the keeper calls against the dev server and checks both their typed answers and the
 * requests that reached it. The tests start with device A's two code items synced and an empty
 * request log. Through `give` an item goes to an address, and through `share_invited` an
 * invitation becomes a share once its invitee has joined; KeepingTest takes C's side, where
 * requests to keep a copy are accepted or declined. Scripted answers replace the server's at
 * chosen paths, so the tests on failures and expired sessions can count what was sent again.
 */
#include "account/keepers/keeper_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "account/keepers/keepers_steps.h"
#include "account/keepers/keeping_answers.h"
#include "keepers_fixture.h"
#include "sync/records/item_access.h"
#include "sync/sharing/share_calls.h"
#include "sync/testing/space_call_context.h"
#include "vault/crypto/safety_code.h"
#include "vault/store/pending.h"
#include "vault/store/people_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::account::keepers::testing {
namespace {

using Outcome = sync::BackupCopyOutcome;

// Giving a copy ends as Shared when the address already has an account, and as Invited when it has
// none yet.
bool is_shared(const Outcome& outcome) {
    return std::holds_alternative<Outcome::Shared>(outcome.value);
}

// On another outcome the test is marked as failed and an empty invitation comes back, so the
// caller can go on without a null pointer.
sync::VerifiedBackupInvitation invitation_of(const Outcome& outcome) {
    const auto* sent = std::get_if<Outcome::Invited>(&outcome.value);
    EXPECT_NE(sent, nullptr);
    return sent != nullptr ? sent->invitation : sync::VerifiedBackupInvitation{};
}

class KeeperCallsTest : public KeepersTest {
  protected:
    // Leaves the permission out; the test with two levels calls keepers_grant_call itself because
    // it has to name View.
    std::expected<Outcome, sync::AccountErrorKind> give(const vault::ItemId& item,
                                                        std::string email) {
        return run(*a_.local, [&] { return keepers_grant_call(context(*a_.local), item, email); });
    }

    // A's invitations as its next round reports them, with their invitees once they joined.
    std::vector<sync::VerifiedBackupInvitation> a_invitations() {
        // Reading the invitations costs a whole sync round, whose requests land in the log. Tests
        // that count requests therefore clear the log after this call.
        auto backup = backup_of(*a_.local);
        return backup ? backup->invitations : std::vector<sync::VerifiedBackupInvitation>{};
    }

    // Has three kinds of result: an error, an empty optional while the share still waits for the
    // safety code to be confirmed, or the outcome of a share that was made.
    std::expected<std::optional<Outcome>, sync::AccountErrorKind> share_invited(
        const sync::VerifiedBackupInvitation& invitation) {
        return run(*a_.local, [&] { return invite_keepers_call(context(*a_.local), invitation); });
    }

    // Counts each PUT below /v1/items/, and the push of an item is such a PUT as well. The number
    // stands for grants just where no item is pushed between clearing the log and counting.
    std::size_t grants_sent() { return paths_of("PUT", "/v1/items/").size(); }

    // The address follows accounts_made_, so two calls agree only while that counter stands still.
    // The tests here call it before make_member and take the address from an invitation
    // afterwards.
    std::string e_email() const { return "e" + std::to_string(accounts_made_) + "@example.test"; }
};

TEST_F(KeeperCallsTest, ACopyIsASharedItemOrAnInvitation) {
    // The blanks around the address must be dropped on the way, or the look-up wouldn't find C and
    // the outcome would be an invitation.
    auto to_c = give(code_item_, "  " + c_.account->email + " ");
    ASSERT_TRUE(to_c) << to_c.error().debug();
    EXPECT_TRUE(is_shared(*to_c));
    auto to_e = give(code_item_, e_email());
    ASSERT_TRUE(to_e) << to_e.error().debug();
    const sync::VerifiedBackupInvitation invitation = invitation_of(*to_e);
    EXPECT_EQ(invitation.email, e_email());
    EXPECT_TRUE(invitation.share);
}

TEST_F(KeeperCallsTest, AnItemTheServerLacksGetsOneRoundFirst) {
    const vault::Item note = vault::testing::note_item("not pushed yet");
    {
        // Saved on the device with no round after it, so the server doesn't know the note when
        // `give` starts.
        auto guard = hold(*a_.local);
        ASSERT_TRUE(vault::save_item(guard.store(), note));
    }
    auto given = give(note.id, c_.account->email);
    ASSERT_TRUE(given) << given.error().debug();
    const auto lines = request_lines();
    ASSERT_FALSE(lines.empty());
    // The round (its pull) comes before the look-up of the address.
    const auto first = [&](std::string_view prefix) {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.starts_with(prefix); });
    };
    // Both sides are positions in `lines`, so less means earlier. If no pull was sent, the left
    // side is the end of the list and the check fails.
    EXPECT_LT(first("GET /v1/sync"), first("GET /v1/users/lookup"));
    EXPECT_TRUE(is_shared(*given));
}

TEST_F(KeeperCallsTest, TheRecoveryCodeGoesToAJoinedInviteeOnlyOnceConfirmed) {
    // Two invitations to one address, a separate one for each item, both made while E has no
    // account.
    ASSERT_TRUE(give(code_item_, e_email()));
    ASSERT_TRUE(give(key_item_, e_email()));
    Member e = make_member(e_email());
    ASSERT_TRUE(e.local);
    sync_round(*a_.local);

    auto invitations = a_invitations();
    ASSERT_EQ(invitations.size(), 2u);
    const auto of = [&](const vault::ItemId& item) {
        return *std::find_if(invitations.begin(), invitations.end(),
                             [&](const auto& i) { return vault::ItemId(i.item) == item; });
    };
    const sync::VerifiedBackupInvitation code_invitation = of(code_item_);
    // `person` is filled once the invitee has an account. Without it share_invited would answer
    // not_joined instead of waiting for the safety code.
    ASSERT_TRUE(code_invitation.person);

    // The account key goes at once, on trust of first use.
    server_->clear_requests();
    auto key_shared = share_invited(of(key_item_));
    ASSERT_TRUE(key_shared) << key_shared.error().debug();
    ASSERT_TRUE(*key_shared);
    EXPECT_TRUE(is_shared(**key_shared));

    // The recovery code waits for the safety code, however often it is tried.
    server_->clear_requests();
    // Waiting is a success that holds an empty optional, not an error. The second attempt shows
    // that trying doesn't itself count as a confirmation.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto waiting = share_invited(code_invitation);
        ASSERT_TRUE(waiting) << waiting.error().debug();
        EXPECT_FALSE(*waiting);
    }
    EXPECT_EQ(grants_sent(), 0u);

    // The code both devices show is the same.
    std::optional<std::string> shown;
    {
        auto guard = hold(*a_.local);
        // A value here means that the code still has to be compared. After confirm_keeper_identity
        // the same call succeeds with an empty optional, which is how a caller can tell that
        // nothing is left to confirm.
        auto code = keeper_safety_code(guard.store(), code_invitation);
        ASSERT_TRUE(code);
        shown = *code;
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->size(), vault::safety_code_digits);
    const sync::ServerAccount& ana = a_.signed_in->account;
    const sync::ServerAccount& eve = e.signed_in->account;
    // Worked out afresh from each account's id, encryption key and signing key, with E named
    // first, so it can stand for the code on E's device.
    EXPECT_EQ(*shown,
              vault::safety_code({eve.id, eve.encryption_public_key, eve.signing_public_key},
                                 {ana.id, ana.encryption_public_key, ana.signing_public_key}));

    {
        auto guard = hold(*a_.local);
        ASSERT_TRUE(confirm_keeper_identity(guard.store(), code_invitation));
        auto again = keeper_safety_code(guard.store(), code_invitation);
        ASSERT_TRUE(again);
        EXPECT_FALSE(*again);
        // Confirming leaves the `contacts` record pending, so the confirmation is queued for the
        // next sync.
        auto pending =
            vault::is_pending(guard.store(), vault::PendingChange::for_record("contacts"));
        EXPECT_TRUE(pending.value_or(false));
    }
    auto shared = share_invited(code_invitation);
    ASSERT_TRUE(shared) << shared.error().debug();
    ASSERT_TRUE(*shared);
    EXPECT_TRUE(is_shared(**shared));
    // The log was last cleared before the two waiting attempts, so the one grant counted is that
    // of the confirmed share.
    EXPECT_EQ(grants_sent(), 1u);

    // E keeps both of A's codes now.
    sync_round(*e.local);
    // One copy came from the share on first use and one from the confirmed share; `own` is false
    // on both because they belong to A.
    const auto kept = code_items(*e.local);
    EXPECT_EQ(std::count_if(kept.begin(), kept.end(),
                            [](const BackupCodeItem& item) { return !item.own; }),
              2);
}

TEST_F(KeeperCallsTest, SharingWithAnInviteeNeedsAJoinedAgreeingInvitation) {
    auto given = give(key_item_, e_email());
    ASSERT_TRUE(given);
    sync::VerifiedBackupInvitation invitation = invitation_of(*given);
    struct Row {
        const char* name;
        sync::VerifiedBackupInvitation invitation;
        std::string code;
        bool ends;  // whether sharing with the invitee is then given up
    };
    // The invitation just as it was sent: `person` is still empty, since nobody has joined at that
    // address.
    sync::VerifiedBackupInvitation unjoined = invitation;
    sync::VerifiedBackupInvitation unagreed = invitation;
    // C's identity fills the invitee's place, so that the joined check passes and the missing
    // agreement is what stops the share.
    unagreed.person = sync::VerifiedPerson{};
    unagreed.person->id = c_.signed_in->account.id;
    unagreed.person->email = c_.account->email;
    unagreed.person->encryption_public_key = c_.signed_in->account.encryption_public_key;
    unagreed.person->signing_public_key = c_.signed_in->account.signing_public_key;
    unagreed.person->identity_epoch = c_.signed_in->account.identity_epoch;
    unagreed.share = false;
    // Joined and agreed, but for an address with no invitation row in A's store. Passing the first
    // two checks is what lets this case reach the third.
    sync::VerifiedBackupInvitation uninvited = unagreed;
    uninvited.share = true;
    uninvited.email = "nobody@example.test";
    const Row rows[] = {{"no invitee", unjoined, "not_joined", true},
                        {"no agreement", unagreed, "not_agreed", false},
                        {"no row for the address", uninvited, "not_invited", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto shared = share_invited(row.invitation);
        ASSERT_FALSE(shared);
        EXPECT_EQ(shared.error(), sync::AccountErrorKind(sync::AccountErrorKind::Server{row.code}))
            << shared.error().debug();
        // Of the three refusals, not_agreed alone leaves the share open to another try.
        EXPECT_EQ(ends_sharing(shared.error()), row.ends);
    }
    EXPECT_EQ(not_invited_error(),
              sync::AccountErrorKind(sync::AccountErrorKind::Server{"not_invited"}));
}

TEST_F(KeeperCallsTest, InvitationsAtTwoLevelsShareOnceAtTheHigher) {
    auto given = run(*a_.local, [&] {
        return keepers_grant_call(context(*a_.local), key_item_, e_email(),
                                  vault::ItemPermission::View);
    });
    ASSERT_TRUE(given) << given.error().debug();
    {
        // The same address invited at manage from another device.
        vault::IdBytes other{};
        // A filled-in id keeps this row apart from the one the grant call made, so the store holds
        // both.
        other.fill(7);
        const vault::BackupInvitationRow row{other, key_item_, e_email(),
                                             vault::ItemPermission::Manage};
        auto guard = hold(*a_.local);
        ASSERT_TRUE(vault::save_backup_invitation(guard.store(), std::span(&row, 1)));
    }
    Member e = make_member(e_email());
    ASSERT_TRUE(e.local);
    const auto invitations = a_invitations();
    // A's store was given two rows for this item and address, yet the round reports a single
    // invitation. Sharing that one has to settle both rows.
    ASSERT_EQ(invitations.size(), 1u);
    server_->clear_requests();
    auto shared = share_invited(invitations.front());
    ASSERT_TRUE(shared) << shared.error().debug();
    ASSERT_TRUE(*shared);
    // Gathers the level of each grant to a user, in order. Comparing the whole list with one
    // "manage" proves two things at once: a single grant was sent, and it took the higher of View
    // and Manage.
    std::vector<std::string> levels;
    for (const nlohmann::json& request : server_->requests()) {
        if (request["method"] == "PUT" &&
            request["path"].get<std::string>().find("/access/user/") != std::string::npos) {
            levels.push_back(
                nlohmann::json::parse(request["body"].get<std::string>())["permission"]);
        }
    }
    EXPECT_EQ(levels, std::vector<std::string>{"manage"});
    auto guard = hold(*a_.local);
    // The View row has to go along with the Manage row; a row left behind would still stand for an
    // invitation that has been met.
    auto rows = vault::list_backup_invitations(guard.store());
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->empty());
}

TEST_F(KeeperCallsTest, ACircleShareOfAnItemTheServerStillLacksSendsNothing) {
    const vault::Item note = vault::testing::note_item("refused push");
    {
        auto guard = hold(*a_.local);
        ASSERT_TRUE(vault::save_item(guard.store(), note));
    }
    // Refuses the note's push with a 400, so the round that goes ahead of the share leaves the
    // item unknown to the server.
    server_->script(
        "PUT", "/v1/items/" + sync::uuid_text(note.id.bytes()),
        nlohmann::json::array({{{"status", 400}, {"body", {{"error", "invalid_request"}}}}}));
    vault::IdBytes group{};
    // The id needn't belong to a real circle, because the call has to stop before it sends a
    // grant.
    group.fill(3);
    auto shared = run(*a_.local, [&] {
        // The fields are, in order, kind, item, e-mail, grantee type, grantee id and permission. A
        // circle is named by its id, so the e-mail stays empty.
        return give_keepers_access_call(context(*a_.local),
                                        KeepersChange{KeepersChangeKind::ShareCircle,
                                                      note.id,
                                                      {},
                                                      sync::GranteeType::Group,
                                                      group,
                                                      vault::ItemPermission::Edit});
    });
    ASSERT_FALSE(shared);
    EXPECT_EQ(shared.error(), sync::AccountErrorKind(sync::AccountErrorKind::Server{"not_synced"}));
    // The prefix goes on to /access, so the refused push, a PUT to the bare item path, isn't
    // matched.
    EXPECT_TRUE(
        paths_of("PUT", "/v1/items/" + sync::uuid_text(note.id.bytes()) + "/access").empty());
}

TEST(ShareFailures, TheFifthCountedFailureGivesUp) {
    const sync::AccountErrorKind offline = sync::AccountErrorKind::Offline{};
    const sync::AccountErrorKind busy = sync::AccountErrorKind::Server{"unavailable"};
    const sync::AccountErrorKind gone = sync::AccountErrorKind::Server{"not_invited"};
    std::uint8_t failures = 0;
    // Being offline says nothing about the share itself, so it leaves the counter at 0 however
    // often it happens.
    EXPECT_EQ(count_share_failure(failures, offline), ShareFailure::NotCounted);
    EXPECT_EQ(failures, 0);
    // Calls one to four on this counter answer Counted, and the fifth, just below, answers
    // GivenUp.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(count_share_failure(failures, busy), ShareFailure::Counted) << i;
    }
    EXPECT_EQ(count_share_failure(failures, busy), ShareFailure::GivenUp);
    std::uint8_t fresh = 0;
    // A not_invited answer ends the sharing, so it gives up on the first failure instead of
    // waiting for the fifth.
    EXPECT_EQ(count_share_failure(fresh, gone), ShareFailure::GivenUp);
    // 255 is the largest value of a uint8_t. One more would wrap to 0 and start the count again,
    // so the counter has to stay where it is.
    std::uint8_t full = 255;
    EXPECT_EQ(count_share_failure(full, busy), ShareFailure::GivenUp);
    EXPECT_EQ(full, 255);
    for (const char* code : {"not_found", "forbidden", "not_joined", "not_invited", "item_trashed",
                             "keys_changed", "invalid_grantee"}) {
        EXPECT_TRUE(ends_sharing(sync::AccountErrorKind::Server{code})) << code;
    }
    EXPECT_FALSE(ends_sharing(sync::AccountErrorKind::Server{"not_agreed"}));
    EXPECT_FALSE(ends_sharing(offline));
}

TEST_F(KeeperCallsTest, AResendAfterTheInviteeJoinedSharesAndACancelRemovesOne) {
    auto first = give(key_item_, e_email());
    auto second = give(code_item_, e_email());
    ASSERT_TRUE(first && second);
    const auto key_invitation = invitation_of(*first);
    const auto code_invitation = invitation_of(*second);

    auto plain =
        run(*a_.local, [&] { return resend_invitation_call(context(*a_.local), key_invitation); });
    ASSERT_TRUE(plain) << plain.error().debug();
    // While E hasn't joined, a resend keeps the invitation: the same id comes back, not that of a
    // new one.
    EXPECT_EQ(invitation_of(*plain).id, key_invitation.id);

    // Cancelled before E joins, so the key item's invitation is the one left to turn into a share.
    ASSERT_TRUE(run(*a_.local,
                    [&] { return cancel_invitation_call(context(*a_.local), code_invitation); }));
    Member e = make_member(e_email());
    ASSERT_TRUE(e.local);
    // The same call with the same, now outdated, invitation as before. What has changed is that E
    // has an account, so it shares the item instead of sending another mail.
    auto joined =
        run(*a_.local, [&] { return resend_invitation_call(context(*a_.local), key_invitation); });
    ASSERT_TRUE(joined) << joined.error().debug();
    EXPECT_TRUE(is_shared(*joined));
    // One invitation was cancelled and the other became a share, so neither may be listed any
    // more.
    EXPECT_TRUE(a_invitations().empty());
}

// Starts with A having asked C to keep both codes and C not having answered. `ids_` holds the
// requests in the order C's round lists them, and the log is empty.
class KeepingTest : public KeeperCallsTest {
  protected:
    void SetUp() override {
        KeeperCallsTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // looked for here before the devices are used.
        if (HasFatalFailure()) {
            return;
        }
        // A asks C to keep both of its codes.
        for (const vault::ItemId& item : {key_item_, code_item_}) {
            auto asked = run(*a_.local, [&] {
                // Calls the sync layer directly so that the purpose can be set to Backup; C then
                // finds a request that it still has to agree to.
                return sync::give_backup_copy(sync::testing::on(*a_.local), item, c_.account->email,
                                              sync::BackupPurpose::Backup,
                                              vault::ItemPermission::View);
            });
            ASSERT_TRUE(asked) << asked.error().debug();
        }
        auto backup = backup_of(*c_.local);
        ASSERT_TRUE(backup);
        for (const sync::KeptBackup& kept : backup->keeping) {
            ids_.push_back(kept.id);
            EXPECT_EQ(kept.from.id, a_.signed_in->account.id);
            EXPECT_FALSE(kept.agreed);
        }
        // A request's id is the id of its item, with the key item first. The tests below lean on
        // this order when they script an answer for the first or the second request.
        ASSERT_EQ(ids_, (std::vector<vault::IdBytes>{key_item_.bytes(), code_item_.bytes()}));
        server_->clear_requests();
    }

    std::string agree_path(const vault::IdBytes& id) {
        return "/v1/backup/keeping/" + sync::uuid_text(id) + "/agree";
    }

    std::vector<vault::IdBytes> ids_;
};

TEST_F(KeepingTest, AcceptingSendsEveryRequestInOrder) {
    ASSERT_TRUE(run(*c_.local, [&] { return accept_keeping_call(c(), ids_); }));
    EXPECT_EQ(paths_of("POST", "/v1/backup/keeping/"),
              (std::vector<std::string>{agree_path(ids_[0]), agree_path(ids_[1])}));
    auto backup = backup_of(*c_.local);
    ASSERT_TRUE(backup);
    ASSERT_EQ(backup->keeping.size(), 2u);
    EXPECT_TRUE(backup->keeping[0].agreed && backup->keeping[1].agreed);
}

TEST_F(KeepingTest, AGoneRequestCountsAsAnsweredAndAnotherFailureStops) {
    // A 404 means the request is gone, which counts as answered: the call goes on to the second id
    // and succeeds, with two POSTs in the log.
    server_->script("POST", agree_path(ids_[0]),
                    nlohmann::json::array({{{"status", 404}, {"body", {{"error", "not_found"}}}}}));
    ASSERT_TRUE(run(*c_.local, [&] { return accept_keeping_call(c(), ids_); }));
    EXPECT_EQ(paths_of("POST", "/v1/backup/keeping/").size(), 2u);

    server_->clear_requests();
    // A 503 settles nothing, so here the call stops at the first id and returns the error. The
    // single DELETE in the log shows that the second id wasn't tried.
    server_->script(
        "DELETE", "/v1/backup/keeping/" + sync::uuid_text(ids_[0]),
        nlohmann::json::array({{{"status", 503}, {"body", {{"error", "unavailable"}}}}}));
    auto declined = run(*c_.local, [&] { return decline_keeping_call(c(), ids_); });
    EXPECT_EQ(declined.error(),
              sync::AccountErrorKind(sync::AccountErrorKind::Server{"unavailable"}));
    EXPECT_EQ(paths_of("DELETE", "/v1/backup/keeping/").size(), 1u);

    // The scripted 503 was used up by the call before, so the same ids can be sent again and both
    // are removed.
    ASSERT_TRUE(run(*c_.local, [&] { return decline_keeping_call(c(), ids_); }));
    auto backup = backup_of(*c_.local);
    ASSERT_TRUE(backup);
    EXPECT_TRUE(backup->keeping.empty());
    // With no ids there is nothing to send, and that counts as success.
    EXPECT_TRUE(run(*c_.local, [&] { return decline_keeping_call(c(), {}); }));
}

TEST_F(KeepingTest, AnUnauthorizedAnswerRerunsOnlyTheRequestsNotYetTaken) {
    const nlohmann::json unauthorized =
        nlohmann::json::array({{{"status", 401}, {"body", {{"error", "unauthorized"}}}}});
    // The 401 falls on the second request, after the first has been accepted.
    server_->script("POST", agree_path(ids_[1]), unauthorized);
    ASSERT_TRUE(run(*c_.local, [&] { return accept_keeping_call(c(), ids_); }));
    // The first answer was taken before the 401: the rerun does not send it again.
    EXPECT_EQ(
        paths_of("POST", "/v1/backup/keeping/"),
        (std::vector<std::string>{agree_path(ids_[0]), agree_path(ids_[1]), agree_path(ids_[1])}));
    auto backup = backup_of(*c_.local);
    ASSERT_TRUE(backup);
    ASSERT_EQ(backup->keeping.size(), 2u);
    EXPECT_TRUE(backup->keeping[0].agreed && backup->keeping[1].agreed);

    server_->clear_requests();
    server_->script("DELETE", "/v1/backup/keeping/" + sync::uuid_text(ids_[0]), unauthorized);
    ASSERT_TRUE(run(*c_.local, [&] { return decline_keeping_call(c(), ids_); }));
    // This time the 401 falls on the first request, before anything was taken. The first id is
    // sent, then sent again with the new session, and the second id follows: three in all.
    EXPECT_EQ(paths_of("DELETE", "/v1/backup/keeping/").size(), 3u);
}

// Adds nothing of its own; it groups the tests on listing code items under a separate suite name.
class ClassifyTest : public KeeperCallsTest {};

TEST_F(ClassifyTest, OwnItemsKeptCopiesAndOthers) {
    const auto own = code_items(*a_.local);
    ASSERT_EQ(own.size(), 2u);
    for (const BackupCodeItem& item : own) {
        EXPECT_TRUE(item.own);
        EXPECT_EQ(item.access_count, 1u);
    }

    // A code item for another address, an item in the trash and an unpushed own item.
    const std::string shouted = [&] {
        std::string upper = a_.account->email;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](char ch) { return static_cast<char>(std::toupper(ch)); });
        return upper;
    }();
    {
        auto guard = hold(*a_.local);
        // Holds the same secret but names a different address, so it must stay out of the list
        // even though it lies in A's store.
        auto made = joining::make_account_code_items(
            "someone@example.test",
            {joining::CodeBytes(a_.account->secret_key.data(), vault::code_payload_bytes),
             std::nullopt},
            "en");
        ASSERT_TRUE(made);
        ASSERT_TRUE(vault::save_item(guard.store(), made->front()));
        auto unpushed = joining::make_account_code_items(
            shouted,
            {joining::CodeBytes(a_.account->secret_key.data(), vault::code_payload_bytes),
             std::nullopt},
            "en");
        ASSERT_TRUE(unpushed);
        ASSERT_TRUE(vault::save_item(guard.store(), unpushed->front()));
        // The server has no grants for this item yet, so its count is 1, for the owner alone.
        auto entry = classify_account_item(guard.store(), unpushed->front());
        ASSERT_TRUE(entry);
        ASSERT_TRUE(*entry);
        EXPECT_EQ(**entry,
                  (BackupCodeItem{unpushed->front().id.bytes(), 1, CodeKind::AccountKey, true}));
        // The item was classified as own a moment ago; from here on the trash is what keeps it out
        // of the list.
        ASSERT_TRUE(vault::trash_item(guard.store(), unpushed->front().id, 1));
        // A plain note isn't an error: the call succeeds and the optional inside is empty.
        EXPECT_FALSE(*classify_account_item(guard.store(), vault::testing::note_item("x")));
    }
    // Equal to the list taken at the start, so neither the item for another address nor the
    // trashed one has slipped in.
    EXPECT_EQ(code_items(*a_.local), own);

    // Shared with C: two grants on A, a kept copy on C.
    ASSERT_TRUE(give(code_item_, c_.account->email));
    // Both devices need a round: A's brings the raised count, and C's brings the copy it now
    // keeps.
    sync_round(*a_.local);
    sync_round(*c_.local);
    const auto after = code_items(*a_.local);
    const auto code = std::find_if(after.begin(), after.end(), [&](const BackupCodeItem& item) {
        return vault::ItemId(item.item_id) == code_item_;
    });
    ASSERT_NE(code, after.end());
    EXPECT_EQ(code->access_count, 2u);
    // C sees the same item id and the same count of 2 as A; `own` is what differs.
    EXPECT_EQ(
        code_items(*c_.local),
        (std::vector<BackupCodeItem>{{code_item_.bytes(), 2, CodeKind::RecoveryCode, false}}));
}

TEST_F(ClassifyTest, AKeeperAddedOnTheOtherDeviceShowsAfterTheNextRound) {
    // A saved the code items, so B needs a round before it has an item to give.
    sync_round(*b_);
    auto given =
        run(*b_, [&] { return keepers_grant_call(context(*b_), key_item_, c_.account->email); });
    ASSERT_TRUE(given) << given.error().debug();
    const auto count_on_a = [&] {
        for (const BackupCodeItem& item : code_items(*a_.local)) {
            if (vault::ItemId(item.item_id) == key_item_) {
                return item.access_count;
            }
        }
        // Zero stands for an item that isn't listed, which can't be mixed up with the 1 of an item
        // nobody else holds.
        return std::uint32_t{0};
    };
    // The count is read from A's own store. B's grant is on the server by now, but A goes on
    // showing 1 until its next round.
    EXPECT_EQ(count_on_a(), 1u);
    sync_round(*a_.local);
    EXPECT_EQ(count_on_a(), 2u);
}

TEST_F(KeeperCallsTest, CirclesAndPeopleChangeThroughOneCall) {
    auto added = run(*a_.local, [&] {
        return give_keepers_access_call(context(*a_.local),
                                        KeepersChange{KeepersChangeKind::AddByEmail,
                                                      key_item_,
                                                      c_.account->email,
                                                      sync::GranteeType::User,
                                                      {},
                                                      vault::ItemPermission::View});
    });
    ASSERT_TRUE(added) << added.error().debug();
    // The call hands back the item's access list as it stands after the change, so the new keeper
    // can be looked up in the answer itself.
    EXPECT_TRUE(std::any_of(
        added->people.begin(), added->people.end(),
        [&](const sync::AccessPerson& p) { return p.user_id == c_.signed_in->account.id; }));
    // An address without an account is refused here, whereas keepers_grant_call would send it an
    // invitation.
    auto unknown = run(*a_.local, [&] {
        return give_keepers_access_call(context(*a_.local),
                                        KeepersChange{KeepersChangeKind::AddByEmail,
                                                      key_item_,
                                                      e_email(),
                                                      sync::GranteeType::User,
                                                      {},
                                                      vault::ItemPermission::View});
    });
    EXPECT_EQ(unknown.error(), sync::AccountErrorKind(sync::AccountErrorKind::Server{"not_found"}));

    // A removal names the person by user id, so the e-mail is left empty.
    auto removed = run(*a_.local, [&] {
        return give_keepers_access_call(context(*a_.local),
                                        KeepersChange{KeepersChangeKind::RemovePerson,
                                                      key_item_,
                                                      {},
                                                      sync::GranteeType::User,
                                                      c_.signed_in->account.id,
                                                      vault::ItemPermission::View});
    });
    ASSERT_TRUE(removed) << removed.error().debug();
    EXPECT_TRUE(std::none_of(
        removed->people.begin(), removed->people.end(),
        [&](const sync::AccessPerson& p) { return p.user_id == c_.signed_in->account.id; }));
    auto read = run(*a_.local, [&] { return keepers_call(context(*a_.local), key_item_); });
    ASSERT_TRUE(read);
    // The removal's answer equals a fresh read, so a caller can show it without asking again.
    EXPECT_EQ(*read, *removed);
}

// The server takes the removal and answers without a list; the view read after it meets an
// expired session. The removal must not go again (it would be refused as gone): only the view is
// read again, with the new session.
TEST_F(KeeperCallsTest, AnExpiredSessionAfterATakenRemovalReadsOnlyTheViewAgain) {
    const vault::IdBytes& c_id = c_.signed_in->account.id;
    ASSERT_TRUE(run(*a_.local, [&] {
        return give_keepers_access_call(context(*a_.local),
                                        KeepersChange{KeepersChangeKind::AddByEmail,
                                                      key_item_,
                                                      c_.account->email,
                                                      sync::GranteeType::User,
                                                      {},
                                                      vault::ItemPermission::View});
    }));
    // The path helpers leave out the leading slash, while scripts and the request log use it.
    const std::string grant = "/" + sync::grant_path(key_item_, sync::GranteeType::User, c_id);
    const std::string view = "/" + sync::item_access_path(key_item_);
    // `applied` makes the removal take effect behind the scripted 204, which is why the view read
    // later no longer lists C.
    server_->script("DELETE", grant, nlohmann::json::array({{{"status", 204}, {"applied", true}}}));
    server_->script(
        "GET", view,
        nlohmann::json::array({{{"status", 401}, {"body", {{"error", "unauthorized"}}}}}));
    // Cleared after the add, so the counts below cover the removal and its reads alone.
    server_->clear_requests();

    auto removed = run(*a_.local, [&] {
        return give_keepers_access_call(context(*a_.local),
                                        KeepersChange{KeepersChangeKind::RemovePerson,
                                                      key_item_,
                                                      {},
                                                      sync::GranteeType::User,
                                                      c_id,
                                                      vault::ItemPermission::View});
    });
    // Stands before the ASSERT, so the number of removals is reported even when the call has
    // failed.
    EXPECT_EQ(paths_of("DELETE", grant).size(), 1u);
    ASSERT_TRUE(removed) << removed.error().debug();
    // The first read gets the 401 and the second gets the list.
    EXPECT_EQ(paths_of("GET", view).size(), 2u);
    EXPECT_TRUE(std::none_of(removed->people.begin(), removed->people.end(),
                             [&](const sync::AccessPerson& p) { return p.user_id == c_id; }));
    // An empty list would pass the check above as well; finding A itself in it proves that a real
    // list was read.
    EXPECT_TRUE(std::any_of(removed->people.begin(), removed->people.end(),
                            [](const sync::AccessPerson& p) { return p.is_self; }));
}

}  // namespace
}  // namespace vorlamen::account::keepers::testing
