/*
 * Dispatches a bridge request to its handler through a table indexed by the request variant's
 * position, and defines the helpers the handlers share for replies and dependencies. Each table
 * entry unpacks one alternative, calls the handler and converts its answer to `MethodOutcome`.
 * `VaultMethods` supplies the summary cache and the thumbnailer and leaves the other dependencies
 * null, so the helpers fall back on the platform's clock and random source.
 */
#include <array>
#include <utility>

#include "bridge/methods.h"
#include "method_table.h"

namespace vorlamen::bridge {

namespace methods {

Done ok(ReplyResult result, std::optional<PostAction> post) {
    return Done{std::move(result), std::move(post)};
}

// Carries no action, so an error built here is never followed by a copy or a sync.
Done fail(BridgeError error) {
    return Done{std::move(error), std::nullopt};
}

VaultView view_of(const RequestContext& context) {
    return VaultView{context.vault, context.vault_exists};
}

const platform::Clock& clock_of(const MethodDeps& deps) {
    return deps.clock != nullptr ? *deps.clock : platform::system_clock();
}

platform::RandomSource& random_of(const MethodDeps& deps) {
    return deps.random != nullptr ? *deps.random : platform::system_random();
}

AvatarThumbnailer& thumbnailer_of(const MethodDeps& deps) {
    static NoThumbnailer none;  // keeps nothing, so one serves every thread
    return deps.thumbnailer != nullptr ? *deps.thumbnailer : none;
}

Done saved(const MethodDeps& deps, const VaultView& view, const vault::Item& item) {
    auto summary = summarize_saved(view, item, thumbnailer_of(deps));
    if (!summary) {
        return fail(summary.error());
    }
    return ok(SavedResult{std::move(*summary)}, SyncNowAction{});
}

}  // namespace methods

namespace {

using Entry = MethodOutcome (*)(const MethodDeps&, RequestContext&, const BridgeRequest&);

// The method at position `N` of the request variant, through `method`.
template <std::size_t N, auto method>
MethodOutcome call(const MethodDeps& deps, RequestContext& context, const BridgeRequest& request) {
    // `std::get` throws if `N` is not the active alternative, so an entry must sit at the index it
    // was instantiated with.
    return method(deps, context, std::get<N>(request));
}

// The order has to follow the alternatives of `BridgeRequest`: a request with `index()` 8 reaches
// `call<8, methods::fill>`. A surplus entry does not compile, but a missing one would leave a null
// pointer at the end of the array.
constexpr std::array<Entry, bridge_method_count> method_table{
    call<0, methods::status>,         call<1, methods::search>,
    call<2, methods::get_item>,       call<3, methods::copy_field>,
    call<4, methods::copy_totp>,      call<5, methods::show_app>,
    call<6, methods::show_page>,      call<7, methods::suggest>,
    call<8, methods::fill>,           call<9, methods::fill_code>,
    call<10, methods::generate>,      call<11, methods::check_login>,
    call<12, methods::save_login>,    call<13, methods::update_login>,
    call<14, methods::check_sign_in>, call<15, methods::check_code>,
    call<16, methods::save_code>,     call<17, methods::save_sign_in>,
    call<18, methods::passkey_find>,  call<19, methods::passkey_sign_in>,
    call<20, methods::passkey_offer>, call<21, methods::passkey_create>,
};

}  // namespace

MethodOutcome run_method(const MethodDeps& deps, RequestContext& context,
                         const BridgeRequest& request) {
    return method_table[request.index()](deps, context, request);
}

// A null thumbnailer is replaced by one that does nothing, so the pointer passed on in
// `run_method` is not null.
VaultMethods::VaultMethods(SummaryCache& summaries, std::shared_ptr<AvatarThumbnailer> thumbnailer)
    : summaries_(summaries),
      thumbnailer_(thumbnailer ? std::move(thumbnailer) : std::make_shared<NoThumbnailer>()) {}

MethodOutcome VaultMethods::run_method(RequestContext& context, const BridgeRequest& request) {
    const MethodDeps deps{&summaries_, thumbnailer_.get(), nullptr, nullptr};
    // The qualification is needed: the bare name would find this member and not the free function.
    return bridge::run_method(deps, context, request);
}

}  // namespace vorlamen::bridge
