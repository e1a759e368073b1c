// Prints our outputs for fixed inputs, one "name hex" line each, for cross_check.py to recompute
// with independent implementations. "nfkd" mode reads hex UTF-8 lines from standard input and
// prints the hex of their normalised password form, or "-" when there is none.

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "vault/base/encoding.h"
#include "vault/crypto/account_keys.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/password_hash.h"
#include "vault/crypto/safety_code.h"
#include "vault/crypto/statements.h"

namespace {

using namespace vorlamen::vault;

// Feeds fixed passwords, keys and ids to the derivation, wrapping, statement and safety code
// functions, and prints inputs beside results so that a checker can repeat the calls from the
// output. Byte inputs are mostly counting runs made by filled, which are easy to rebuild
// elsewhere. Without an argument main runs the four sections in order; with "nfkd" it answers
// standard input line by line instead. Output lines go through put or put_text, except in that
// mode.
void put(std::string_view name, ByteView bytes) {
    std::cout << name << ' ' << encode_hex(bytes) << '\n';
}
// Text is printed as the hex of its bytes too, so spaces or non-ASCII characters in a value cannot
// break the one-line format.
void put_text(std::string_view name, std::string_view text) {
    put(name, as_bytes(text));
}

// Gives N bytes counting up from first: filled<16>(0x40) is 40, 41 and so on to 4f. The cast
// brings the int sum back to a byte, so a run past 0xff would go on from 0x00.
template <std::size_t N>
std::array<std::uint8_t, N> filled(std::uint8_t first) {
    std::array<std::uint8_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        out[i] = static_cast<std::uint8_t>(first + i);
    }
    return out;
}

