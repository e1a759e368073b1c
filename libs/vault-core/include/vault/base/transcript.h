#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "vault/base/bytes.h"
#include "vault/base/item_id.h"

namespace vorlamen::vault {

inline constexpr std::size_t id_bytes = 16;
using IdBytes = std::array<std::uint8_t, id_bytes>;

// The owner of an item or the grantee of an item key. Kind names in transcripts: "user", "team",
// "org".
struct OwnerRef {
    enum class Kind : std::uint8_t { User = 0, Team = 1, Org = 2 };
    Kind kind = Kind::User;
    IdBytes id{};
    friend bool operator==(const OwnerRef&, const OwnerRef&) = default;
};

// The party a team key is wrapped or granted to. Kind names: "user", "org" (there is no team kind).
struct TeamKeyHolder {
    enum class Kind : std::uint8_t { User = 0, Org = 1 };
    Kind kind = Kind::User;
    IdBytes id{};
    friend bool operator==(const TeamKeyHolder&, const TeamKeyHolder&) = default;
};

std::string_view owner_kind_name(OwnerRef::Kind kind) noexcept;
std::string_view holder_kind_name(TeamKeyHolder::Kind kind) noexcept;

// A labelled list of fields, each a 4-byte big-endian length and the bytes; the first field is the
// domain label ("vorlamen/<purpose>/v<N>"). Used as associated data, HPKE info and signed message;
// never parsed. A field of 4 GiB or more is a caller's bug and stops the program.
class Transcript {
  public:
    explicit Transcript(std::string_view label);

    // One field holding `bytes` (texts, challenges, ids, keys: any length, the empty one included).
    Transcript& push(ByteView bytes);
    Transcript& push(std::string_view text) { return push(as_bytes(text)); }
    Transcript& push(const char* text) { return push(std::string_view(text)); }
    Transcript& push(const ItemId& id) { return push(ByteView(id.span())); }
    Transcript& push(const IdBytes& id) { return push(ByteView(id)); }
    // A counter, version or epoch as 8 big-endian bytes.
    Transcript& push_u64(std::uint64_t value);
    // Two fields: the kind name, then the 16-byte id.
    Transcript& push_owner_ref(const OwnerRef& owner);
    Transcript& push_team_key_holder(const TeamKeyHolder& holder);

    ByteView bytes() const noexcept { return bytes_; }
    operator ByteView() const noexcept { return bytes_; }

  private:
    Bytes bytes_;
};

}  // namespace vorlamen::vault
