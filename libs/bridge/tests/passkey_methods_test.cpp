// The passkey methods with the application as the page's authenticator: new credentials and their
// bytes, creation and sign-in through their continuations, and the lists a page is offered.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bridge/methods.h"
#include "bridge/new_credential.h"
#include "bridge/request_checks.h"
#include "bridge/testing/fixture_vault.h"
#include "platform/testing/fake_random.h"
#include "platform/testing/fixed_clock.h"
#include "vault/base/encoding.h"
#include "vault/store/items.h"
#include "vault/testing/sample_items.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::bridge {
namespace {

using vault::testing::text;
using vault::testing::texts;

constexpr std::string_view url = "https://login.example.com/sign-in";
// Four bytes, which encode to "AQIDBA". Tests compare this text directly with what a sign-in
// returns, and decode it to compare with the stored user handle.
const std::string user_id = vault::encode_base64url(vault::Bytes{1, 2, 3, 4});
const std::string challenge = vault::encode_base64url(vault::Bytes(32, 0xC7));

// For text that must decode. There is no fallback value, so bad base64url cannot turn into empty
// bytes that happen to compare equal.
vault::Bytes bytes_of(std::string_view base64url) {
    return vault::decode_base64url(base64url).value();
}

// Gives the name of the refused field, or a text that matches no field name for any other error
// code. One comparison therefore checks both the code and the field.
std::string field_of(const BridgeError& error) {
    return error.code == BridgeErrorCode::InvalidInput ? error.detail : "not invalid_input";
}

// Checks one fresh credential in three ways: its parts against each other, its private key against
// OpenSSL, and its authenticator data byte by byte. The key is random, so nothing here compares
// against a fixed key value.
TEST(NewCredential, KeysReadBackAndTheAuthenticatorDataIsExact) {
    auto credential = make_p256_credential();
    ASSERT_TRUE(credential.has_value());
    // SubjectPublicKeyInfo ends with the uncompressed point.
    ASSERT_EQ(credential->public_key.size(), 91u);
    // The 91 bytes are a 26-byte header and a 65-byte point: the 0x04 mark at 26, x at 27 to 58
    // and y at 59 to 90. The size assertion comes first because these reads need all 91.
    EXPECT_EQ(credential->public_key[26], 0x04);
    EXPECT_TRUE(std::equal(credential->x.begin(), credential->x.end(),
                           credential->public_key.begin() + 27));
    EXPECT_TRUE(std::equal(credential->y.begin(), credential->y.end(),
                           credential->public_key.begin() + 59));
    // The PKCS#8 key is one the signer of assertions reads, and its point is the public key's.
    const unsigned char* cursor = credential->private_key.data();
    // The parser moves the cursor forward, so it gets a separate pointer and not the buffer's own.
    // With a null first argument it allocates a key, which this test has to free.
    EVP_PKEY* key =
        d2i_AutoPrivateKey(nullptr, &cursor, static_cast<long>(credential->private_key.size()));
    ASSERT_NE(key, nullptr);
    unsigned char* spki = nullptr;
    // With a null output pointer OpenSSL allocates the buffer itself, so it goes back through
    // OPENSSL_free and not delete.
    const int length = i2d_PUBKEY(key, &spki);
    ASSERT_EQ(length, 91);
    EXPECT_TRUE(std::equal(spki, spki + length, credential->public_key.begin()));
    OPENSSL_free(spki);
    EVP_PKEY_free(key);
    vault::Passkey passkey;
    passkey.rp_id = text("example.com");
    passkey.private_key = credential->private_key;
    // Only the fact that signing succeeds is checked, not the signature. The passkey has just an
    // rp id and a key, so those two fields are enough for an assertion.
    EXPECT_TRUE(vault::passkey_assertion({"example.com", "https://example.com"}, passkey,
                                         vault::Bytes{1}, vault::UserVerification::NotVerified)
                    .has_value());

    // The two flag bytes differ only in the 0x04 bit: 0x59 | 0x04 is 0x5D. Verification must
    // change that bit and leave the rest of the layout as it is.
    for (const auto& [verification, flags] :
         {std::pair{vault::UserVerification::NotVerified, std::uint8_t{0x59}},
          std::pair{vault::UserVerification::Verified, std::uint8_t{0x5D}}}) {
        const auto data =
            new_credential_authenticator_data("example.com", *credential, verification);
        // The length is part of the type, so a layout change stops the build before the fixed
        // offsets below could read the wrong place. The sum is 32 for the hash, 1 for flags, 4 for
        // the counter, 16 for the AAGUID, 2 for the id length, 32 for the id and 77 for the key.
        static_assert(std::tuple_size_v<decltype(data)> == 164);
        unsigned char digest[32];
        unsigned int size = 0;
        // The data opens with the SHA-256 of the rp id alone, without scheme or path. The 11 is
        // the length of "example.com" and leaves out the terminating zero.
        ASSERT_EQ(EVP_Digest("example.com", 11, digest, &size, EVP_sha256(), nullptr), 1);
        EXPECT_TRUE(std::equal(digest, digest + 32, data.begin()));
        EXPECT_EQ(data[32], flags);
        // The counter is at 33 to 36 and the AAGUID at 37 to 52; the end iterator at 53 is
        // exclusive.
        EXPECT_TRUE(std::all_of(data.begin() + 33, data.begin() + 53,
                                [](std::uint8_t b) { return b == 0; }));  // counter, AAGUID
        // The id length is two bytes with the high one first: 0x0020 is 32, so the id fills 55 to
        // 86 and the key starts at 87.
        EXPECT_EQ(data[53], 0x00);
        EXPECT_EQ(data[54], 0x20);
        EXPECT_TRUE(std::equal(credential->credential_id.begin(), credential->credential_id.end(),
                               data.begin() + 55));
        // The key is a CBOR map with fixed bytes around the coordinates: ten here at 87 to 96, x
        // at 97 to 128, three more at 129 to 131, then y at 132 to 163, the last byte of the 164.
        const std::vector<std::uint8_t> head{0xA5, 0x01, 0x02, 0x03, 0x26,
                                             0x20, 0x01, 0x21, 0x58, 0x20};
        EXPECT_TRUE(std::equal(head.begin(), head.end(), data.begin() + 87));
        EXPECT_TRUE(std::equal(credential->x.begin(), credential->x.end(), data.begin() + 97));
        EXPECT_EQ(data[129], 0x22);
        EXPECT_EQ(data[130], 0x58);
        EXPECT_EQ(data[131], 0x20);
        EXPECT_TRUE(std::equal(credential->y.begin(), credential->y.end(), data.begin() + 132));
    }
}

// Has a second, independent parser read both keys, so an encoding that only OpenSSL tolerates
// would still fail. It needs /usr/bin/python3 with the cryptography package on the machine.
TEST(NewCredential, PythonCryptographyReadsTheKeyToTheSamePoint) {
    auto credential = make_p256_credential();
    ASSERT_TRUE(credential.has_value());
    const std::string script =
        "import sys\n"
        "from cryptography.hazmat.primitives import serialization as s\n"
        "from cryptography.hazmat.primitives.asymmetric import ec\n"
        "k = s.load_der_private_key(bytes.fromhex(sys.argv[1]), None)\n"
        "assert isinstance(k.curve, ec.SECP256R1)\n"
        "p = s.load_der_public_key(bytes.fromhex(sys.argv[2])).public_numbers()\n"
        "q = k.public_key().public_numbers()\n"
        "assert (p.x, p.y) == (q.x, q.y)\n"
        "print('%064x%064x' % (q.x, q.y))\n";
    // The script stands inside double quotes for the shell, so it must hold no double quote,
    // dollar sign, backtick or backslash. Its own strings use single quotes for that reason. The
    // keys travel as hex, which needs no quoting.
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" " +
                                vault::encode_hex(credential->private_key.span()) + " " +
                                vault::encode_hex(credential->public_key);
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // The script prints 128 hex digits and a newline, which with the terminating zero takes 130 of
    // the 200 bytes.
    char line[200] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    // pclose waits for Python and returns its exit status, so a failed assert in the script shows
    // up here as a nonzero value. It runs before the read is checked, so the pipe is closed
    // whether or not a line came.
    ASSERT_EQ(pclose(pipe), 0);
    ASSERT_TRUE(read);
    // The script pads each coordinate to 64 digits. Without that, a coordinate that starts with a
    // zero digit would print shorter than the 32-byte hex it is compared with.
    EXPECT_EQ(std::string(line, 128),
              vault::encode_hex(credential->x) + vault::encode_hex(credential->y));
}

TEST(NewCredential, AFailingRandomSourceGivesNoKey) {
    // The scalar is drawn first and the credential id after it. With 0 good bytes the scalar's
    // draw fails; with 32 the scalar succeeds and the id's draw fails. Both must give the Random
    // error and no half-made credential.
    for (const std::size_t good : {std::size_t{0}, std::size_t{32}}) {
        platform::testing::FailingRandom random(good);
        auto credential = make_p256_credential(random);
        ASSERT_FALSE(credential.has_value()) << good;
        EXPECT_EQ(credential.error(), vault::PasskeyError::Random);
    }
    // Scalars outside 1..n-1 are drawn again: all-ones bytes are above the order, so a source
    // that gives them first and then a valid scalar still makes a key.
    std::vector<std::uint8_t> bytes(32, 0xFF);
    // Growing the vector keeps the first 32 bytes at 0xFF and appends 32 bytes of 0x01, so the
    // second draw is the valid scalar.
    bytes.resize(64, 0x01);
    platform::testing::FixedRandom random(bytes);
    EXPECT_TRUE(make_p256_credential(random).has_value());
}

// The key's structures are written as bytes; they must be the bytes OpenSSL writes for the key,
// whatever the scalar (one that starts with a zero byte included).
TEST(NewCredential, KeysAreTheBytesOpenSslWrites) {
    // The scalar begins 00 42 and ends in 07. An encoder that dropped leading zeros would write 31
    // bytes, while the private key field has a fixed width of 32.
    std::vector<std::uint8_t> leading_zero(32, 0x00);
    leading_zero[1] = 0x42;
    leading_zero[31] = 0x07;
    std::vector<std::uint8_t> high(32, 0x7F);
    std::vector<std::uint8_t> drawn_again(32, 0xFF);  // above the order: drawn once more
    drawn_again.resize(64, 0x5A);
    for (std::vector<std::uint8_t> scalar : {leading_zero, high, drawn_again}) {
        // The loop variable is a copy, so it can be extended with the bytes for the credential id,
        // which is drawn after the scalar. For drawn_again the order is 32 refused bytes, 32
        // accepted bytes, then the id.
        scalar.resize(scalar.size() + new_credential_id_bytes, 0xC3);
        platform::testing::FixedRandom random(scalar);
        auto credential = make_p256_credential(random);
        ASSERT_TRUE(credential.has_value());
        const unsigned char* cursor = credential->private_key.data();
        EVP_PKEY* key =
            d2i_AutoPrivateKey(nullptr, &cursor, static_cast<long>(credential->private_key.size()));
        ASSERT_NE(key, nullptr);
        // Makes a separate structure that has to be freed on its own, besides the key. Encoding it
        // again gives OpenSSL's own form of the same key to compare with.
        PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(key);
        ASSERT_NE(info, nullptr);
        unsigned char* pkcs8 = nullptr;
        const int pkcs8_length = i2d_PKCS8_PRIV_KEY_INFO(info, &pkcs8);
        unsigned char* spki = nullptr;
        const int spki_length = i2d_PUBKEY(key, &spki);
        // Compared as hex so that a mismatch prints both encodings in readable form.
        EXPECT_EQ(
            vault::encode_hex(credential->private_key.span()),
            vault::encode_hex(vault::ByteView(pkcs8, static_cast<std::size_t>(pkcs8_length))));
        EXPECT_EQ(vault::encode_hex(credential->public_key),
                  vault::encode_hex(vault::ByteView(spki, static_cast<std::size_t>(spki_length))));
        // This buffer holds the private key, so it is wiped as it is freed. The public encoding
        // below needs only a plain free.
        OPENSSL_clear_free(pkcs8, static_cast<std::size_t>(pkcs8_length));
        OPENSSL_free(spki);
        PKCS8_PRIV_KEY_INFO_free(info);
        EVP_PKEY_free(key);
    }
}

// Gives each test its own store, clock and random source, and helpers that take a request through
// its first run and, where it asks for one, its confirmation. Tests change clock_ or random_
// before a run to steer what the methods see.
class PasskeyTest : public ::testing::Test {
  protected:
    // The context and the request are locals that end with this call. A continuation in the
    // outcome runs later, so it must not refer to either of them.
    MethodOutcome first_run(BridgeRequest request) {
        RequestContext ctx = context();
        return run_method(deps(), ctx, request);
    }
    // The first run, then its continuation after a confirmation.
    Done confirmed(BridgeRequest request, bool verified = false) {
        MethodOutcome outcome = first_run(std::move(request));
        EXPECT_TRUE(std::holds_alternative<NeedsConfirmation>(outcome));
        // A first run that already finished has failed the expectation above. Its Done is returned
        // so that the caller can still look at the error instead of meeting an exception from the
        // wrong alternative.
        if (!std::holds_alternative<NeedsConfirmation>(outcome)) {
            return std::move(std::get<Done>(outcome));
        }
        RequestContext fresh = context();
        // Verification is set only on the second context, because it is the prompt between the two
        // runs that establishes it. The first run always sees it unset.
        fresh.user_verified = verified;
        return std::get<NeedsConfirmation>(outcome).continuation(fresh);
    }
    // For requests refused on the first run, before any prompt. A request that asks for
    // confirmation fails here.
    BridgeError error(BridgeRequest request) {
        MethodOutcome outcome = first_run(std::move(request));
        EXPECT_TRUE(std::holds_alternative<Done>(outcome));
        const Done& done = std::get<Done>(outcome);
        EXPECT_TRUE(std::holds_alternative<BridgeError>(done.result));
        return std::get<BridgeError>(done.result);
    }
    // For methods that answer at once. Result cannot be deduced from the request, so the caller
    // names it, and a reply of another kind throws and fails the test.
    template <class Result>
    Result reply(BridgeRequest request) {
        MethodOutcome outcome = first_run(std::move(request));
        const Done& done = std::get<Done>(outcome);
        EXPECT_TRUE(std::holds_alternative<ReplyResult>(done.result));
        return std::get<Result>(std::get<ReplyResult>(done.result));
    }
    // Creates a passkey through the confirmation: without an item on a new login, with one on that
    // login. The user and display names carry outer spaces on purpose, so the tests that read them
    // back also check trimming.
    PasskeyCreatedResult create(std::optional<std::string> item = std::nullopt,
                                std::string handle = user_id, bool verified = false) {
        Done done = confirmed(PasskeyCreateRequest{std::string(url), "example.com", handle,
                                                   "  ana@example.com ", " Ana ", challenge, item},
                              verified);
        EXPECT_TRUE(done.post.has_value());
        return std::get<PasskeyCreatedResult>(std::get<ReplyResult>(std::move(done.result)));
    }
    // Reads from the store each time, so tests compare what was saved and not an object held in
    // memory.
    vault::Item read(const std::string& id) {
        return vault::read_item(store_, vault::testing::id_from_text(id)).value();
    }
    vault::Item login(std::string_view title, std::string_view user,
                      std::initializer_list<std::string_view> urls = {"https://example.com"}) {
        return testing::save_login_item(store_, title, user, "", urls);
    }
    // Builds a passkey with a real P-256 key and a one-byte id, which keeps the ids in requests
    // short: 1 is "AQ", 4 is "BA", 5 is "BQ", 7 is "Bw" and 8 is "CA".
    static vault::Passkey passkey(std::string_view rp_id, std::uint8_t id, std::string_view user) {
        vault::Passkey key;
        key.credential_id = vault::SecretBytes(std::vector<std::uint8_t>{id});
        key.rp_id = text(rp_id);
        key.user_name = text(user);
        key.private_key = make_p256_credential()->private_key;
        return key;
    }
    // The state of an open vault. A context with vault_exists set but no store stands for a locked
    // one, as a later test uses it.
    RequestContext context() {
        RequestContext ctx;
        ctx.vault = &store_;
        ctx.vault_exists = true;
        return ctx;
    }
    MethodDeps deps() { return MethodDeps{nullptr, nullptr, &clock_, random_}; }

