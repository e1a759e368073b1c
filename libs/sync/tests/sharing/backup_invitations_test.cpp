/*
 * Drives the calls that give, resend, cancel and leave a backup copy against the test server, and
 * checks each outcome beside the requests the server logged and the invitation rows in the local
 * store. One note is saved and synced first, so calls name an item the server already has. The
 * calls run on device A, except the leaving one, which runs on C. Scripted answers stand in for
 * the server's own once each and are then used up, after which the server answers for itself.
 * Clearing the request log leaves scripts in place, so tests script first, clear, act, and then
 * count.
 */
#include "sync/sharing/backup_invitations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sync/engine/sync_round.h"
#include "sync/sharing/share_calls.h"
#include "sync/testing/space_call_context.h"
#include "sync/testing/two_device_fixture.h"
#include "vault/store/items.h"
#include "vault/store/people_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync::testing {
namespace {

using Json = nlohmann::json;
using Permission = vault::ItemPermission;

class BackupInvitationsTest : public TwoDeviceTest {
  protected:
    // The early return matters because a fatal assertion in the base SetUp leaves only that
    // function; without it the lines below would use a device that may not exist.
    void SetUp() override {
        TwoDeviceTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        const vault::Item item = vault::testing::note_item("kept safe");
        {
            // The guard lives only in this inner scope, so the store is let go before the round
            // starts.
            auto guard = hold(*a_.local);
            ASSERT_TRUE(vault::save_item(guard.store(), item));
        }
        // The round carries the note to the server, whose invitation paths are built from the
        // item's id.
        sync_round(*a_.local);
        item_ = item.id;
        e_email_ = "e" + std::to_string(accounts_made_) + "@example.test";
    }

    // A failed listing is reported by the EXPECT and then read as an empty list, so a test that
    // expects no rows still fails when the store could not be read. ASSERT cannot be used here
    // because the function returns a value.
    static std::vector<vault::BackupInvitationRow> rows_of(LocalDevice& device) {
        auto guard = hold(device);
        auto rows = vault::list_backup_invitations(guard.store());
        EXPECT_TRUE(rows);
        return rows.value_or(std::vector<vault::BackupInvitationRow>{});
    }

    // Hands the error back untouched, so tests can compare the whole result with std::unexpected.
    // Tests that leave out the level rely on the Edit default when they compare rows.
    std::expected<BackupCopyOutcome, AccountErrorKind> give(std::string_view address,
                                                            BackupPurpose purpose,
                                                            Permission level = Permission::Edit) {
        return run(*a_.local,
                   [&] { return give_backup_copy(on(*a_.local), item_, address, purpose, level); });
    }

    // The invitation an outcome carries; fails the test for a share.
    static VerifiedBackupInvitation invited(const BackupCopyOutcome& outcome) {
        // get_if gives null when the outcome is a share. The mismatch is then recorded and an
        // empty invitation returned, so the caller goes on without following a null pointer.
        const auto* sent = std::get_if<BackupCopyOutcome::Invited>(&outcome.value);
        EXPECT_NE(sent, nullptr);
        return sent != nullptr ? sent->invitation : VerifiedBackupInvitation{};
    }

    // Collects the bodies logged since the last clear, in sending order, including requests whose
    // answer was dropped. The path must match exactly, which keeps out requests for a single
    // invitation below it.
    std::vector<Json> posted_invitations() {
        std::vector<Json> bodies;
        for (const Json& request : server_->requests()) {
            if (request["method"] == "POST" &&
                request["path"] == "/" + backup_invitations_path(item_)) {
                // The log keeps the body as text inside its own JSON, so it needs a second parse.
                bodies.push_back(Json::parse(request["body"].get<std::string>()));
            }
        }
        return bodies;
    }

    // E's address as a user might type it.
    std::string typed_e() const {
        std::string typed = e_email_;
        typed[0] = 'E';
        typed.replace(typed.find("example"), 1, "E");
        return "  " + typed + " ";
    }

