/*
 * Builds one byte string out of fields, each preceded by its length in four big-endian bytes, so
 * that "ab" then "c" differs from "a" then "bc". The typed pushers turn their value into bytes and
 * end in push, which alone writes to the buffer. The constructor pushes the label, so it is the
 * first field of each transcript.
 */
#include "vault/base/transcript.h"

#include <limits>

#include "platform/log.h"

namespace vorlamen::vault {
namespace {

void append_be(Bytes& out, std::uint64_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

}  // namespace

std::string_view owner_kind_name(OwnerRef::Kind kind) noexcept {
    switch (kind) {
        case OwnerRef::Kind::User:
            return "user";
        case OwnerRef::Kind::Team:
            return "team";
        case OwnerRef::Kind::Org:
            return "org";
    }
    return "user";
}

std::string_view holder_kind_name(TeamKeyHolder::Kind kind) noexcept {
    return kind == TeamKeyHolder::Kind::Org ? "org" : "user";
}

Transcript::Transcript(std::string_view label) {
    push(label);
}

Transcript& Transcript::push(ByteView bytes) {
    // The length has to fit the four-byte prefix, since append_be would silently drop higher bits.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        platform::fatal("a transcript field is too long", "fields are smaller than 4 GiB");
    }
    bytes_.reserve(bytes_.size() + 4 + bytes.size());
    // Pushing "org" appends 00 00 00 03 6F 72 67.
    append_be(bytes_, bytes.size(), 4);
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

Transcript& Transcript::push_u64(std::uint64_t value) {
    std::uint8_t be[8];
    for (int i = 0; i < 8; ++i) {
        be[i] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
    }
    return push(ByteView(be, 8));
}

Transcript& Transcript::push_owner_ref(const OwnerRef& owner) {
    push(owner_kind_name(owner.kind));
    return push(owner.id);
}

Transcript& Transcript::push_team_key_holder(const TeamKeyHolder& holder) {
    push(holder_kind_name(holder.kind));
    return push(holder.id);
}

}  // namespace vorlamen::vault
