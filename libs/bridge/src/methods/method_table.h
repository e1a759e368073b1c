/*
 * Declares the handlers that the runner's dispatch table points at, and the small helpers they
 * share to build replies and reach their dependencies. Each handler takes the dependencies, the
 * context and its own request type, so that one template can adapt them to a single signature.
 * Most return a finished `Done`; the two that return `MethodOutcome` can instead ask for a
 * confirmation and hand over a callback that finishes the work.
 */
#pragma once

// The methods of each group, for the dispatch table.

#include "bridge/methods.h"

namespace vorlamen::bridge::methods {

// `post` is an action that goes out beside the result, such as a `CopyAction` or a
// `SyncNowAction`; by default there is none.
[[nodiscard]] Done ok(ReplyResult result, std::optional<PostAction> post = std::nullopt);
[[nodiscard]] Done fail(BridgeError error);
// Reads the vault and its exists flag from the context at the time of the call, so code that runs
// after a confirmation has to take a new view from its own context.
[[nodiscard]] VaultView view_of(const RequestContext& context);
// Like the next two, it returns a reference to the object `deps` points at, or to a shared
// fallback when that pointer is null. Callers need no null test, but must not outlive the object.
[[nodiscard]] const platform::Clock& clock_of(const MethodDeps& deps);
[[nodiscard]] platform::RandomSource& random_of(const MethodDeps& deps);
[[nodiscard]] AvatarThumbnailer& thumbnailer_of(const MethodDeps& deps);
// "saved" with the item's summary and a sync asked for.
[[nodiscard]] Done saved(const MethodDeps& deps, const VaultView& view, const vault::Item& item);

// status, search, show_app, show_page
[[nodiscard]] Done status(const MethodDeps&, RequestContext&, const StatusRequest&);
[[nodiscard]] Done search(const MethodDeps&, RequestContext&, const SearchRequest&);
[[nodiscard]] Done show_app(const MethodDeps&, RequestContext&, const ShowAppRequest&);
[[nodiscard]] Done show_page(const MethodDeps&, RequestContext&, const ShowPageRequest&);
// get_item, copy_field, copy_totp
[[nodiscard]] Done get_item(const MethodDeps&, RequestContext&, const GetItemRequest&);
[[nodiscard]] Done copy_field(const MethodDeps&, RequestContext&, const CopyFieldRequest&);
[[nodiscard]] Done copy_totp(const MethodDeps&, RequestContext&, const CopyTotpRequest&);
// suggest, fill, fill_code
[[nodiscard]] Done suggest(const MethodDeps&, RequestContext&, const SuggestRequest&);
[[nodiscard]] Done fill(const MethodDeps&, RequestContext&, const FillRequest&);
[[nodiscard]] Done fill_code(const MethodDeps&, RequestContext&, const FillCodeRequest&);
// generate_password
[[nodiscard]] Done generate(const MethodDeps&, RequestContext&, const GeneratePasswordRequest&);
// check_login, save_login, update_login, check_sign_in, check_code, save_code, save_sign_in
[[nodiscard]] Done check_login(const MethodDeps&, RequestContext&, const CheckLoginRequest&);
[[nodiscard]] Done save_login(const MethodDeps&, RequestContext&, const SaveLoginRequest&);
[[nodiscard]] Done update_login(const MethodDeps&, RequestContext&, const UpdateLoginRequest&);
[[nodiscard]] Done check_sign_in(const MethodDeps&, RequestContext&, const CheckSignInRequest&);
[[nodiscard]] Done check_code(const MethodDeps&, RequestContext&, const CheckCodeRequest&);
[[nodiscard]] Done save_code(const MethodDeps&, RequestContext&, const SaveCodeRequest&);
[[nodiscard]] Done save_sign_in(const MethodDeps&, RequestContext&, const SaveSignInRequest&);
// passkey_find, passkey_sign_in, passkey_offer, passkey_create
[[nodiscard]] Done passkey_find(const MethodDeps&, RequestContext&, const PasskeyFindRequest&);
// Ends in an error or in `NeedsConfirmation`; the signature is made later, by the callback.
[[nodiscard]] MethodOutcome passkey_sign_in(const MethodDeps&, RequestContext&,
                                            const PasskeySignInRequest&);
[[nodiscard]] Done passkey_offer(const MethodDeps&, RequestContext&, const PasskeyOfferRequest&);
[[nodiscard]] MethodOutcome passkey_create(const MethodDeps&, RequestContext&,
                                           const PasskeyCreateRequest&);

}  // namespace vorlamen::bridge::methods
