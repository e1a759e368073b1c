#pragma once

// What a record read from JSON must hold, told from the JSON value itself: each member
// by name (or by place in an array form), byte members through a small base64url decoder of the
// targets' own, so that a reader that takes a member from the wrong key, drops one or decodes it
// wrongly is caught.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "sync/records/account.h"
#include "sync/records/people.h"
#include "sync/records/sync_records.h"
#include "vault/base/ascii.h"
#include "vault/base/bytes.h"
#include "vault/base/transcript.h"

namespace vorlamen::fuzz {

using Json = nlohmann::ordered_json;

// The member `name` of an object, or the value at `place` of an array.
inline const Json* member(const Json& value, std::string_view name, std::size_t place) {
    if (value.is_object()) {
        const auto found = value.find(std::string(name));
        return found == value.end() ? nullptr : &*found;
    }
    if (value.is_array() && place < value.size()) {
        return &value[place];
    }
    return nullptr;
}

// Base64url without padding checks: the bytes the text's six-bit groups spell.
inline std::optional<vault::Bytes> base64url(std::string_view text) {
    vault::Bytes out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        int v = -1;
        if (c >= 'A' && c <= 'Z') {
            v = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            v = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            v = c - '0' + 52;
        } else if (c == '-') {
            v = 62;
        } else if (c == '_') {
            v = 63;
        } else if (c == '=') {
            break;
        } else {
            return std::nullopt;
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> count));
            bits &= (1U << count) - 1;
        }
    }
    return out;
}

inline void require_bytes(const Json* value, const vault::Bytes& read) {
    require(value != nullptr && value->is_string());
    const auto decoded = base64url(value->get_ref<const std::string&>());
    require(decoded && *decoded == read);
}

inline void require_text(const Json* value, const std::string& read) {
    require(value != nullptr && value->is_string() && value->get_ref<const std::string&>() == read);
}

inline void require_number(const Json* value, std::uint64_t read) {
    require(value != nullptr && value->is_number_unsigned() && value->get<std::uint64_t>() == read);
}

// A UUID text's 16 bytes, told from its 32 hexadecimal digits: hyphens, braces and a "urn:uuid:"
// prefix set aside (their places are the value readers' own target's concern).
inline std::optional<vault::IdBytes> uuid_digits(std::string_view text) {
    if (text.size() == 45) {
        text.remove_prefix(9);
    } else if (text.size() == 38) {
        text = text.substr(1, 36);
    }
    std::string hex;
    for (const char c : text) {
        if (c != '-') {
            hex += c;
        }
    }
    if (hex.size() != 32) {
        return std::nullopt;
    }
    vault::IdBytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = vault::ascii_hex_value(hex[2 * i]);
        const int low = vault::ascii_hex_value(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return bytes;
}

inline void require_id(const Json* value, const vault::IdBytes& read) {
    require(value != nullptr && value->is_string());
    const auto decoded = uuid_digits(value->get_ref<const std::string&>());
    require(decoded && *decoded == read);
}

// An optional member: none exactly when the JSON leaves it off or gives null.
template <class T, class Check>
void require_optional(const Json* value, const std::optional<T>& read, Check check) {
    if (read) {
        check(value, *read);
    } else {
        require(value == nullptr || value->is_null());
    }
}

// A flag that is false when left off.
inline void require_flag(const Json* value, bool read) {
    if (value == nullptr) {
        require(!read);
    } else {
        require(value->is_boolean() && value->get<bool>() == read);
    }
}

// `read` holds what the account object `value` says.
inline void require_account(const Json* value, const sync::AccountJson& read) {
    require(value != nullptr && value->is_object());
    require_text(member(*value, "email", 1), read.email);
    require_text(member(*value, "locale", 2), read.locale);
    require_number(member(*value, "keysetVersion", 4), read.keyset_version);
    require_bytes(member(*value, "keyset", 5), read.keyset);
    require_number(member(*value, "identityEpoch", 6), read.identity_epoch);
    require_bytes(member(*value, "encryptionPublicKey", 7), read.encryption_public_key);
    require_bytes(member(*value, "signingPublicKey", 8), read.signing_public_key);
    require_bytes(member(*value, "identitySignature", 9), read.identity_signature);
    const Json* name = member(*value, "name", 10);
    if (read.name) {
        require_text(name, *read.name);
    } else {
        require(name == nullptr || name->is_null());
    }
}

// `read` holds what the person object `value` says (a person has no array form).
inline void require_person(const Json* value, const sync::PersonJson& read) {
    require(value != nullptr && value->is_object());
    require_id(member(*value, "id", 0), read.id);
    require_text(member(*value, "email", 0), read.email);
    require_flag(member(*value, "deleted", 0), read.deleted);
    require_number(member(*value, "identityEpoch", 0), read.identity_epoch);
    require_bytes(member(*value, "encryptionPublicKey", 0), read.encryption_public_key);
    require_bytes(member(*value, "signingPublicKey", 0), read.signing_public_key);
    require_bytes(member(*value, "identitySignature", 0), read.identity_signature);
    require_optional(member(*value, "member", 0), read.member, require_flag);
}

inline void require_text_or_none(const Json* value, const std::optional<std::string>& read) {
    require_optional(value, read, require_text);
}

// `read` holds what the backup invitation `value` (an object or its array form) says.
inline void require_backup_invitation(const Json& value, const sync::BackupInvitationJson& read) {
    require_id(member(value, "id", 0), read.id);
    require_id(member(value, "itemId", 1), read.item_id);
    require_text(member(value, "email", 2), read.email);
    require_bytes(member(value, "signature", 3), read.signature);
    require_text(member(value, "sentAt", 4), read.sent_at);
    require_text_or_none(member(value, "agreedAt", 5), read.agreed_at);
    require_optional(member(value, "person", 6), read.person, require_person);
    require_text_or_none(member(value, "purpose", 7), read.purpose);
}

}  // namespace vorlamen::fuzz
