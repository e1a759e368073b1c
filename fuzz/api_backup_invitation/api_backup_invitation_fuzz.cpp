// The backup invitation answer on arbitrary bytes: a record or a refusal, never a crash. An answer
// is believed only as the one invitation this account signed for its one local row: the row's id,
// item, address and permission, the answer's own time and purpose, and exactly that signature. What
// is read holds what the JSON value says, member by member; a person is kept only when it is not
// deleted, not the account, and its address, normalised, is the invitation's.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_account_json.h"
#include "fuzz_check.h"
#include "sync/client/api_client.h"
#include "sync/engine/backup_check.h"
#include "sync/records/invitations.h"
#include "vault/crypto/signing_key.h"
#include "vault/crypto/statements.h"

namespace {

using namespace vorlamen;

// The account's signing key, id and its one row; the corpus answers are signed with this seed.
struct Account {
    vault::SigningKey key = vault::SigningKey::from_seed(seed());
    vault::IdBytes id{0xac, 0xc0, 0x01, 0x02, 0x03, 0x04, 0x45, 0x06,
                      0x87, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e};
    vault::BackupInvitationRow row{
        vault::IdBytes{0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x41, 0x11, 0x91, 0x11, 0x11, 0x11, 0x11,
                       0x11, 0x11, 0x11},
        vault::ItemId(vault::IdBytes{0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x42, 0x22, 0xa2, 0x22,
                                     0x22, 0x22, 0x22, 0x22, 0x22, 0x22}),
        "keeper@example.com", vault::ItemPermission::Edit};
    vault::Signature signature = vault::sign_statement(
        key, vault::backup_invitation_transcript(row.id, row.item, row.email, id));

    static std::array<std::uint8_t, vault::signing_seed_bytes> seed() {
        std::array<std::uint8_t, vault::signing_seed_bytes> bytes{};
        bytes.fill(0x5e);
        return bytes;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz::require;
    static const Account account;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto response = sync::read_backup_invitation_response(text);
    if (!response) {
        return 0;
    }
    const auto value = sync::parse_api_json(text);
    require(value.has_value());
    const sync::BackupInvitationJson& invitation = response->invitation;
    const fuzz::Json* json = fuzz::member(*value, "invitation", 0);
    require(json != nullptr);
    fuzz::require_backup_invitation(*json, invitation);
    auto believed = sync::verify_backup_invitations(std::span(&account.row, 1), account.id,
                                                    account.key.public_key(), invitation);
    if (!believed) {
        return 0;
    }
    require(believed->id == account.row.id && believed->item == account.row.item.bytes());
    require(believed->email == account.row.email && invitation.email == account.row.email);
    require(believed->permission == account.row.permission);
    require(believed->sent_at == invitation.sent_at);
    require(believed->share == (invitation.purpose == "share"));
    require(believed->agreed == invitation.agreed_at.has_value());
    require(std::ranges::equal(invitation.signature, account.signature));
    if (believed->person) {
        require(believed->person->id != account.id && !believed->person->deleted);
        require(invitation.person && believed->person->id == invitation.person->id);
        require(sync::normalize_email(believed->person->email) == invitation.email);
    }
    return 0;
}