    // The order of these members matters: store_ is built from dir_ and account_, so both must be
    // declared before it. Destruction runs in reverse, so the store goes before its directory
    // object.
    vault::testing::TempDir dir_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
    vault::VaultStore store_ = vault::testing::create_store(dir_ / "vault.sqlite", account_);
    platform::testing::FixedClock clock_{1700000000000};
    // Null unless a test sets it, and creation still works then. A test that sets it must keep its
    // source alive through the continuation too.
    platform::RandomSource* random_ = nullptr;
};

// Follows one login through three creations: a new login, a replacement for the same user handle,
// and a second passkey for another handle.
TEST_F(PasskeyTest, CreateMakesANewLoginAndReplacesTheSameUser) {
    MethodOutcome first = first_run(PasskeyCreateRequest{std::string(url), "example.com", user_id,
                                                         "ana", "", challenge, std::nullopt});
    ASSERT_TRUE(std::holds_alternative<NeedsConfirmation>(first));
    EXPECT_EQ(std::get<NeedsConfirmation>(first).kind, ConfirmKind::Create);
    EXPECT_EQ(std::get<NeedsConfirmation>(first).site, "example.com");
    EXPECT_TRUE(vault::list_items(store_, vault::ItemFilter::Live)->empty());  // only checked

    const PasskeyCreatedResult created = create();
    const vault::Item item = read(created.item.id);
    EXPECT_EQ(item.title.view(), "example.com");
    const vault::Login& stored = *item.content.login();
    EXPECT_EQ(stored.username.view(), "ana@example.com");
    EXPECT_EQ(stored.urls.at(0).view(), "https://login.example.com");
    ASSERT_EQ(stored.passkeys.size(), 1u);
    const vault::Passkey& key = stored.passkeys[0];
    EXPECT_EQ(key.rp_id.view(), "example.com");
    EXPECT_EQ(key.user_name.view(), "ana@example.com");
    EXPECT_EQ(key.user_display_name.view(), "Ana");
    EXPECT_EQ(key.created_at, 1700000000000);
    EXPECT_EQ(key.sign_count, 0u);
    EXPECT_EQ(vault::Bytes(key.credential_id.span().begin(), key.credential_id.span().end()),
              bytes_of(created.registration.credential));
    EXPECT_EQ(vault::Bytes(key.user_handle.span().begin(), key.user_handle.span().end()),
              bytes_of(user_id));
    const vault::Bytes data = bytes_of(created.registration.authenticator_data);
    ASSERT_EQ(data.size(), 164u);
    EXPECT_EQ(data[32], 0x59);  // the owner check's Allow claims presence, not verification
    const vault::Bytes client_data = bytes_of(created.registration.client_data_json);
    // The text is compared exactly, field order included, because the relying party checks a hash
    // over these very bytes and not over the parsed values.
    EXPECT_EQ(std::string(client_data.begin(), client_data.end()),
              R"({"type":"webauthn.create","challenge":")" + challenge +
                  R"(","origin":"https://login.example.com","crossOrigin":false})");
    // The attestation object must wrap the same authenticator data that is returned beside it, so
    // it is rebuilt from that data and compared.
    EXPECT_EQ(bytes_of(created.registration.attestation_object), vault::passkey_attestation(data));

    // Again for the same user on that login: one passkey, the newer one; the name stays.
    clock_.set_millis(1700000000500);
    // The clock has moved by 500 ms, so the updated time below can only come from this second
    // save. Passing true for verification turns the flags from 0x59 into 0x5D.
    const PasskeyCreatedResult again = create(created.item.id, user_id, true);
    EXPECT_EQ(bytes_of(again.registration.authenticator_data)[32], 0x5D);
    const vault::Item updated = read(created.item.id);
    ASSERT_EQ(updated.content.login()->passkeys.size(), 1u);
    EXPECT_EQ(vault::Bytes(updated.content.login()->passkeys[0].credential_id.span().begin(),
                           updated.content.login()->passkeys[0].credential_id.span().end()),
              bytes_of(again.registration.credential));
    EXPECT_EQ(updated.updated_at, 1700000000500);
    // Another user handle adds a second passkey.
    (void)create(created.item.id, vault::encode_base64url(vault::Bytes{9}));
    // The handle is the single byte 9 and not 1, 2, 3, 4, so it matches no stored passkey and is
    // added beside the first.
    EXPECT_EQ(read(created.item.id).content.login()->passkeys.size(), 2u);
}