// Big-endian, eight bytes: the loop writes the lowest byte at the end and shifts the rest down.
// 65536 becomes 00 00 00 00 00 01 00 00.
Bytes u64(std::uint64_t value) {
    Bytes out(8);
    for (int i = 7; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
    return out;
}

// Returns false only for an odd number of digits; the pairs themselves must be hex. out is cleared
// first because the caller reuses one string for all lines.
bool hex_to_bytes(std::string_view hex, std::string& out) {
    out.clear();
    if (hex.size() % 2 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return true;
}

// Writes one line for each line read, in the same order, so the caller can pair them by position.
// An input of odd length ends the run with exit code 2.
int nfkd_mode() {
    std::string line;
    std::string text;
    while (std::getline(std::cin, line)) {
        if (!hex_to_bytes(line, text)) {
            return 2;
        }
        auto normalized = normalize_password(text);
        // The "-" keeps the pairing when there is no normalised form. It cannot be mistaken for
        // hex, and an empty line remains free to mean an empty result.
        std::cout << (normalized ? encode_hex(normalized->bytes()) : std::string("-")) << '\n';
    }
    return 0;
}

void account_keys() {
    struct Case {
        const char* name;
        const char* password;
        std::uint32_t memory_kib;
        std::uint32_t iterations;
        std::uint32_t parallelism;
    };
    // Printable salts, so the argon2 command line can take them.
    const std::string_view salt = "vorlamen-salt-01";
    // The first and last passwords contain characters that NFKD rewrites: a precomposed letter and
    // a ligature in one, a combining ring, a full-width letter and a no-break space in the other.
    // The costs run from 8 KiB with one lane, the least Argon2 accepts, to eight lanes.
    const Case cases[] = {
        {"small", "p\xC3\x85ss \xEF\xAC\x81", 8, 1, 1},
        {"default", "correct horse battery", 65536, 3, 4},
        {"eight_lanes", "A\xCC\x8A\xEF\xBC\xA1\xC2\xA0z", 1024, 2, 8},
    };
    const auto secret_key = filled<16>(0x40);
    const auto account_id = filled<16>(0x90);
    put("account.secret_key", secret_key);
    put("account.account_id", account_id);
    put_text("account.salt", salt);
    for (const Case& c : cases) {
        KdfParams params;
        // std::copy does not check the destination, so the 16 characters of the salt text have to
        // fit params.salt.
        std::copy(salt.begin(), salt.end(), params.salt.begin());
        params.memory_kib = c.memory_kib;
        params.iterations = c.iterations;
        params.parallelism = c.parallelism;
        const std::string prefix = std::string("account.") + c.name + ".";
        put_text(prefix + "password", c.password);
        // The three costs are printed as one value of 24 bytes: memory, iterations, parallelism,
        // eight bytes each.
        put(prefix + "params",
            concat_bytes(u64(c.memory_kib), u64(c.iterations), u64(c.parallelism)));
        // Printing the hash between the inputs and the keys shows where a mismatch begins: in the
        // password step, or in the derivation that follows it.
        put(prefix + "hash", *derive_password_hash(c.password, params));
        auto keys = derive_account_keys(c.password, params, secret_key, account_id);
        put(prefix + "unlock_key", keys->unlock_key);
        put(prefix + "login_public_key", keys->login_key.public_key());
    }
    const auto recovery = filled<16>(0xc0);
    // Uses the same account id as the cases above, but no password, salt or cost.
    const AccountKeys keys = derive_recovery_keys(recovery, account_id);
    put("recovery.secret", recovery);
    put("recovery.key", keys.unlock_key);
    put("recovery.login_public_key", keys.login_key.public_key());
}

// Wraps one key for each kind of owner and holder. The recipient's secret is printed as well,
// because opening a wrapped key takes it.
void wraps() {
    const auto secret = filled<32>(0x11);
    const PublicKey recipient = x25519_public_key(secret);
    // The 7 stored with the key differs from the 3 passed to the wraps, so mixing up the two
    // numbers cannot go unnoticed.
    const EpochKey key{SecretBytes(ByteView(filled<32>(0xa0))), 7};
    const ItemId item(filled<16>(0x20));
    const auto id = filled<16>(0x30);
    const auto member = filled<16>(0x50);
    put("wrap.secret", secret);
    put("wrap.key", key.key);
    put("wrap.item_id", item.span());
    put("wrap.id", id);
    put("wrap.member", member);
    // The id stays the same for all three owners, so the kind is the only input that tells these
    // wraps apart.
    for (auto kind : {OwnerRef::Kind::User, OwnerRef::Kind::Team, OwnerRef::Kind::Org}) {
        auto wrapped = wrap_item_key(key, item, {kind, id}, 3, recipient);
        put(std::string("wrap.item.") + std::string(owner_kind_name(kind)), wrapped->to_blob());
    }
    for (auto kind : {TeamKeyHolder::Kind::User, TeamKeyHolder::Kind::Org}) {
        auto wrapped = wrap_team_key(key, id, {kind, member}, 3, recipient);
        put(std::string("wrap.team.") + std::string(holder_kind_name(kind)), wrapped->to_blob());
    }
    put("wrap.org", wrap_org_key(key, id, member, 3, recipient)->to_blob());
}

void statements() {
    // The keyset is read from 97 bytes: a leading 1 and three runs of 32. The first run is the
    // secret from which st.identity_encryption_key is computed at the end of this function.
    const Keyset keyset =
        *parse_keyset(concat_bytes(Bytes{1}, filled<32>(0x01), filled<32>(0x21), filled<32>(0x41)));
    const SigningKey& signer = keyset.signing_key;
    const auto account = filled<16>(0x60);
    const auto device = filled<16>(0x70);
    const ItemId item(filled<16>(0x80));
    const auto other = filled<16>(0xa0);
    const auto invitation = filled<16>(0xb0);
    // key_a is an X25519 public key and key_b the signer's own Ed25519 key, printed as st.signer;
    // the signatures emitted below are verified under it.
    const PublicKey key_a = x25519_public_key(filled<32>(0x03));
    const PublicKey key_b = signer.public_key();
    const Bytes challenge = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x01};
    const std::string_view email = "kim@example.org";
    const EpochKey item_key{SecretBytes(ByteView(filled<32>(0x05))), 2};
    // Made once and printed as st.wrapped. HPKE uses a fresh ephemeral key for each seal, so a
    // second call would give other bytes and the transcripts below could not be rebuilt from the
    // output.
    const HpkeCiphertext wrapped =
        *wrap_item_key(item_key, item, {OwnerRef::Kind::Team, other}, 4, key_a);
    const Bytes body = *seal_item(item_key, item, 9, as_bytes(R"({"title":"x"})"));

    put("st.signer", key_b);
    put("st.account", account);
    put("st.device", device);
    put("st.item", item.span());
    put("st.other", other);
    put("st.invitation", invitation);
    put("st.key_a", key_a);
    put("st.challenge", challenge);
    put_text("st.email", email);
    put("st.wrapped", wrapped.to_blob());
    put("st.body", body);

    // Prints the transcript before its signature, so a difference in how fields are encoded can be
    // told from one in the signing.
    auto emit = [&](std::string_view name, const Transcript& transcript) {
        put(std::string("st.") + std::string(name) + ".transcript", transcript);
        put(std::string("st.") + std::string(name) + ".signature",
            sign_statement(signer, transcript));
    };
    emit("identity", identity_transcript(account, 1, key_a, key_b));
    emit("login_key", login_key_transcript(account, 2, key_a));
    emit("recovery_login_key", recovery_login_key_transcript(account, 3, key_a));
    emit("login_proof", login_proof_transcript(challenge, account, device, key_a));
    emit("reauth", reauth_transcript(challenge, account, device));
    // The same statement with an empty challenge shows how a field of length zero is encoded.
    emit("reauth_empty", reauth_transcript({}, account, device));
    emit("device_session", device_session_transcript(challenge, account, device));
    emit("recovery_start", recovery_proof_transcript(challenge, account, RecoveryStep::Start));
    emit("recovery_keyset", recovery_proof_transcript(challenge, account, RecoveryStep::Keyset));
    emit("recovery_complete",
         recovery_proof_transcript(challenge, account, RecoveryCompletion{device, key_a}));
    // One record goes into both version statements, so any difference between the two transcripts
    // comes from the statement type and not from the data.
    const ItemVersionRecord version{body, item, 9, 2, account, {OwnerRef::Kind::Org, other}};
    emit("item_version", item_version_transcript(version));
    emit("item_conflict_version", item_conflict_version_transcript(version));
    const ItemAccessRecord access{
        item, account, 2, 4, wrapped, {OwnerRef::Kind::Team, other}, ItemPermission::Edit};
    emit("item_access", item_access_transcript(access));
    emit("team_key_grant", team_key_grant_transcript(other, 5, {TeamKeyHolder::Kind::Org, device},
                                                     6, wrapped, account));
    emit("org_key_grant", org_key_grant_transcript(other, 5, device, 6, wrapped, account));
    emit("team_public_key", team_public_key_transcript(other, 7, key_a));
    emit("org_public_key", org_public_key_transcript(other, 8, key_a));
    emit("org_invitation",
         org_invitation_transcript(invitation, other, 5, key_a, email, SpaceRole::Admin, account));
    emit("backup_invitation", backup_invitation_transcript(invitation, item, email, account));
    // The only signature here printed without a transcript: sign_identity takes the keyset and the
    // account and builds its statement itself. The encryption key on the next line lets a checker
    // build the same one.
    put("st.sign_identity", sign_identity(keyset, account));
    put("st.identity_encryption_key", x25519_public_key(filled<32>(0x01)));
}

void safety_codes() {
    const SafetyCodeParty a{filled<16>(0x10), x25519_public_key(filled<32>(0x07)),
                            SigningKey::from_seed(filled<32>(0x08)).public_key()};
    // This account id starts with 0x0f, below the 0x10 of the first party, so the parties are
    // passed in descending order of id. A checker that sorts them and one that keeps the argument
    // order would work on different input.
    const SafetyCodeParty b{filled<16>(0x0f), x25519_public_key(filled<32>(0x09)),
                            SigningKey::from_seed(filled<32>(0x0a)).public_key()};
    put("safety.a", concat_bytes(a.account_id, a.encryption_public_key, a.signing_public_key));
    put("safety.b", concat_bytes(b.account_id, b.encryption_public_key, b.signing_public_key));
    put_text("safety.code", safety_code(a, b));

    struct Fingerprint {
        const char* salt;
        const char* password;
    };
    // The salt is passed as the bytes of its text, not decoded first: "c2FsdA" goes in as six
    // bytes. The rows also cover an empty password, a non-ASCII one and a salt of 70 characters.
    const Fingerprint fingerprints[] = {
        {"c2FsdA", ""},
        {"c2FsdA", "Tr0ub4dor&3"},
        {"0123456789012345678901234567890123456789012345678901234567890123456789", "p\xC3\xA5ss"},
    };
    int index = 0;
    for (const Fingerprint& f : fingerprints) {
        const std::string prefix = "fingerprint." + std::to_string(index++) + ".";
        put_text(prefix + "salt", f.salt);
        put_text(prefix + "password", f.password);
        put_text(prefix + "value", password_fingerprint(as_bytes(f.salt), f.password));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // argc is tested first because argv[1] holds no string when the tool is started without
    // arguments.
    if (argc > 1 && std::string_view(argv[1]) == "nfkd") {
        return nfkd_mode();
    }
    account_keys();
    wraps();
    statements();
    safety_codes();
    return 0;
}
