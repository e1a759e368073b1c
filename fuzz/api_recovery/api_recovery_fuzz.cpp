// The two recovery answers on arbitrary bytes: a record or a refusal, never a crash. An answer
// that reads is JSON, and what was read is what the JSON says: "availableAt", the keyset's bytes
// (decoded here by a small base64url decoder of the target's own) and the account's texts, byte
// keys and numbers, by name in the object form and by place in the array form. A keyset answer's
// account passes or fails its check with `InvalidResponse` only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "sync/account/recovery.h"
#include "sync/client/api_client.h"
#include "sync/records/account.h"

namespace {

using Json = nlohmann::ordered_json;

// The member `name` of an object, or the value at `place` of an array.
const Json* member(const Json& value, std::string_view name, std::size_t place) {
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
std::optional<vorlamen::vault::Bytes> base64url(std::string_view text) {
    vorlamen::vault::Bytes out;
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

void require_bytes(const Json* value, const vorlamen::vault::Bytes& read) {
    vorlamen::fuzz::require(value != nullptr && value->is_string());
    const auto decoded = base64url(value->get_ref<const std::string&>());
    vorlamen::fuzz::require(decoded && *decoded == read);
}

void require_text(const Json* value, const std::string& read) {
    vorlamen::fuzz::require(value != nullptr && value->is_string() &&
                            value->get_ref<const std::string&>() == read);
}

void require_number(const Json* value, std::uint64_t read) {
    vorlamen::fuzz::require(value != nullptr && value->is_number_unsigned() &&
                            value->get<std::uint64_t>() == read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::sync;
    using vorlamen::fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto json = parse_api_json(text);
    if (auto started = read_recovery_started_json(text)) {
        require(json.has_value());
        require_text(member(*json, "availableAt", 0), started->available_at);
    }
    if (auto keyset = read_recovery_keyset_json(text)) {
        require(json.has_value());
        require_bytes(member(*json, "recoveryKeyset", 0), keyset->recovery_keyset);
        const Json* account = member(*json, "account", 1);
        require(account != nullptr && account->is_object());
        const AccountJson& read = keyset->account;
        require_text(member(*account, "email", 1), read.email);
        require_text(member(*account, "locale", 2), read.locale);
        require_number(member(*account, "keysetVersion", 4), read.keyset_version);
        require_bytes(member(*account, "keyset", 5), read.keyset);
        require_number(member(*account, "identityEpoch", 6), read.identity_epoch);
        require_bytes(member(*account, "encryptionPublicKey", 7), read.encryption_public_key);
        require_bytes(member(*account, "signingPublicKey", 8), read.signing_public_key);
        require_bytes(member(*account, "identitySignature", 9), read.identity_signature);
        const Json* name = member(*account, "name", 10);
        if (read.name) {
            require_text(name, *read.name);
        } else {
            require(name == nullptr || name->is_null());
        }
        auto checked = check_account(std::move(keyset->account));
        require(checked.has_value() || checked.error().is<ClientError::InvalidResponse>());
    }
    return 0;
}
