#pragma once

// The methods a paired extension calls, behind `MethodRunner`: reading the vault (status,
// search, one item, single values), the page in front (suggestions, fill values, codes), the
// password generator, saving logins, sign-ins and one-time codes, and passkeys with the
// application as the page's authenticator. Dispatch is one table by method position.

#include <cstddef>
#include <memory>

#include "bridge/item_summaries.h"
#include "bridge/request.h"
#include "bridge/request_entry.h"
#include "platform/clock.h"
#include "platform/random_bytes.h"

namespace vorlamen::bridge {

// A search answers at most this many items, and looks for one more to tell "truncated".
inline constexpr std::size_t max_search_results = 50;

// The generator's length bounds, checked before any recipe arithmetic.
inline constexpr std::uint32_t min_generated_length = 4;
inline constexpr std::uint32_t max_generated_length = 128;

// Lists of logins in saving answers, and passkeys a page is offered, hold at most this many.
inline constexpr std::size_t max_listed_logins = 20;
inline constexpr std::size_t max_passkey_choices = 20;

// What the methods use besides the request's context.
struct MethodDeps {
    SummaryCache* summaries = nullptr;  // none: every search summarises anew
    AvatarThumbnailer* thumbnailer = nullptr;
    const platform::Clock* clock = nullptr;    // none: the system's
    platform::RandomSource* random = nullptr;  // none: the system's (ids, keys, sealing)
};

// Runs one request against `context` (its vault borrowed under the vault's lock) and returns its
// reply or failure with the post action for the main thread, or, for a passkey use, the
// confirmation to ask for with the continuation that finishes it against a fresh context (it
// looks everything up again). Never waits on the user or the main thread. Only the save methods
// and the passkey continuations write the vault, one item each; a save asks for a sync.
[[nodiscard]] MethodOutcome run_method(const MethodDeps& deps, RequestContext& context,
                                       const BridgeRequest& request);

// The program's runner: `run_method` with the handler state's summary cache and a thumbnailer.
class VaultMethods final : public MethodRunner {
  public:
    VaultMethods(SummaryCache& summaries, std::shared_ptr<AvatarThumbnailer> thumbnailer);
    MethodOutcome run_method(RequestContext& context, const BridgeRequest& request) override;

  private:
    SummaryCache& summaries_;
    std::shared_ptr<AvatarThumbnailer> thumbnailer_;
};

}  // namespace vorlamen::bridge
