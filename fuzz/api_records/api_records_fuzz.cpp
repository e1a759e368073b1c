// The sign-in, profile and devices readers and the base64url and UUID value readers on arbitrary
// bytes: a value or a refusal, never a crash. Accepted records are well-formed JSON by nlohmann's
// reading too; accepted byte texts are canonical, and a UUID text reads exactly when a plain
// reading of its forms does, to the same bytes.
//
// An input whose first byte is 1 is instead a server item row for the key ring: a flags byte,
// then the item body's plaintext, sealed under the row's item key with its key wrapped to the
// grantee the flags choose (bits 0 and 1: user, group or space; bit 2: a grantee the ring does not
// hold; bit 3: another grantee key epoch than the ring's; bit 4: wrapped under another item key
// epoch than the row's). `KeyRing::key_for` gives the item key exactly when the ring holds the
// grantee at the row's epoch and the wrap matches the row, InvalidResponse or Vault(Corrupted)
// otherwise; `open_server_item` passes its failure through, else gives what the item reader makes
// of the body (InvalidResponse for no item or another id).

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "platform/testing/fake_random.h"
#include "sync/account/account_changes.h"
#include "sync/account/devices.h"
#include "sync/account/sign_in.h"
#include "sync/client/api_client.h"
#include "sync/keys/key_ring.h"
#include "vault/base/ascii.h"
#include "vault/base/encoding.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/public_key.h"
#include "vault/item_reader/item_reader.h"

namespace {

using vorlamen::fuzz::require;

namespace vault = vorlamen::vault;

// The 16 bytes of a UUID text as a plain reading gives them: 32 hexadecimal digits, or 36 with
// hyphens exactly after the 8th, 12th, 16th and 20th, that alone or in braces or after
// "urn:uuid:" in any case.
std::optional<vault::IdBytes> plain_uuid(std::string_view text) {
    std::string_view digits = text;
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
        digits = text.substr(1, 36);
    } else if (text.size() == 45) {
        std::string prefix(text.substr(0, 9));
        for (char& c : prefix) {
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        if (prefix != "urn:uuid:") {
            return std::nullopt;
        }
        digits = text.substr(9);
    }
    std::string hex;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const bool hyphen_place = digits.size() == 36 && (i == 8 || i == 13 || i == 18 || i == 23);
        if (hyphen_place != (digits[i] == '-')) {
            return std::nullopt;
        }
        if (!hyphen_place) {
            hex += digits[i];
        }
    }
    if (hex.size() != 32 || (digits.size() != 32 && digits.size() != 36)) {
        return std::nullopt;
    }
    vault::IdBytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = vault::ascii_hex_value(hex[2 * i]);
        const int low = vault::ascii_hex_value(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return bytes;
}

// The row's id; the seeds' bodies carry its text form, "00112233-4455-6677-8899-aabbccddeeff".
constexpr vault::ItemId row_id(vault::IdBytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                              0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff});
constexpr vault::IdBytes account_id{0xac, 0xc1};
constexpr vault::IdBytes group_id{0x60, 0x01};
constexpr vault::IdBytes space_id{0x60, 0x02};
constexpr vault::IdBytes stranger_id{0x60, 0x03};
constexpr std::uint64_t circle_epoch = 7;
constexpr std::uint64_t item_key_epoch = 2;

vault::SecretBytes filled(std::uint8_t byte) {
    vault::SecretBytes bytes(vault::key_bytes);
    std::fill(bytes.data(), bytes.data() + bytes.size(), byte);
    return bytes;
}

vault::Keyset ring_keyset() {
    std::array<std::uint8_t, vault::keyset_plaintext_bytes> plaintext{};
    plaintext.fill(0x2a);
    plaintext[0] = vault::keyset_format_version;
    auto keyset = vault::parse_keyset(plaintext);
    require(keyset.has_value());
    return std::move(*keyset);
}

vault::PublicKey public_key_of(const vault::SecretBytes& secret) {
    return vault::x25519_public_key(vault::KeyView(secret.data(), vault::key_bytes));
}