    vault::ItemId item_;
    // Already in its trimmed, lower-case form, so it can be compared directly with what is sent
    // and stored.
    std::string e_email_;
};

TEST_F(BackupInvitationsTest, AnAddressWithoutAnAccountGetsASignedInvitationThatTravels) {
    // The mixed-case, padded form goes in; the outcome, the request body and the row must all hold
    // the plain form.
    auto given = give(typed_e(), BackupPurpose::Share);
    ASSERT_TRUE(given) << given.error().debug();
    const VerifiedBackupInvitation invitation = invited(*given);
    EXPECT_EQ(invitation.email, e_email_);
    EXPECT_TRUE(invitation.share);
    EXPECT_EQ(invitation.permission, Permission::Edit);
    const auto bodies = posted_invitations();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["email"], e_email_);
    EXPECT_EQ(bodies[0]["purpose"], "share");
    // The row has no field for the purpose, only id, item, address and level, so share or backup
    // is checked on the invitation and the body instead.
    EXPECT_EQ(rows_of(*a_.local), (std::vector<vault::BackupInvitationRow>{
                                      {invitation.id, item_, e_email_, Permission::Edit}}));

    // The other device learns the row from the named record.
    sync_round(*a_.local);
    // A's round has to come first: it sends the record that B's round then fetches.
    sync_round(*b_);
    EXPECT_EQ(rows_of(*b_), rows_of(*a_.local));

    // Once E has an account, sending again shares the item instead.
    Member e = make_member(e_email_);
    // From here the address belongs to an account, which is what turns the resend into a share.
    ASSERT_TRUE(e.local);
    auto again =
        run(*a_.local, [&] { return resend_backup_invitation(on(*a_.local), invitation); });
    ASSERT_TRUE(again) << again.error().debug();
    const auto* shared = std::get_if<BackupCopyOutcome::Shared>(&again->value);
    ASSERT_NE(shared, nullptr);
    // The list may hold other people, such as the owner, so E is searched for by account id. The
    // level must be the Edit of the invitation, since the resend is given no level of its own.
    bool listed = false;
    for (const AccessPerson& person : shared->access.people) {
        listed |= person.user_id == e.signed_in->account.id && person.level == Permission::Edit;
    }
    EXPECT_TRUE(listed);
    // The share takes the invitation's place, so its row must be gone without a further round.
    EXPECT_TRUE(rows_of(*a_.local).empty());
}

TEST_F(BackupInvitationsTest, TheRowIsWrittenBeforeTheRequestAndOnlyARefusalTakesItBack) {
    // No usable answer: the row stays, and travels with the named record.
    server_->script("POST", "/" + backup_invitations_path(item_),
                    Json::array({{{"status", 200}, {"body", Json::object()}}}));
    // A 200 with an empty object does not tell whether the invitation was taken. The call reports
    // an error but must keep the row, since the server may hold the invitation.
    EXPECT_EQ(give(e_email_, BackupPurpose::Backup),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"invalid_response"})));
    ASSERT_EQ(rows_of(*a_.local).size(), 1u);
    EXPECT_EQ(rows_of(*a_.local)[0].email, e_email_);

    // A refusal leaves no row of its own; the earlier one stays.
    server_->script("POST", "/" + backup_invitations_path(item_),
                    Json::array({{{"status", 400}, {"body", {{"error", "invalid_request"}}}}}));
    // A 400 is a definite no, so the row written for this attempt goes again. The count stays at
    // one because the row of the first attempt is not touched.
    EXPECT_EQ(give(e_email_, BackupPurpose::Backup),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"invalid_request"})));
    ASSERT_EQ(rows_of(*a_.local).size(), 1u);

    // An accepted one replaces the earlier invitation of the same person and item.
    auto given = give(e_email_, BackupPurpose::Backup, Permission::View);
    ASSERT_TRUE(given) << given.error().debug();
    const VerifiedBackupInvitation invitation = invited(*given);
    EXPECT_FALSE(invitation.share);
    EXPECT_EQ(rows_of(*a_.local), (std::vector<vault::BackupInvitationRow>{
                                      {invitation.id, item_, e_email_, Permission::View}}));
}

