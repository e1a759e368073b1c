#include <array>
#include <utility>

#include "bridge/methods.h"
#include "method_table.h"

namespace vorlamen::bridge {

namespace methods {

Done ok(ReplyResult result, std::optional<PostAction> post) {
    return Done{std::move(result), std::move(post)};
}

Done fail(BridgeError error) {
    return Done{std::move(error), std::nullopt};
}

VaultView view_of(const RequestContext& context) {
    return VaultView{context.vault, context.vault_exists};
}

const platform::Clock& clock_of(const MethodDeps& deps) {
    return deps.clock != nullptr ? *deps.clock : platform::system_clock();
}

}  // namespace methods

namespace {

using Entry = MethodOutcome (*)(const MethodDeps&, RequestContext&, const BridgeRequest&);

// The method at position `N` of the request variant, through `method`.
template <std::size_t N, auto method>
MethodOutcome call(const MethodDeps& deps, RequestContext& context, const BridgeRequest& request) {
    return method(deps, context, std::get<N>(request));
}

// Saving and passkey methods: built by their own work, answered as an internal failure here.
MethodOutcome unbuilt(const MethodDeps&, RequestContext&, const BridgeRequest&) {
    return methods::fail(BridgeError::of(BridgeErrorCode::Internal));
}

constexpr std::array<Entry, bridge_method_count> method_table{
    call<0, methods::status>,
    call<1, methods::search>,
    call<2, methods::get_item>,
    call<3, methods::copy_field>,
    call<4, methods::copy_totp>,
    call<5, methods::show_app>,
    call<6, methods::show_page>,
    call<7, methods::suggest>,
    call<8, methods::fill>,
    call<9, methods::fill_code>,
    call<10, methods::generate>,
    unbuilt,  // check_login
    unbuilt,  // save_login
    unbuilt,  // update_login
    unbuilt,  // check_sign_in
    unbuilt,  // check_code
    unbuilt,  // save_code
    unbuilt,  // save_sign_in
    unbuilt,  // passkey_find
    unbuilt,  // passkey_sign_in
    unbuilt,  // passkey_offer
    unbuilt,  // passkey_create
};

}  // namespace

MethodOutcome run_method(const MethodDeps& deps, RequestContext& context,
                         const BridgeRequest& request) {
    return method_table[request.index()](deps, context, request);
}

VaultMethods::VaultMethods(SummaryCache& summaries, std::shared_ptr<AvatarThumbnailer> thumbnailer)
    : summaries_(summaries),
      thumbnailer_(thumbnailer ? std::move(thumbnailer) : std::make_shared<NoThumbnailer>()) {}

MethodOutcome VaultMethods::run_method(RequestContext& context, const BridgeRequest& request) {
    const MethodDeps deps{&summaries_, thumbnailer_.get(), nullptr, nullptr};
    return bridge::run_method(deps, context, request);
}

}  // namespace vorlamen::bridge