TEST_F(PasskeyTest, CreateOnAnExistingLoginFillsAnEmptyName) {
    const vault::Item empty = login("Empty", "", {"https://example.com"});
    (void)create(empty.id.to_string());
    EXPECT_EQ(read(empty.id.to_string()).content.login()->username.view(), "ana@example.com");
    const vault::Item named = login("Named", "bob", {"https://example.com"});
    (void)create(named.id.to_string());
    EXPECT_EQ(read(named.id.to_string()).content.login()->username.view(), "bob");

    // A login that belongs to another site is reported as not found, even though its id exists in
    // the vault.
    const vault::Item elsewhere = login("Elsewhere", "bob", {"https://other.org"});
    EXPECT_EQ(error(PasskeyCreateRequest{std::string(url), "example.com", user_id, "", "",
                                         challenge, elsewhere.id.to_string()})
                  .code,
              BridgeErrorCode::NotFound);
    // This login took a passkey a few lines above, so the view-only permission is the only thing
    // that can cause the refusal now.
    testing::set_server_row(store_, named.id, {vault::ItemOwner::Kind::User, vault::IdBytes{9}}, 2,
                            vault::ItemPermission::View);
    EXPECT_EQ(error(PasskeyCreateRequest{std::string(url), "example.com", user_id, "", "",
                                         challenge, named.id.to_string()})
                  .code,
              BridgeErrorCode::NotAllowed);
}

