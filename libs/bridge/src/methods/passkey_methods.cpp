// passkey_find, passkey_offer, passkey_sign_in and passkey_create: the application as the page's
// WebAuthn authenticator. Sign-in and creation only check on their first run; what uses a key
// runs after the person confirmed, and looks everything up again.

#include <algorithm>
#include <numeric>

#include "bridge/new_credential.h"
#include "bridge/request_checks.h"
#include "method_table.h"
#include "platform/log.h"
#include "vault/base/encoding.h"
#include "vault/base/unicode.h"
#include "vault/draft/item_helpers.h"
#include "vault/model/display_text.h"
#include "vault/passkey/passkey_response.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"

namespace vorlamen::bridge::methods {

namespace {

using vault::SecretBytes;
using vault::SecretString;

// The cause goes to the log only; the caller learns no more than `Internal`.
Done passkey_failed(vault::PasskeyError error) {
    platform::log_failure("passkey error", vault::describe(error));
    return fail(BridgeError::of(BridgeErrorCode::Internal));
}

// Lengths count too: a span that is only a prefix of the other is not equal.
bool same_bytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return std::ranges::equal(a, b);
}

// Both callers run after the confirmation and pass the context of that run, so the flag tells what
// happened then and not at the first check.
vault::UserVerification verification_of(const RequestContext& context) {
    return context.user_verified ? vault::UserVerification::Verified
                                 : vault::UserVerification::NotVerified;
}

// What the sign-in's first run checked.
struct SignInState {
    // A copy of the pointers, not of what they point at: those objects have to live until the
    // confirmation is answered.
    MethodDeps deps;
    WebAuthnSite site;
    // Only the decoded id is kept, with no item or pointer into the vault, so the second run sees
    // changes made while the person was deciding.
    SecretBytes credential;
    SecretBytes challenge;
};

// What the creation's first run checked.
struct CreateState {
    MethodDeps deps;
    WebAuthnSite site;
    // The address as the request gave it; `login_for_new_passkey` takes it besides the checked
    // site.
    std::string url;
    SecretBytes user_handle;
    SecretString user_name;
    SecretString user_display_name;
    SecretBytes challenge;
    // Empty when the request named no login. `create_passkey` also uses this to decide whether to
    // call `touch_item`.
    std::optional<std::string> item;
};

// Trims before measuring, so surrounding blanks do not count towards the limit, which is in bytes
// and not characters. A longer name is refused rather than cut, and an empty one passes.
std::expected<SecretString, BridgeError> checked_name(std::string_view text) {
    const std::string_view trimmed = vault::trim(text);
    if (trimmed.size() > max_webauthn_name_bytes) {
        return std::unexpected(BridgeError::invalid_input("userName"));
    }
    return SecretString(trimmed);
}

}  // namespace

// After the person confirmed: signs the challenge with the stored passkey, saving the item only
// when its counter moved.
Done sign_in_with_passkey(const SignInState& state, RequestContext& context) {
    const VaultView view = view_of(context);
    // Looked up again rather than carried over from the first run: the item may have been changed
    // or removed since.
    auto item = find_passkey_item(view, state.site.rp_id, state.credential.span());
    if (!item) {
        return fail(item.error());
    }
    vault::Login& login = *item->content.login();
    // The lookup above returns the whole login, which can hold several passkeys, so the entry is
    // searched for here. The relying party and the credential id must both match. The iterator
    // points into `item`, so a change to the entry is part of what gets saved.
    const auto passkey = std::ranges::find_if(login.passkeys, [&](const vault::Passkey& entry) {
        return entry.rp_id == state.site.rp_id &&
               same_bytes(entry.credential_id.span(), state.credential.span());
    });
    if (passkey == login.passkeys.end()) {
        return fail(BridgeError::of(BridgeErrorCode::NotFound));
    }
    // Read before signing, because `passkey_assertion` works on the stored entry and can move its
    // counter in place.
    const std::uint32_t count = passkey->sign_count;
    auto assertion = vault::passkey_assertion({state.site.rp_id, state.site.origin}, *passkey,
                                              state.challenge.span(), verification_of(context));
    if (!assertion) {
        return passkey_failed(assertion.error());
    }
    PasskeyAssertion answer;
    answer.credential = vault::encode_base64url(passkey->credential_id.span());
    answer.client_data_json = vault::encode_base64url(assertion->client_data_json);
    answer.authenticator_data = vault::encode_base64url(assertion->authenticator_data);
    answer.signature = vault::encode_base64url(assertion->signature);
    // The field stays unset for a passkey without a handle, instead of being sent as an empty
    // string.
    if (!passkey->user_handle.empty()) {
        answer.user_handle = vault::encode_base64url(passkey->user_handle.span());
    }
    // A counter that went from 7 to 8 has to be written back; one that was 0 and stayed 0 leaves
    // the vault unwritten.
    if (passkey->sign_count != count) {
        auto store = require_vault(view);
        if (!store) {
            return fail(store.error());
        }
        // The write comes before the answer is returned, so a failed save withholds the assertion,
        // and the page does not receive a counter value the vault failed to keep. The item is not
        // touched, and no sync is asked for.
        if (auto written = vault::save_item(**store, *item, random_of(state.deps)); !written) {
            return fail(bridge_error_from_vault(written.error()));
        }
    }
    return ok(PasskeyAssertionResult{std::move(answer)});
}