// The same address takes both ways in turn: a backup invites the account, a share grants it the
// item at once, and a backup after that grant ends as a share again.
TEST_F(BackupInvitationsTest, AnAccountsAddressIsSharedForAShareAndInvitedForABackup) {
    const std::string c_email = c_.account->email;
    auto backup = give(" " + c_email, BackupPurpose::Backup);
    ASSERT_TRUE(backup) << backup.error().debug();
    const VerifiedBackupInvitation invitation = invited(*backup);
    // For an address with an account the invitation also carries the person found, not just the
    // address.
    ASSERT_TRUE(invitation.person);
    EXPECT_EQ(invitation.person->id, c_.signed_in->account.id);
    {
        // The identity was remembered on the way.
        auto guard = hold(*a_.local);
        auto contact = vault::read_contact(guard.store(), c_.signed_in->account.id);
        // The first check is that the read worked, the second that a contact was found.
        ASSERT_TRUE(contact && *contact);
    }
    ASSERT_EQ(rows_of(*a_.local).size(), 1u);

    // A share goes straight to the account and takes the item's rows for it.
    auto share = give(c_email, BackupPurpose::Share, Permission::View);
    // The backup row from above is still there at this point, so the empty list below proves that
    // sharing removes it.
    ASSERT_TRUE(share) << share.error().debug();
    ASSERT_TRUE(std::holds_alternative<BackupCopyOutcome::Shared>(share->value));
    EXPECT_TRUE(rows_of(*a_.local).empty());
    // C reads from its own store, so it needs a round before the item can be there.
    sync_round(*c_.local);
    {
        auto guard = hold(*c_.local);
        EXPECT_TRUE(vault::read_item(guard.store(), item_));
    }

    // Already granted: the server says so and the view is read back; no row is left.
    server_->clear_requests();
    auto again = give(c_email, BackupPurpose::Backup);
    ASSERT_TRUE(again) << again.error().debug();
    EXPECT_TRUE(std::holds_alternative<BackupCopyOutcome::Shared>(again->value));
    // The invitation was really sent; the outcome comes from the server's answer and not from a
    // check made on the device beforehand.
    EXPECT_EQ(posted_invitations().size(), 1u);
    EXPECT_TRUE(rows_of(*a_.local).empty());

    // The account's own address is refused before any invitation.
    EXPECT_EQ(give(a_.account->email, BackupPurpose::Share),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"invalid_grantee"})));
}

TEST_F(BackupInvitationsTest, CancellingPutsTheRowsBackOnlyWhenTheServerFails) {
    auto given = give(e_email_, BackupPurpose::Backup);
    ASSERT_TRUE(given) << given.error().debug();
    const VerifiedBackupInvitation invitation = invited(*given);
    const std::string path = "/" + backup_invitations_path(item_) + "/" + uuid_text(invitation.id);
    // Taken before the failed cancel, so the comparison covers id, item, address and level: the
    // row put back must equal the one removed.
    const auto before = rows_of(*a_.local);

    // Used up by the first cancel, so the later ones reach the server's own handling.
    server_->script("DELETE", path,
                    Json::array({{{"status", 503}, {"body", {{"error", "unavailable"}}}}}));
    EXPECT_EQ(run(*a_.local, [&] { return cancel_backup_invitation(on(*a_.local), invitation); }),
              std::unexpected(AccountErrorKind(AccountErrorKind::Server{"unavailable"})));
    EXPECT_EQ(rows_of(*a_.local), before);

    ASSERT_TRUE(
        run(*a_.local, [&] { return cancel_backup_invitation(on(*a_.local), invitation); }));
    EXPECT_TRUE(rows_of(*a_.local).empty());
    // The server no longer knows it: still done, and nothing comes back.
    ASSERT_TRUE(
        run(*a_.local, [&] { return cancel_backup_invitation(on(*a_.local), invitation); }));
    EXPECT_TRUE(rows_of(*a_.local).empty());
}