TEST_F(PasskeyTest, CreateChecksItsFieldsInOrder) {
    const std::string long_name(1025, 'n');
    // The field member is the name the error must carry. An unset rp_id leaves the page's host as
    // the relying party.
    struct Case {
        std::string url;
        std::optional<std::string> rp_id;
        std::string user_id, user_name, display_name, challenge, field;
    };
    // Most rows have more than one bad field, and the first in the checking order must be named:
    // "nope" comes with an empty user id and challenge, yet the answer is "url". A display name
    // that is too long is reported as "userName", the same as the user name. "com" is refused
    // although the page's host ends with it.
    const std::vector<Case> cases{
        {"nope", {}, "", "", "", "", "url"},
        {"http://example.com", {}, "", "", "", "", "rpId"},
        {std::string(url), "com", "", "", "", "", "rpId"},
        {std::string(url), {}, vault::encode_base64url(vault::Bytes(65, 1)), "", "", "", "userId"},
        {std::string(url), {}, "", "", "", challenge, "userId"},
        {std::string(url), {}, user_id, long_name, "", "", "userName"},
        {std::string(url), {}, user_id, "", long_name, "", "userName"},
        {std::string(url), {}, user_id, "", "", challenge + "=", "challenge"},
        {std::string(url), {}, user_id, "", "", "", "challenge"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(field_of(error(PasskeyCreateRequest{
                      c.url, c.rp_id, c.user_id, c.user_name, c.display_name, c.challenge, {}})),
                  c.field)
            << c.field;
    }
    // 64 bytes of user id and names of 1024 bytes after trimming pass.
    EXPECT_TRUE(std::holds_alternative<NeedsConfirmation>(
        first_run(PasskeyCreateRequest{std::string(url),
                                       {},
                                       vault::encode_base64url(vault::Bytes(64, 1)),
                                       " " + std::string(1024, 'n') + " ",
                                       std::string(1024, 'd'),
                                       challenge,
                                       {}})));
}

TEST_F(PasskeyTest, ARandomFailureIsLoggedAndInternal) {
    // Enough for the new login's id in both runs, then nothing for the key.
    platform::testing::FailingRandom failing(2 * vault::item_id_bytes);
    // Has to be set before the run, because deps() copies the pointer at the time of the call.
    random_ = &failing;
    Done done;
    ::testing::internal::CaptureStderr();
    done = confirmed(
        PasskeyCreateRequest{std::string(url), {}, user_id, "", "", challenge, std::nullopt});
    // Ends the capture before the first ASSERT, which could leave the test early with stderr still
    // redirected. The exact comparison below also proves that nothing else was logged.
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(std::holds_alternative<BridgeError>(done.result));
    EXPECT_EQ(std::get<BridgeError>(done.result).code, BridgeErrorCode::Internal);
    EXPECT_EQ(log, "vorlamen: passkey error: the system random number generator failed\n");
    // The key is made before anything is saved, so a failure leaves no login without its passkey.
    EXPECT_TRUE(vault::list_items(store_, vault::ItemFilter::Live)->empty());
}

// Signs in twice with one passkey, first with a stored count of 0 and then with 7, to show that
// only the second writes to the vault.
TEST_F(PasskeyTest, SignInSavesOnlyACounterThatMoved) {
    const PasskeyCreatedResult created = create();
    const std::string credential = created.registration.credential;
    const vault::Item before = read(created.item.id);

    MethodOutcome first =
        first_run(PasskeySignInRequest{std::string(url), "example.com", credential, challenge});
    ASSERT_TRUE(std::holds_alternative<NeedsConfirmation>(first));
    EXPECT_EQ(std::get<NeedsConfirmation>(first).kind, ConfirmKind::SignIn);
    RequestContext fresh = context();
    Done done = std::get<NeedsConfirmation>(first).continuation(fresh);
    EXPECT_FALSE(done.post.has_value());
    const PasskeyAssertion assertion =
        std::get<PasskeyAssertionResult>(std::get<ReplyResult>(done.result)).assertion;
    EXPECT_EQ(assertion.credential, credential);
    EXPECT_EQ(assertion.user_handle, user_id);
    const vault::Bytes data = bytes_of(assertion.authenticator_data);
    // An assertion carries no new key, so its data is just 32 bytes of hash, 1 of flags and 4 of
    // counter. The flags are 0x19, which is creation's 0x59 without the 0x40 bit.
    ASSERT_EQ(data.size(), 37u);
    EXPECT_EQ(data[32], 0x19);
    EXPECT_EQ(read(created.item.id), before);  // a count of 0 is not saved

    vault::Item counted = before;
    // Creation stores a count of 0, so a counter that is in use has to be put in by hand.
    counted.content.login()->passkeys[0].sign_count = 7;
    ASSERT_TRUE(vault::save_item(store_, counted).has_value());
    done = confirmed(PasskeySignInRequest{std::string(url), "example.com", credential, challenge},
                     true);
    const vault::Bytes verified =
        bytes_of(std::get<PasskeyAssertionResult>(std::get<ReplyResult>(done.result))
                     .assertion.authenticator_data);
    EXPECT_EQ(verified[32], 0x1D);
    // The last of the four counter bytes. The stored 7 goes up to 8, and the value sent to the
    // page must equal the one saved, or the next sign-in would repeat a count.
    EXPECT_EQ(verified[36], 8);
    EXPECT_EQ(read(created.item.id).content.login()->passkeys[0].sign_count, 8u);
}

// Changes the vault between the first run and the continuation. The continuation must judge the
// vault as it is then, and not rely on what the first run found.
TEST_F(PasskeyTest, ContinuationsLookEverythingUpAgain) {
    const PasskeyCreatedResult created = create();
    const std::string credential = created.registration.credential;
    // Without an rp id the page's host is the relying party, which holds no passkey.
    EXPECT_EQ(error(PasskeySignInRequest{std::string(url), {}, credential, challenge}).code,
              BridgeErrorCode::NotFound);
    MethodOutcome first =
        first_run(PasskeySignInRequest{std::string(url), "example.com", credential, challenge});
    ASSERT_TRUE(std::holds_alternative<NeedsConfirmation>(first));
    vault::Item item = read(created.item.id);
    item.content.login()->passkeys.clear();  // deleted while the prompt was open
    ASSERT_TRUE(vault::save_item(store_, item).has_value());
    RequestContext fresh = context();
    Done done = std::get<NeedsConfirmation>(first).continuation(fresh);
    EXPECT_EQ(std::get<BridgeError>(done.result).code, BridgeErrorCode::NotFound);
    EXPECT_EQ(
        error(PasskeySignInRequest{std::string(url), "example.com", credential, challenge}).code,
        BridgeErrorCode::NotFound);

    // A login made view-only meanwhile refuses the new passkey.
    const vault::Item target = login("Target", "ana");
    MethodOutcome create_first = first_run(PasskeyCreateRequest{
        std::string(url), "example.com", user_id, "", "", challenge, target.id.to_string()});
    ASSERT_TRUE(std::holds_alternative<NeedsConfirmation>(create_first));
    // The first run passed while the login could still be edited. The permission changes only now,
    // so the refusal has to come from the continuation's own check.
    testing::set_server_row(store_, target.id, {vault::ItemOwner::Kind::User, vault::IdBytes{9}}, 2,
                            vault::ItemPermission::View);
    done = std::get<NeedsConfirmation>(create_first).continuation(fresh);
    EXPECT_EQ(std::get<BridgeError>(done.result).code, BridgeErrorCode::NotAllowed);

    // The vault closed meanwhile: the no-vault rule.
    MethodOutcome closing =
        first_run(PasskeyCreateRequest{std::string(url), {}, user_id, "", "", challenge, {}});
    // No store, but the vault is known to exist, which must answer Locked and not touch the store
    // of the first run.
    RequestContext none;
    none.vault_exists = true;
    done = std::get<NeedsConfirmation>(closing).continuation(none);
    EXPECT_EQ(std::get<BridgeError>(done.result).code, BridgeErrorCode::Locked);
}

TEST_F(PasskeyTest, AStoredKeyThatIsNotP256SignsNothing) {
    vault::Item item = login("Shared", "ana");
    vault::Passkey key = passkey("example.com", 5, "ana");
    // Five bytes that hold no P-256 key. The first run still asks for confirmation, so the bad key
    // comes to light only when the continuation tries to sign.
    key.private_key = vault::SecretBytes(std::vector<std::uint8_t>{0x30, 0x03, 0x02, 0x01, 0x00});
    item.content.login()->passkeys.push_back(std::move(key));
    ASSERT_TRUE(vault::save_item(store_, item).has_value());
    ::testing::internal::CaptureStderr();
    // "BQ" is the id byte 5 given above, and with no rp id the host "example.com" is the relying
    // party.
    Done done = confirmed(PasskeySignInRequest{"https://example.com", {}, "BQ", challenge});
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::get<BridgeError>(done.result).code, BridgeErrorCode::Internal);
    EXPECT_EQ(log, "vorlamen: passkey error: the stored key is not a P-256 private key\n");
}