// After the person confirmed: a new P-256 credential in the login, replacing the login's passkey
// for the same relying party and user handle.
Done create_passkey(const CreateState& state, RequestContext& context) {
    const MethodDeps& deps = state.deps;
    const VaultView view = view_of(context);
    // The first run made the same call and dropped the result. Repeating it means the login edited
    // here reflects the vault as it is after the confirmation.
    auto item = login_for_new_passkey(view, state.site, state.url, state.item, clock_of(deps),
                                      random_of(deps));
    if (!item) {
        return fail(item.error());
    }
    vault::Login* login = item->content.login();
    if (login == nullptr) {
        return fail(BridgeError::of(BridgeErrorCode::NotFound));
    }
    const std::int64_t now = platform::now_millis(clock_of(deps));
    auto credential = make_p256_credential(random_of(deps));
    if (!credential) {
        return passkey_failed(credential.error());
    }
    // Uses this run's verification flag. The same bytes go into the attestation and, on their own,
    // into the reply, so the two agree.
    const auto authenticator_data =
        new_credential_authenticator_data(state.site.rp_id, *credential, verification_of(context));
    // "webauthn.create" is the client data type WebAuthn defines for registration; the challenge
    // and origin are those checked in the first run.
    const vault::Bytes client_data =
        vault::passkey_client_data("webauthn.create", state.challenge.span(), state.site.origin);
    const vault::Bytes attestation = vault::passkey_attestation(authenticator_data);

    // Matches on relying party and user handle together: with passkeys for handles A and B at one
    // site, creating one for A removes only the old A. This changes the local copy, so if a later
    // step fails before the save, the stored login keeps its old passkey. `zeroize` is called
    // while the entry is still in its place, before the erase overwrites or destroys it.
    std::erase_if(login->passkeys, [&](vault::Passkey& old) {
        const bool replaced = old.rp_id == state.site.rp_id &&
                              same_bytes(old.user_handle.span(), state.user_handle.span());
        if (replaced) {
            old.zeroize();
        }
        return replaced;
    });
    // Only fills a gap; a user name already in the login is kept even if the site sent another.
    if (login->username.empty()) {
        login->username = state.user_name;
    }
    vault::Passkey passkey;
    // The id is copied because the reply encodes it again further down. The private key has no
    // later use here, so it is moved out of `credential`.
    passkey.credential_id = SecretBytes(credential->credential_id);
    passkey.rp_id = SecretString(state.site.rp_id);
    passkey.user_handle = state.user_handle;
    passkey.user_name = state.user_name;
    passkey.user_display_name = state.user_display_name;
    passkey.private_key = std::move(credential->private_key);
    passkey.created_at = now;
    login->passkeys.push_back(std::move(passkey));
    // Only a login named by the request is touched; `state.item` is empty otherwise.
    if (state.item) {
        vault::touch_item(*item, clock_of(deps));
    }
    auto store = require_vault(view);
    if (!store) {
        return fail(store.error());
    }
    if (auto written = vault::save_item(**store, *item, random_of(deps)); !written) {
        return fail(bridge_error_from_vault(written.error()));
    }
    auto summary = summarize_saved(view, *item, thumbnailer_of(deps));
    if (!summary) {
        return fail(summary.error());
    }
    PasskeyRegistration registration;
    registration.credential = vault::encode_base64url(credential->credential_id);
    registration.client_data_json = vault::encode_base64url(client_data);
    registration.authenticator_data = vault::encode_base64url(authenticator_data);
    registration.attestation_object = vault::encode_base64url(attestation);
    registration.public_key = vault::encode_base64url(credential->public_key);
    return ok(PasskeyCreatedResult{std::move(*summary), std::move(registration)}, SyncNowAction{});
}

