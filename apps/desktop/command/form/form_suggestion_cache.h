#pragma once

// The item form's suggestion lists and save-in spaces of the open vault, kept between openings: a
// pass over every live item decrypts the whole vault, and the spaces take several reads, which
// the form must not do under the lock at each opening.

#include <cstdint>
#include <memory>
#include <vector>

#include "command/form/model/form_suggestions.h"
#include "sync/records/shared_vault.h"
#include "vault/store/vault_store.h"

namespace vorlamen::framework {
class AppContext;
}

namespace vorlamen::command::form {

struct SpaceChoice;

class FormSuggestionCache {
  public:
    // The lists of `vault`, whose store `store` the caller holds locked: the kept ones while they
    // are of the same vault at the same change count, else a fresh pass over the live items,
    // which is kept. Null when the listing fails (nothing is kept then).
    [[nodiscard]] std::shared_ptr<const FormSuggestions> get(const sync::SharedVault& vault,
                                                             vault::VaultStore& store);
    // The save-in choices of `vault`'s stored spaces, kept the same way. A failed read logs
    // "could not read the spaces" and gives none; nothing is kept then.
    [[nodiscard]] std::shared_ptr<const std::vector<SpaceChoice>> spaces(
        const sync::SharedVault& vault, vault::VaultStore& store);
    // Lets the kept lists and spaces go (wiped with their last holder).
    void clear() noexcept;

  private:
    const sync::SharedVault* vault_ = nullptr;
    std::uint64_t change_count_ = 0;
    std::shared_ptr<const FormSuggestions> lists_;
    const sync::SharedVault* spaces_vault_ = nullptr;
    std::uint64_t spaces_change_count_ = 0;
    std::shared_ptr<const std::vector<SpaceChoice>> spaces_;
};

// The application's cache, made at first use; it lets its lists go when the vault locks.
[[nodiscard]] FormSuggestionCache& form_suggestion_cache(framework::AppContext& context);

// The lists of the session's open vault through the cache, under the vault lock; null while
// locked or when they cannot be read (nothing is logged).
[[nodiscard]] std::shared_ptr<const FormSuggestions> form_suggestions(
    framework::AppContext& context);

}  // namespace vorlamen::command::form
