// Blobs from the store or the server under fixed keys, and the plaintexts behind them. The first
// byte (modulo 9) picks the opener:
//   0  a wrapped key (split, then HPKE open)
//   1  a keyset copy, and the same blob as a recovery copy
//   2  an item body
//   3  a statement (64-byte signature, then the transcript)
// Each returns a value or its defined error, never a crash, and a refusal is always the one error
// that opener reports. Mutated blobs never open, so the rest hand their bytes in as plaintexts,
// sealed here under the fixed keys as the sealing side does, and check what opens:
//   4  a keyset plaintext: the reader and its writer round-trip, and both sealed copies open to
//      that keyset exactly when it reads (and never as each other)
//   5  a wrapped key's plaintext under the item, team and org key infos: it unwraps exactly when it
//      is 32 bytes, to itself with the wrap's epoch; as a blob it is refused by the one error
//   6  an item body: item and conflict bodies open to the body padded with spaces, never as each
//      other; as a blob it is a defined refusal
//   7  a named record (a sized name, then the plaintext): it opens to itself under its name only
//   8  an item's signed statements (64-byte signature, then the body blob): a defined refusal, and
//      what the signer signs over the same record verifies
#include <array>
#include <cstdint>
#include <cstdlib>

#include <algorithm>
#include <string>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "platform/testing/fake_random.h"
#include "vault/crypto/hpke.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/statements.h"