TEST_F(PasskeyTest, FindListsTheRelyingPartysPasskeysInOrder) {
    vault::Item zed = login("zed", "z");
    // The passkey for "login.example.com" must be left out: the rp id has to match exactly, and a
    // subdomain does not count.
    zed.content.login()->passkeys = {passkey("example.com", 1, "Bob"),
                                     passkey("login.example.com", 2, "sub"),
                                     passkey("example.com", 3, "alice")};
    ASSERT_TRUE(vault::save_item(store_, zed).has_value());
    // This login's address is another site, yet its passkey is listed. The passkey's own rp id
    // decides, not the login's address.
    vault::Item abc = login("Abc", "a", {"https://other.org"});
    abc.content.login()->passkeys = {passkey("example.com", 4, "carl")};
    ASSERT_TRUE(vault::save_item(store_, abc).has_value());

    auto found =
        reply<PasskeysResult>(PasskeyFindRequest{"https://www.example.com", "example.com", {}});
    EXPECT_EQ(found.rp_id, "example.com");
    std::vector<std::string> order;
    for (const PasskeyChoice& choice : found.passkeys) {
        order.push_back(choice.title + "/" + choice.user_name);
    }
    // Sorted by title, then by user name without regard to case: comparing plain bytes would put
    // "Bob" before "alice".
    EXPECT_EQ(order, (std::vector<std::string>{"Abc/carl", "zed/alice", "zed/Bob"}));
    EXPECT_EQ(found.passkeys[1].credential, vault::encode_base64url(vault::Bytes{3}));
    // A list of ids narrows the result to those held: 1 is zed/Bob and 4 is Abc/carl, so alice
    // with id 3 drops out.
    found = reply<PasskeysResult>(
        PasskeyFindRequest{"https://www.example.com", "example.com", {"AQ", "BA"}});
    EXPECT_EQ(found.passkeys.size(), 2u);
    // Each "AQ" is a valid id on its own, so it is the count of 257 that is refused.
    EXPECT_EQ(field_of(error(PasskeyFindRequest{"https://www.example.com", "example.com",
                                                std::vector<std::string>(257, "AQ")})),
              "credential");

    // Starting at 10 keeps each number at two digits, so text order equals number order. Of m10 to
    // m34 the list keeps the first ones after sorting and stops at m29. All 25 share the id 9, and
    // they are not merged.
    for (int i = 0; i < 25; ++i) {
        vault::Item many = login("m" + std::to_string(10 + i), "m");
        many.content.login()->passkeys = {passkey("many.example", 9, "u")};
        ASSERT_TRUE(vault::save_item(store_, many).has_value());
    }
    found = reply<PasskeysResult>(PasskeyFindRequest{"https://many.example", {}, {}});
    ASSERT_EQ(found.passkeys.size(), max_passkey_choices);
    EXPECT_EQ(found.passkeys.front().title, "m10");
    EXPECT_EQ(found.passkeys.back().title, "m29");
}