TEST_F(BackupInvitationsTest, AnInvitationTakenWithItsAnswerLostIsKeptAsSent) {
    // The first sending, on the connection the look-up used, is applied and its answer lost; the
    // client's second sending meets the invitation it already made.
    const std::string path = "/" + backup_invitations_path(item_);
    // The 1 makes the server drop one answer after applying the request; the 0 below ends the
    // dropping before anything is checked.
    server_->drop_answer("POST", path, 1);
    auto given = give(typed_e(), BackupPurpose::Share);
    server_->drop_answer("POST", path, 0);
    ASSERT_TRUE(given) << given.error().debug();
    const VerifiedBackupInvitation invitation = invited(*given);
    const auto bodies = posted_invitations();
    ASSERT_EQ(bodies.size(), 2u);
    // Both sendings must be equal down to the id, so the id is chosen once before the first of
    // them. With a new id the second would be a different invitation, not the one already made.
    EXPECT_EQ(bodies[0], bodies[1]);
    EXPECT_EQ(bodies[0]["id"], uuid_text(invitation.id));
    EXPECT_EQ(rows_of(*a_.local), (std::vector<vault::BackupInvitationRow>{
                                      {invitation.id, item_, e_email_, Permission::Edit}}));
}

// Renewing a session must repeat only the step that met the 401. Running the whole resend again
// would send a second request for an invitation that has already been answered.
TEST_F(BackupInvitationsTest, AnExpiredSessionAfterTheResendNeverSendsItAgain) {
    auto given = give(e_email_, BackupPurpose::Share);
    ASSERT_TRUE(given) << given.error().debug();
    const VerifiedBackupInvitation invitation = invited(*given);
    Member e = make_member(e_email_);
    ASSERT_TRUE(e.local);

    // The resend meets the new account; the look-up that follows meets an expired session.
    const std::string resend = "/" + backup_invitation_resend_path(item_, invitation.id);
    const std::string lookup = "/v1/users/lookup";
    // Only the first look-up is refused; the next one, with a renewed session, gets the real
    // answer.
    server_->script("GET", lookup,
                    Json::array({{{"status", 401}, {"body", {{"error", "unauthorized"}}}}}));
    server_->clear_requests();
    auto again =
        run(*a_.local, [&] { return resend_backup_invitation(on(*a_.local), invitation); });
    ASSERT_TRUE(again) << again.error().debug();
    EXPECT_TRUE(std::holds_alternative<BackupCopyOutcome::Shared>(again->value));
    std::size_t resent = 0;
    std::size_t looked_up = 0;
    std::size_t granted = 0;
    for (const Json& request : server_->requests()) {
        const std::string path = request["path"];
        // Each comparison adds 0 or 1. The look-up is matched by its beginning, because its logged
        // path may go on with a query.
        resent += request["method"] == "POST" && path == resend;
        looked_up += path.rfind(lookup, 0) == 0;
        granted += request["method"] == "PUT";
    }
    // One resend, two look-ups (the 401 and its repeat) and one grant: the repeat starts at the
    // look-up and not at the resend.
    EXPECT_EQ(resent, 1u);
    EXPECT_EQ(looked_up, 2u);
    EXPECT_EQ(granted, 1u);
    EXPECT_TRUE(rows_of(*a_.local).empty());
}

TEST_F(BackupInvitationsTest, LeavingAKeptItemRemovesItFromTheKeeper) {
    const std::string c_email = c_.account->email;
    ASSERT_TRUE(give(c_email, BackupPurpose::Share, Permission::View));
    // Without this round C would not have the item, and its absence after leaving would prove
    // nothing.
    sync_round(*c_.local);
    const vault::IdBytes& c_id = c_.signed_in->account.id;
    auto left = run(*c_.local,
                    [&] { return leave_kept_item(on(*c_.local), item_, GranteeType::User, c_id); });
    ASSERT_TRUE(left) << left.error().debug();
    // C no longer has access, so the view it gets back holds no people.
    EXPECT_TRUE(left->people.empty());
    {
        // No round runs between leaving and this read, so the call itself must have taken the item
        // out of C's store.
        auto guard = hold(*c_.local);
        auto item = vault::read_item(guard.store(), item_);
        EXPECT_FALSE(item.has_value());
    }
    // Read back as the owner, to show that the grant is gone on the server too and not only on C's
    // device.
    auto seen = run(*a_.local, [&] { return read_item_access(on(*a_.local), item_); });
    ASSERT_TRUE(seen) << seen.error().debug();
    for (const AccessPerson& person : seen->people) {
        EXPECT_NE(person.user_id, c_id);
    }
}

}  // namespace
}  // namespace vorlamen::sync::testing