namespace sealed_inputs {

using namespace vorlamen::vault;

constexpr std::array<std::uint8_t, 32> recipient_secret = {
    0x80, 0x57, 0x99, 0x1e, 0xef, 0x8f, 0x1f, 0x1a, 0xf1, 0x8f, 0x4a, 0x94, 0x91, 0xd1, 0x6a, 0x1c,
    0xe3, 0x33, 0xf6, 0x95, 0xd4, 0xdb, 0x8e, 0x38, 0xda, 0x75, 0x97, 0x5c, 0x44, 0x78, 0xe0, 0xfb};
constexpr std::array<std::uint8_t, 32> symmetric_key = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<std::uint8_t, 32> signing_seed = {9, 8, 7, 6, 5, 4, 3, 2, 1};
constexpr IdBytes account_id = {0xa1, 0xa2, 0xa3};
const ItemId item_id(IdBytes{0x11, 0x22, 0x33});
constexpr std::uint64_t version = 3;

inline Transcript wrap_info() {
    return Transcript("vorlamen/item-key/v1").push(item_id).push_u64(1);
}
inline EpochKey item_key() {
    return EpochKey{SecretBytes(ByteView(symmetric_key)), 1};
}

using vorlamen::fuzz::FuzzInput;
using vorlamen::fuzz::require;
using vorlamen::platform::testing::FixedRandom;

constexpr std::size_t openers = 9;

bool same_bytes(ByteView a, ByteView b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The keyset of the record key: format 1, then the three secrets.
Keyset fixed_keyset() {
    std::array<std::uint8_t, keyset_plaintext_bytes> plaintext{};
    plaintext.fill(0x3c);
    plaintext[0] = keyset_format_version;
    auto keyset = parse_keyset(plaintext);
    require(keyset.has_value());
    return std::move(*keyset);
}

void keyset_plaintext(ByteView plaintext) {
    const auto keyset = parse_keyset(plaintext);
    require(keyset.has_value() ==
            (plaintext.size() == keyset_plaintext_bytes && plaintext[0] == keyset_format_version));
    if (!keyset) {
        require(keyset.error() == VaultErrorKind::Corrupted);
    } else {
        const auto written = keyset_to_bytes(*keyset);
        require(written.has_value() && same_bytes(*written, plaintext));
    }
    FixedRandom random({0x4b});
    for (const bool recovery : {false, true}) {
        const Transcript ad = recovery ? recovery_keyset_transcript(account_id, version)
                                       : keyset_transcript(account_id, version);
        const auto sealed = seal_with_random_nonce(symmetric_key, ad, plaintext, random);
        require(sealed.has_value());
        const auto opened = recovery
                                ? open_recovery_keyset(*sealed, symmetric_key, account_id, version)
                                : open_keyset(*sealed, symmetric_key, account_id, version);
        require(opened.has_value() == keyset.has_value());
        if (opened) {
            const auto written = keyset_to_bytes(*opened);
            require(written.has_value() && same_bytes(*written, plaintext));
        } else {
            require(opened.error() == VaultErrorKind::Corrupted);
        }
        const auto crossed =
            recovery ? open_keyset(*sealed, symmetric_key, account_id, version)
                     : open_recovery_keyset(*sealed, symmetric_key, account_id, version);
        require(!crossed && crossed.error() == VaultErrorKind::WrongPassword);
    }
}

void require_unwrapped(const std::expected<EpochKey, VaultError>& key, ByteView plaintext,
                       std::uint64_t epoch) {
    require(key.has_value() == (plaintext.size() == key_bytes));
    if (key) {
        require(same_bytes(key->key, plaintext) && key->epoch == epoch);
    } else {
        require(key.error() == VaultErrorKind::Corrupted);
    }
}

void require_refused_or_opened(const std::expected<EpochKey, VaultError>& key) {
    require(key || key.error() == VaultErrorKind::Corrupted);
}

void wrapped_key_plaintext(ByteView plaintext) {
    FixedRandom random({0x77});
    const PublicKey recipient = x25519_public_key(recipient_secret);
    const OwnerRef holder{OwnerRef::Kind::Team, IdBytes{0x7e}};
    const TeamKeyHolder team_holder{TeamKeyHolder::Kind::Org, IdBytes{0x70}};
    const IdBytes team_id{0x7a};
    const IdBytes org_id{0x70};

    const auto item_wrap =
        hpke_seal(recipient, item_key_transcript(item_id, 5, holder, 2), plaintext, random);
    require(item_wrap.has_value());
    require_unwrapped(unwrap_item_key(recipient_secret, item_id, 5, holder, 2, *item_wrap),
                      plaintext, 5);
    const auto other_epoch = unwrap_item_key(recipient_secret, item_id, 6, holder, 2, *item_wrap);
    require(!other_epoch && other_epoch.error() == VaultErrorKind::Corrupted);

    const auto team_wrap =
        hpke_seal(recipient, team_key_transcript(team_id, 6, team_holder, 3), plaintext, random);
    require(team_wrap.has_value());
    require_unwrapped(unwrap_team_key(recipient_secret, team_id, 6, team_holder, 3, *team_wrap),
                      plaintext, 6);

    const auto org_wrap =
        hpke_seal(recipient, org_key_transcript(org_id, 7, account_id, 4), plaintext, random);
    require(org_wrap.has_value());
    require_unwrapped(unwrap_org_key(recipient_secret, org_id, 7, account_id, 4, *org_wrap),
                      plaintext, 7);

    if (const auto blob = split_wrapped_key(plaintext)) {
        require_refused_or_opened(unwrap_item_key(recipient_secret, item_id, 5, holder, 2, *blob));
        require_refused_or_opened(
            unwrap_team_key(recipient_secret, team_id, 6, team_holder, 3, *blob));
        require_refused_or_opened(
            unwrap_org_key(recipient_secret, org_id, 7, account_id, 4, *blob));
    }
}

// The body, then spaces up to a multiple of 512 bytes (at least 512).
bool is_padded(const SecretBytes& opened, ByteView body) {
    const std::size_t blocks = std::max<std::size_t>(1, (body.size() + 511) / 512);
    return opened.size() == blocks * 512 && std::equal(body.begin(), body.end(), opened.data()) &&
           std::all_of(opened.data() + body.size(), opened.data() + opened.size(),
                       [](std::uint8_t b) { return b == ' '; });
}

void item_body_plaintext(ByteView body) {
    FixedRandom random({0x1b});
    const auto item = seal_item(item_key(), item_id, version, body, random);
    require(item.has_value());
    const auto item_opened = open_item(item_key(), item_id, version, *item);
    require(item_opened.has_value() && is_padded(*item_opened, body));
    const auto item_as_conflict = open_item_conflict(item_key(), item_id, version, *item);
    require(!item_as_conflict && item_as_conflict.error() == VaultErrorKind::Corrupted);

    const auto conflict = seal_item_conflict(item_key(), item_id, version, body, random);
    require(conflict.has_value());
    const auto conflict_opened = open_item_conflict(item_key(), item_id, version, *conflict);
    require(conflict_opened.has_value() && is_padded(*conflict_opened, body));
    const auto conflict_as_item = open_item(item_key(), item_id, version, *conflict);
    require(!conflict_as_item && conflict_as_item.error() == VaultErrorKind::Corrupted);

    const auto raw = open_item_conflict(item_key(), item_id, version, body);
    require(raw || raw.error() == VaultErrorKind::Corrupted);
}

void record_plaintext(FuzzInput input) {
    const std::string_view name = input.sized_text();
    const ByteView plaintext = input.rest();
    const Keyset keyset = fixed_keyset();
    FixedRandom random({0x2e});
    const auto sealed = seal_record(keyset, account_id, name, version, plaintext, random);
    require(sealed.has_value());
    const auto opened = open_record(keyset, account_id, name, version, *sealed);
    require(opened.has_value() && same_bytes(*opened, plaintext));
    const auto renamed = open_record(keyset, account_id, std::string(name) + "x", version, *sealed);
    require(!renamed && renamed.error() == VaultErrorKind::Corrupted);
    const auto raw = open_record(keyset, account_id, name, version, plaintext);
    require(raw || raw.error() == VaultErrorKind::Corrupted);
}

void item_statements(ByteView blob) {
    const std::size_t signature_size = std::min<std::size_t>(blob.size(), signature_bytes);
    const ByteView signature = blob.first(signature_size);
    const ByteView body = blob.subspan(signature_size);
    const SigningKey signer = SigningKey::from_seed(signing_seed);
    const PublicKey public_key = signer.public_key();

    const ItemVersionRecord version_record{
        body, item_id, version, 1, account_id, OwnerRef{OwnerRef::Kind::Org, IdBytes{0x0a}}};
    const auto as_version = verify_item_version(version_record, public_key, signature);
    require(as_version || as_version.error() == VaultErrorKind::BadSignature);
    const auto as_conflict = verify_item_conflict_version(version_record, public_key, signature);
    require(as_conflict || as_conflict.error() == VaultErrorKind::BadSignature);
    require(
        verify_item_version(version_record, public_key, sign_item_version(version_record, signer))
            .has_value());
    require(verify_item_conflict_version(version_record, public_key,
                                         sign_item_conflict_version(version_record, signer))
                .has_value());

    ItemAccessRecord access_record;
    access_record.item_id = item_id;
    access_record.granted_by = account_id;
    access_record.item_key_epoch = 2;
    access_record.grantee_key_epoch = 3;
    if (auto wrapped = split_wrapped_key(body)) {
        access_record.wrapped_key = std::move(*wrapped);
    }
    access_record.grantee = OwnerRef{OwnerRef::Kind::User, account_id};
    access_record.permission = static_cast<ItemPermission>(body.size() % 3);
    const auto as_access = verify_item_access(access_record, public_key, signature);
    require(as_access || as_access.error() == VaultErrorKind::BadSignature);
    require(verify_item_access(access_record, public_key, sign_item_access(access_record, signer))
                .has_value());
}

}  // namespace sealed_inputs

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sealed_inputs;
    if (size == 0) {
        return 0;
    }
    const ByteView blob(data + 1, size - 1);
    switch (data[0] % openers) {
        case 0: {
            auto wrapped = split_wrapped_key(blob);
            require(wrapped.has_value() == (blob.size() > hpke_enc_bytes));
            if (wrapped) {
                auto opened = hpke_open(recipient_secret, wrap_info(), *wrapped);
                require(opened || opened.error() == VaultErrorKind::Corrupted);
            }
            break;
        }
        case 1: {
            auto sealed = split_sealed(blob);
            if (sealed) {
                auto keyset = open_keyset(*sealed, symmetric_key, account_id, version);
                require(keyset || keyset.error() == VaultErrorKind::WrongPassword ||
                        keyset.error() == VaultErrorKind::Corrupted);
                auto recovery = open_recovery_keyset(*sealed, symmetric_key, account_id, version);
                require(recovery || recovery.error() == VaultErrorKind::WrongPassword ||
                        recovery.error() == VaultErrorKind::Corrupted);
            }
            break;
        }
        case 2: {
            auto body = open_item(item_key(), item_id, version, blob);
            require(body || body.error() == VaultErrorKind::Corrupted);
            break;
        }
        case 4:
            keyset_plaintext(blob);
            break;
        case 5:
            wrapped_key_plaintext(blob);
            break;
        case 6:
            item_body_plaintext(blob);
            break;
        case 7:
            record_plaintext(FuzzInput(blob));
            break;
        case 8:
            item_statements(blob);
            break;
        default: {  // 3
            const std::size_t signature_size = std::min<std::size_t>(blob.size(), signature_bytes);
            const PublicKey signer = SigningKey::from_seed(signing_seed).public_key();
            auto verified =
                verify_statement(signer, blob.subspan(signature_size), blob.first(signature_size));
            require(verified || verified.error() == VaultErrorKind::BadSignature);
            // The same bytes as a public key: any length is a defined refusal.
            auto as_key = verify_statement(blob.first(std::min<std::size_t>(blob.size(), 32)), blob,
                                           blob.first(signature_size));
            require(as_key || as_key.error() == VaultErrorKind::BadSignature ||
                    as_key.error() == VaultErrorKind::Corrupted);
            break;
        }
    }
    return 0;
}