TEST_F(PasskeyTest, OfferSuggestsByNameAndTellsExcludedCredentials) {
    // This name and the one in the request differ in case and outer spaces, and must still match
    // for the suggestion.
    const vault::Item ana = login("Example", " Ana@Example.com ");
    vault::Item other = login("Other", "x", {"https://other.org"});
    other.content.login()->passkeys = {passkey("example.com", 7, "x")};
    ASSERT_TRUE(vault::save_item(store_, other).has_value());

    auto offer = reply<PasskeyOfferResult>(
                     PasskeyOfferRequest{"https://example.com", {}, {"Bw"}, "  ana@EXAMPLE.com "})
                     .offer;
    EXPECT_TRUE(offer.excluded);  // held by a login of another site
    EXPECT_EQ(offer.suggested, ana.id.to_string());
    // Only the page's own login is offered. The login on the other site counts for the exclusion
    // but is not a place to save to.
    ASSERT_EQ(offer.logins.size(), 1u);
    EXPECT_EQ(offer.rp_id, "example.com");
    // "CA" is the id byte 8, which no passkey here has. A name of spaces only is empty after
    // trimming and must suggest no login.
    offer = reply<PasskeyOfferResult>(PasskeyOfferRequest{"https://example.com", {}, {"CA"}, "  "})
                .offer;
    EXPECT_FALSE(offer.excluded);
    EXPECT_FALSE(offer.suggested.has_value());
    EXPECT_FALSE(reply<PasskeyOfferResult>(PasskeyOfferRequest{"https://example.com", {}, {}, ""})
                     .offer.excluded);
}

}  // namespace
}  // namespace vorlamen::bridge
