#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vault/base/bytes.h"
#include "vault/base/vault_error.h"

namespace vorlamen::vault {

// The icon fetched for an item's site. Nothing of it is secret.
struct SiteIcon {
    std::string site;
    std::string media_type;
    Bytes data;
    std::optional<std::string> name;
    std::optional<std::int64_t> fetched_at;
    std::optional<std::uint8_t> tile;

    static constexpr std::array<std::string_view, 6> field_keys{"site", "media_type", "data",
                                                                "name", "fetched_at", "tile"};

    // The icon as the compact JSON object an item writes under "site_icon" ("name", "fetched_at"
    // and "tile" left out when absent). Fails with Serialization (a ReadError of kind BadTextForm
    // naming the key, never the text) when a text is not valid UTF-8.
    [[nodiscard]] std::expected<Bytes, VaultError> to_json() const;

    friend bool operator==(const SiteIcon&, const SiteIcon&) = default;
};

}  // namespace vorlamen::vault