// Pairs each matching passkey with its item, sorts the pairs, then cuts the list to the limit.
Done passkey_find(const MethodDeps&, RequestContext& context, const PasskeyFindRequest& request) {
    auto site = check_webauthn_site(request.url, request.rp_id);
    if (!site) {
        return fail(site.error());
    }
    auto allowed = decode_credential_ids(request.allow);
    if (!allowed) {
        return fail(allowed.error());
    }
    auto items = list_bridge_items(view_of(context));
    if (!items) {
        return fail(items.error());
    }
    // The two pointers refer into `items`, which has to outlive the pairs. The two strings are
    // sort keys, computed once per pair so that comparisons need not rebuild them.
    struct Pair {
        const vault::Item* item;
        const vault::Passkey* passkey;
        SecretString title;
        SecretString user_name;
    };
    std::vector<Pair> pairs;
    for (const vault::SharedItem& item : *items) {
        for (const vault::Passkey* passkey : passkeys_for_rp(*item, site->rp_id, *allowed)) {
            pairs.push_back({&*item, passkey, sort_title(*item),
                             vault::to_lower_case(passkey->user_name.view())});
        }
    }
    // By title, then by lower-cased user name: "bank"/"ann" comes before "bank"/"bob", and both
    // before "mail"/"ann". Pairs equal in both keep the order in which they were found.
    std::ranges::stable_sort(pairs, [](const Pair& a, const Pair& b) {
        if (a.title.view() != b.title.view()) {
            return a.title.view() < b.title.view();
        }
        return a.user_name.view() < b.user_name.view();
    });
    PasskeysResult result{site->rp_id, {}};
    for (const Pair& pair : pairs) {
        // Applied after sorting, so what is left out is the end of the sorted list and not
        // whatever was listed last in the vault.
        if (result.passkeys.size() == max_passkey_choices) {
            break;
        }
        // Shows the stored user name and the display title; the sort keys stay internal.
        result.passkeys.push_back({vault::encode_base64url(pair.passkey->credential_id.span()),
                                   std::string(pair.passkey->user_name.view()),
                                   std::string(vault::display_title(*pair.item).view())});
    }
    return ok(std::move(result));
}

// Reads only: reports whether an excluded passkey is present, which logins the new one could go
// into and which of them fits the user name.
Done passkey_offer(const MethodDeps& deps, RequestContext& context,
                   const PasskeyOfferRequest& request) {
    auto site = check_webauthn_site(request.url, request.rp_id);
    if (!site) {
        return fail(site.error());
    }
    auto excluded_ids = decode_credential_ids(request.exclude);
    if (!excluded_ids) {
        return fail(excluded_ids.error());
    }
    const VaultView view = view_of(context);
    auto items = list_bridge_items(view);
    if (!items) {
        return fail(items.error());
    }
    std::vector<const vault::Item*> logins;
    for (const SiteLogin& login : logins_for_site(*items, site->page)) {
        logins.push_back(login.item);
    }
    const std::string_view user_name = vault::trim(request.user_name);
    const vault::Item* suggested = nullptr;
    // An empty name suggests nothing, so it cannot pair up with a login that has no user name.
    // Otherwise the first match wins, searched among all of the site's logins before the list is
    // cut.
    if (!user_name.empty()) {
        const auto found = std::ranges::find_if(logins, [&](const vault::Item* item) {
            return same_user_name(item->content.login()->username.view(), user_name);
        });
        suggested = found != logins.end() ? *found : nullptr;
    }
    auto icons = vault::list_site_icons(*view.vault);
    if (!icons) {
        return fail(bridge_error_from_vault(icons.error()));
    }
    PasskeyOffer offer;
    offer.rp_id = site->rp_id;
    // An empty exclude list excludes nothing, however many passkeys the site has. Testing that
    // first keeps `passkeys_for_rp` from being asked with an empty filter.
    offer.excluded =
        !excluded_ids->empty() && std::ranges::any_of(*items, [&](const vault::SharedItem& item) {
            return !passkeys_for_rp(*item, site->rp_id, *excluded_ids).empty();
        });
    SummaryContext summaries{view, &*icons, &thumbnailer_of(deps), {}};
    offer.logins = summarize_first(logins, max_listed_logins, summaries);
    if (suggested != nullptr) {
        offer.suggested = suggested->id.to_string();
    }
    return ok(PasskeyOfferResult{std::move(offer)});
}

