#pragma once

// The two keyed derivations of the local cache: the cache key and the icon row ids.

#include <string_view>

#include "vault/base/secret.h"
#include "vault/base/transcript.h"
#include "vault/store/vault_store.h"

namespace vorlamen::vault::store {

inline constexpr std::string_view local_cache_label = "vorlamen/local-cache/v1";

// HKDF-SHA-256 Expand (RFC 5869 section 2.3) of `record_key` as the PRK with info label || id.
[[nodiscard]] SecretBytes derive_cache_key(KeyView record_key, const IdBytes& account_id);

}  // namespace vorlamen::vault::store
