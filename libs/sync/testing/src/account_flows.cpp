/*
 * Plays the client's side of sign-up, sign-in and session renewal against the dev server.
 * `create_account` confirms an email address, makes new keys and posts the account; `sign_in`
 * derives the password keys again, signs a challenge and opens the keyset that comes back;
 * `renew_session` gets by with the device key alone. Request and keyset errors return as
 * `ClientError`, while a failing random source or key derivation ends the process.
 */
#include "sync/testing/account_flows.h"

#include <cstdlib>

#include "vault/base/item_id.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/statements.h"

namespace vorlamen::sync::testing {
namespace {

// Aborts because callers have no error path here, and going on would make keys and salts from
// bytes that are not random.
void fill(std::span<std::uint8_t> out) {
    if (!platform::random_bytes(out)) {
        std::abort();
    }
}

}  // namespace

// Id and signing key are new on each call, so two calls give two separate devices even for one
// account.
Device Device::make() {
    std::array<std::uint8_t, vault::signing_seed_bytes> seed{};
    fill(seed);
    return Device{vault::new_item_id().bytes(), vault::SigningKey::from_seed(seed)};
}

nlohmann::ordered_json Device::json(const std::optional<std::string>& os_version) const {
    return write_device_json(id, "test laptop", "linux", key.public_key(), os_version);
}

// The keys depend on the password, the secret key, the account id and `kdf` together. `kdf` is
// passed apart from the account because `sign_in` uses the parameters the server reports. The
// fixed-size span needs `secret_key` to hold at least `secret_key_bytes` bytes.
vault::AccountKeys account_keys(const Account& account, std::string_view password,
                                const vault::KdfParams& kdf) {
    auto keys = vault::derive_account_keys(password, kdf,
                                           std::span<const std::uint8_t, vault::secret_key_bytes>(
                                               account.secret_key.data(), vault::secret_key_bytes),
                                           account.id);
    if (!keys) {
        std::abort();
    }
    return std::move(*keys);
}

std::expected<Account, ClientError> create_account(const ApiClient& api, DevServer& server,
                                                   const std::string& email,
                                                   const std::string& password) {
    if (auto sent = post_json_unit(api, "v1/auth/email-codes", email_code_body(email, "en", false));
        !sent) {
        return std::unexpected(sent.error());
    }
    // Read straight from the dev server in place of a mailbox. The same code is checked below and
    // sent again in the account request.
    const std::string code = server.email_code(email);
    if (auto checked =
            post_json_unit(api, "v1/auth/email-codes/check", email_code_check_body(email, code));
        !checked) {
        return std::unexpected(checked.error());
    }

    // The secret key has only its size at this point, and the KDF settings are still empty. Both
    // have to be filled in before `account_keys` runs, or the keys would not match those a later
    // sign-in derives.
    Account account{email,
                    password,
                    vault::SecretBytes(vault::secret_key_bytes),
                    vault::new_item_id().bytes(),
                    {},
                    Device::make(),
                    {},
                    {}};
    fill(account.secret_key.span());
    fill(account.kdf.salt);
    // 19456 KiB is 19 MiB of memory, used with two passes and one lane. `sign_in` holds the
    // parameters against `api.kdf_minimum()`, so values below that minimum would let sign-up
    // through here and stop sign-in.
    account.kdf.memory_kib = 19456;
    account.kdf.iterations = 2;
    account.kdf.parallelism = 1;

    const vault::AccountKeys keys = account_keys(account, password, account.kdf);
    auto keyset = vault::new_keyset();
    if (!keyset) {
        return std::unexpected(keyset.error());
    }
    NewAccount fresh;
    fresh.email = email;
    fresh.code = code;
    fresh.locale = "en";
    fresh.account_id = account.id;
    fresh.kdf = account.kdf;
    fresh.login_public_key = keys.login_key.public_key();
    // Signed with the login key itself, over the account id and its public key.
    fresh.login_key_signature = vault::sign_statement(
        keys.login_key, vault::login_key_transcript(account.id, 1, fresh.login_public_key));
    // The account id and the version 1 are bound in with the sealing. `sign_in` opens the keyset
    // with the id and `keyset_version` from the server's answer, so these have to agree.
    auto sealed = vault::seal_keyset(
        *keyset, vault::KeyView(keys.unlock_key.data(), vault::key_bytes), account.id, 1);
    if (!sealed) {
        return std::unexpected(sealed.error());
    }
    fresh.keyset = std::move(*sealed);
    // The request carries the public halves taken from the keyset, and the keyset itself only in
    // sealed form.
    fresh.encryption_public_key = vault::x25519_public_key(
        vault::KeyView(keyset->encryption_secret.data(), vault::key_bytes));
    fresh.signing_public_key = keyset->signing_key.public_key();
    fresh.identity_signature = vault::sign_identity(*keyset, account.id);
    auto recovery = make_recovery_keys(*keyset, account.id, 1);
    if (!recovery) {
        return std::unexpected(recovery.error());
    }
    // Copied, since `recovery` is still needed for the request body below.
    account.recovery_secret = vault::SecretBytes(recovery->recovery_secret.span());
    auto signed_in = post_for_session(
        api, "v1/account", account_creation_body(fresh, account.device.json(), *recovery));
    if (!signed_in) {
        return std::unexpected(signed_in.error());
    }
    // Creating the account already answers with a session, so the new account is signed in without
    // a call of `sign_in`.
    account.signed_in = std::move(*signed_in);
    return account;
}

// The password is a parameter and not read from `account`, so a test can try a changed or a wrong
// one.
std::expected<SignedIn, ClientError> sign_in(const ApiClient& api, const Account& account,
                                             std::string_view password, const Device& device) {
    auto pre = prelogin(api, account.email);
    if (!pre) {
        return std::unexpected(pre.error());
    }
    // Comes before any key is derived, so parameters under the minimum are refused without using
    // the password.
    if (auto strong = check_kdf_strength(pre->kdf, api.kdf_minimum()); !strong) {
        return std::unexpected(strong.error());
    }
    // Not const, because the unlock key is moved into the result at the end.
    vault::AccountKeys keys = account_keys(account, password, pre->kdf);
    auto challenge = post_json(api, "v1/auth/challenges", login_challenge_body(account.email));
    if (!challenge) {
        return std::unexpected(challenge.error());
    }
    // The proof covers the challenge, the account and this device's id and public key, so it does
    // not fit another challenge or another device.
    const vault::Signature proof = vault::sign_statement(
        keys.login_key, vault::login_proof_transcript(*challenge, pre->account_id, device.id,
                                                      device.key.public_key()));
    auto signed_in = post_for_session(api, "v1/auth/login",
                                      login_body(account.email, *challenge, device.json(), proof));
    if (!signed_in) {
        return std::unexpected(signed_in.error());
    }
    // Takes only the account out of the answer; its session is still moved into the result below.
    auto checked = check_account(std::move(signed_in->account));
    if (!checked) {
        return std::unexpected(checked.error());
    }
    auto keyset = vault::open_keyset(checked->keyset,
                                     vault::KeyView(keys.unlock_key.data(), vault::key_bytes),
                                     checked->id, checked->keyset_version);
    if (!keyset) {
        return std::unexpected(keyset.error());
    }
    // A keyset can open and still not belong to the public keys in the account row. Comparing them
    // here keeps a mismatched pair out of the vault built from this result.
    if (auto same = check_keyset_keys(*keyset, *checked); !same) {
        return std::unexpected(same.error());
    }
    return SignedIn{std::move(*checked), std::move(*keyset), std::move(keys.unlock_key),
                    std::move(signed_in->session)};
}

// Needs no password and no keyset: the challenge is asked for by device id and signed with the
// device key.
std::expected<SignedInJson, ClientError> renew_session(const ApiClient& api,
                                                       const vault::IdBytes& account_id,
                                                       const Device& device) {
    auto challenge = post_json(api, "v1/auth/challenges", session_challenge_body(device.id));
    if (!challenge) {
        return std::unexpected(challenge.error());
    }
    const vault::Signature signature = vault::sign_statement(
        device.key, vault::device_session_transcript(*challenge, account_id, device.id));
    return post_for_session(
        api, "v1/auth/sessions",
        session_body(account_id, device.id, *challenge, signature, api.os_version()));
}

}  // namespace vorlamen::sync::testing