// The first run: decodes and bounds the request's fields and makes sure the passkey exists.
// Nothing is signed until the returned callback runs.
MethodOutcome passkey_sign_in(const MethodDeps& deps, RequestContext& context,
                              const PasskeySignInRequest& request) {
    auto site = check_webauthn_site(request.url, request.rp_id);
    if (!site) {
        return fail(site.error());
    }
    auto credential =
        decode_base64url_field("credential", request.credential, max_credential_id_bytes);
    if (!credential) {
        return fail(credential.error());
    }
    auto challenge = decode_base64url_field("challenge", request.challenge, max_challenge_bytes);
    if (!challenge) {
        return fail(challenge.error());
    }
    // Only the existence matters, and the item is dropped at once. A passkey that is not there
    // fails now, before the person is asked to confirm.
    if (auto item = find_passkey_item(view_of(context), site->rp_id, credential->span()); !item) {
        return fail(item.error());
    }
    // Copied first because the next line moves the whole site into the state, while the
    // confirmation needs the id as well.
    std::string rp_id = site->rp_id;
    SignInState state{deps, std::move(*site), std::move(*credential), std::move(*challenge)};
    // The callback owns its state and receives a new context. It must not capture `context` or
    // `request`, which are references belonging to this call.
    return NeedsConfirmation{ConfirmKind::SignIn, std::move(rp_id),
                             [state = std::move(state)](RequestContext& fresh) {
                                 return sign_in_with_passkey(state, fresh);
                             }};
}

// Follows the pattern of `passkey_sign_in`. The checks run one by one and the first failure is
// returned, so their order decides which field is named when several are bad.
MethodOutcome passkey_create(const MethodDeps& deps, RequestContext& context,
                             const PasskeyCreateRequest& request) {
    auto site = check_webauthn_site(request.url, request.rp_id);
    if (!site) {
        return fail(site.error());
    }
    auto user_handle = decode_base64url_field("userId", request.user_id, max_user_id_bytes);
    if (!user_handle) {
        return fail(user_handle.error());
    }
    auto user_name = checked_name(request.user_name);
    if (!user_name) {
        return fail(user_name.error());
    }
    auto display_name = checked_name(request.user_display_name);
    if (!display_name) {
        return fail(display_name.error());
    }
    auto challenge = decode_base64url_field("challenge", request.challenge, max_challenge_bytes);
    if (!challenge) {
        return fail(challenge.error());
    }
    // Tests that a login can be had for this page and request. The item is discarded, and
    // `create_passkey` asks for it anew.
    if (auto login = login_for_new_passkey(view_of(context), *site, request.url, request.item,
                                           clock_of(deps), random_of(deps));
        !login) {
        return fail(login.error());
    }
    std::string rp_id = site->rp_id;
    // Initialized by position. The two names share one type, as do the handle and the challenge,
    // so swapping either pair would still compile.
    CreateState state{deps,
                      std::move(*site),
                      request.url,
                      std::move(*user_handle),
                      std::move(*user_name),
                      std::move(*display_name),
                      std::move(*challenge),
                      request.item};
    return NeedsConfirmation{
        ConfirmKind::Create, std::move(rp_id),
        [state = std::move(state)](RequestContext& fresh) { return create_passkey(state, fresh); }};
}

}  // namespace vorlamen::bridge::methods
