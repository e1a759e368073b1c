/*
 * Keeps the suggestion lists and save-in choices built from the open vault, so that later openings
 * reuse them until the vault changes. Each of the two results carries its own vault pointer and
 * change count, and a request rebuilds it when either differs. form_suggestions goes from the
 * session to the vault lock to get, while an observer on the session clears both results once no
 * vault is open.
 */
#include "command/form/form_suggestion_cache.h"

#include <vector>

#include "command/form/item_form.h"
#include "framework/app_context.h"
#include "framework/subscription.h"
#include "platform/log.h"
#include "session/session.h"
#include "sync/keys/key_ring.h"
#include "vault/store/items.h"

namespace vorlamen::command::form {
namespace {

// Stores the session subscription beside the cache it clears, so the two are kept together in the
// application globals.
struct FormSuggestionCacheGlobal {
    std::shared_ptr<FormSuggestionCache> cache;
    framework::Subscription on_session;
};

}  // namespace

std::shared_ptr<const FormSuggestions> FormSuggestionCache::get(const sync::SharedVault& vault,
                                                                vault::VaultStore& store) {
    const std::uint64_t count = store.change_count();
    if (lists_ != nullptr && vault_ == &vault && change_count_ == count) {
        return lists_;
    }
    // The old result goes before the listing starts, so a failure leaves an empty cache and not
    // lists of an earlier count.
    lists_.reset();
    vault_ = nullptr;
    change_count_ = 0;
    auto items = vault::list_items(store, vault::ItemFilter::Live);
    if (!items) {
        return nullptr;
    }
    // Read in place: the listed items stay the store cache's, never copied.
    std::vector<const vault::Item*> pointers;
    pointers.reserve(items->size());
    for (const vault::SharedItem& item : *items) {
        // The pointers lead into items, which therefore has to stay alive until
        // build_form_suggestions returns.
        pointers.push_back(&*item);
    }
    lists_ = std::make_shared<const FormSuggestions>(build_form_suggestions(pointers));
    vault_ = &vault;
    change_count_ = count;
    return lists_;
}

std::shared_ptr<const std::vector<SpaceChoice>> FormSuggestionCache::spaces(
    const sync::SharedVault& vault, vault::VaultStore& store) {
    const std::uint64_t count = store.change_count();
    // Checked apart from the lists: if both were kept at count 7 and the store is now at 8, this
    // call renews the spaces while the lists stay marked 7 until the next get.
    if (spaces_ != nullptr && spaces_vault_ == &vault && spaces_change_count_ == count) {
        return spaces_;
    }
    spaces_.reset();
    spaces_vault_ = nullptr;
    spaces_change_count_ = 0;
    auto stored = sync::stored_spaces(store);
    if (!stored) {
        platform::log_failure("could not read the spaces", stored.error().message());
        return nullptr;
    }
    spaces_ = std::make_shared<const std::vector<SpaceChoice>>(save_in_choices(stored->spaces));
    spaces_vault_ = &vault;
    spaces_change_count_ = count;
    return spaces_;
}

void FormSuggestionCache::clear() noexcept {
    lists_.reset();
    vault_ = nullptr;
    change_count_ = 0;
    spaces_.reset();
    spaces_vault_ = nullptr;
    spaces_change_count_ = 0;
}

FormSuggestionCache& form_suggestion_cache(framework::AppContext& context) {
    framework::AppGlobals& globals = context.globals();
    if (const auto* found = globals.find<FormSuggestionCacheGlobal>()) {
        return *found->cache;
    }
    auto cache = std::make_shared<FormSuggestionCache>();
    // The callback holds the cache weakly, so the observer does not keep it alive by itself.
    std::weak_ptr<FormSuggestionCache> weak = cache;
    framework::Subscription on_session = globals.observe<Session>([weak](const Session& session) {
        if (session.vault == nullptr) {
            if (const auto held = weak.lock()) {
                held->clear();
            }
        }
    });
    globals.set(FormSuggestionCacheGlobal{cache, std::move(on_session)});
    return *cache;
}

std::shared_ptr<const FormSuggestions> form_suggestions(framework::AppContext& context) {
    const auto* session = context.globals().find<Session>();
    if (session == nullptr || session->vault == nullptr) {
        return nullptr;
    }
    // A reference of its own, declared before guard, so the vault outlives the lock taken on it
    // even if the session lets it go.
    const std::shared_ptr<sync::SharedVault> vault = session->vault;
    FormSuggestionCache& cache = form_suggestion_cache(context);
    auto guard = vault->lock();
    if (!guard) {
        return nullptr;
    }
    return cache.get(*vault, guard->store());
}

}  // namespace vorlamen::command::form