void server_item(vorlamen::fuzz::FuzzInput& input) {
    using vorlamen::sync::ClientError;
    const std::uint8_t flags = input.byte();
    const vault::ByteView body = input.rest();

    static const vault::Keyset keyset = ring_keyset();
    vorlamen::sync::KeyRing ring(keyset, account_id);
    require(ring.add_group_key(group_id, {filled(0x61), circle_epoch}).has_value());
    require(ring.add_space_key(space_id, {filled(0x62), circle_epoch}).has_value());

    const auto kind = static_cast<vault::ItemGrantee::Kind>((flags & 3) % 3);
    const bool stranger = flags & 4;
    const bool other_epoch = flags & 8;
    const bool other_wrap = flags & 16;
    vault::ServerItemRow row;
    row.id = row_id;
    row.version = 4;
    row.key_epoch = item_key_epoch;
    row.item_key_epoch = item_key_epoch;
    row.grantee_key_epoch = other_epoch ? circle_epoch + 1 : circle_epoch;
    vault::OwnerRef holder;
    vault::SecretBytes holder_secret;
    switch (kind) {
        case vault::ItemGrantee::Kind::User:
            holder = {vault::OwnerRef::Kind::User, stranger ? stranger_id : account_id};
            holder_secret = keyset.encryption_secret;
            break;
        case vault::ItemGrantee::Kind::Group:
            holder = {vault::OwnerRef::Kind::Team, stranger ? stranger_id : group_id};
            holder_secret = filled(0x61);
            break;
        case vault::ItemGrantee::Kind::Space:
            holder = {vault::OwnerRef::Kind::Org, stranger ? stranger_id : space_id};
            holder_secret = filled(0x62);
            break;
    }
    row.grantee = {kind, holder.id};

    vorlamen::platform::testing::FixedRandom random({0x3d});
    const vault::SecretBytes item_key = filled(0x33);
    auto wrapped =
        vault::wrap_item_key({item_key, other_wrap ? item_key_epoch + 1 : item_key_epoch}, row.id,
                             holder, row.grantee_key_epoch, public_key_of(holder_secret), random);
    require(wrapped.has_value());
    row.wrapped_key = std::move(*wrapped);
    auto sealed = vault::seal_item({item_key, item_key_epoch}, row.id, row.version, body, random);
    require(sealed.has_value());
    row.ciphertext = std::move(*sealed);

    const bool held = !stranger && (kind == vault::ItemGrantee::Kind::User || !other_epoch);
    const auto key = ring.key_for(row);
    const auto item = vorlamen::sync::open_server_item(ring, row);
    if (!held) {
        require(!key && key.error().is<ClientError::InvalidResponse>() && !item &&
                item.error() == key.error());
        return;
    }
    if (other_wrap) {
        const ClientError corrupted{vault::VaultError(vault::VaultErrorKind::Corrupted)};
        require(!key && key.error() == corrupted && !item && item.error() == corrupted);
        return;
    }
    require(key.has_value() && key->key == item_key && key->epoch == item_key_epoch);

    // The body as opened: padded with spaces to a multiple of 512 bytes.
    std::string padded(reinterpret_cast<const char*>(body.data()), body.size());
    padded.resize(std::max<std::size_t>(1, (body.size() + 511) / 512) * 512, ' ');
    const auto expected = vault::read_item_json(padded);
    if (expected && expected->id == row.id) {
        require(item.has_value() && *item == *expected);
    } else {
        require(!item && item.error().is<ClientError::InvalidResponse>());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::sync;
    if (size > 0 && data[0] == 1) {
        vorlamen::fuzz::FuzzInput input(data + 1, size - 1);
        server_item(input);
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool json = !nlohmann::json::parse(text, nullptr, false).is_discarded();
    int accepted = 0;
    accepted += read_prelogin_json(text).has_value();
    accepted += read_challenge_json(text).has_value();
    accepted += read_session_json(text).has_value();
    accepted += read_profile(text).has_value();
    accepted += read_devices_json(text).has_value();
    accepted += parse_api_json(text).has_value();
    require(accepted == 0 || json);

    const nlohmann::ordered_json value = std::string(text);
    if (auto bytes = read_base64_bytes(value)) {
        require(vorlamen::vault::encode_base64url(*bytes) == text);
    }
    const auto id = read_uuid_value(value);
    const std::optional<vault::IdBytes> plain = plain_uuid(text);
    require(id.has_value() == plain.has_value());
    if (id) {
        require(*id == *plain);
        require(read_uuid_value(uuid_json_value(*id)) == id);
    }
    return 0;
}
