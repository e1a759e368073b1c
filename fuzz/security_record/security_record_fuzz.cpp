// The record "security" on arbitrary plaintext. The typed reading gives a state or one error and
// never crashes; the store's load of the record (sealed in a scratch vault) gives that state, or
// the default one where reading fails; the editors always start from an object; dismissing's
// removal, the breach switch and the compact writer give text that parses back to the same
// object. The same text as a finding kind's stored name reads only as the kind of that name. A
// state read from text that repeats no key holds what nlohmann's reading of the text says, by key
// or by place: the switch, the salt, every breach count and every dismissal in order.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "fuzz_store.h"
#include "platform/testing/fake_random.h"
#include "repeated_keys.h"
#include "vault/security/security_state.h"
#include "vault/store/item_rows.h"

namespace {

using namespace vorlamen::vault;

using vorlamen::fuzz::require;

std::string_view as_text(const SecretBytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Written text must read back as the same object, and writing that again changes nothing.
void require_round_trip(const SecurityJson& object) {
    const SecretBytes text = object.to_text();
    const SecurityJson back = parse_security_json(as_text(text));
    require(back.is_object());
    require(back == object);
    require(as_text(back.to_text()) == as_text(text));
}

using Json = nlohmann::ordered_json;

// The member `name` of an object, or the value at `place` of an array; none when missing.
const Json* member(const Json& value, std::string_view name, std::size_t place) {
    if (value.is_object()) {
        const auto found = value.find(std::string(name));
        return found == value.end() ? nullptr : &*found;
    }
    return value.is_array() && place < value.size() ? &value[place] : nullptr;
}

std::string_view text_of(const Json* value) {
    require(value != nullptr && value->is_string());
    return value->get_ref<const std::string&>();
}

// A kind is its name, or an object whose one key is the name.
std::string_view kind_name(const Json* value) {
    require(value != nullptr);
    if (value->is_object()) {
        require(value->size() == 1);
        return value->begin().key();
    }
    return text_of(value);
}

void require_as_json_says(const Json& value, const SecurityState& state) {
    require(value.is_object() || value.is_array());
    const Json* check = member(value, "breach_check", 0);
    require(check == nullptr ? !state.breach_check
                             : check->is_boolean() && check->get<bool>() == state.breach_check);
    const Json* salt = member(value, "salt", 1);
    require((salt == nullptr ? std::string_view() : text_of(salt)) == state.salt.view());
    const Json* breaches = member(value, "breaches", 2);
    if (breaches == nullptr) {
        require(state.breaches.empty());
    } else {
        require(breaches->is_object() && breaches->size() == state.breaches.size());
        for (const auto& [fingerprint, result] : breaches->items()) {
            const auto found = state.breaches.find(fingerprint);
            require(found != state.breaches.end());
            const Json* count = member(result, "count", 0);
            // "-0" is the integer 0 too.
            require(count != nullptr && count->is_number_integer());
            require(count->is_number_unsigned()
                        ? count->get<std::uint64_t>() == found->second.count
                        : count->get<std::int64_t>() == 0 && found->second.count == 0);
        }
    }
    const Json* dismissed = member(value, "dismissed", 3);
    if (dismissed == nullptr) {
        require(state.dismissed.empty());
        return;
    }
    require(dismissed->is_array() && dismissed->size() == state.dismissed.size());
    for (std::size_t i = 0; i < state.dismissed.size(); ++i) {
        const Json& json = (*dismissed)[i];
        const Dismissal& dismissal = state.dismissed[i];
        require(kind_name(member(json, "kind", 0)) == as_str(dismissal.kind));
        require(text_of(member(json, "item_id", 1)) == dismissal.item_id);
        require(text_of(member(json, "basis", 2)) == dismissal.basis);
    }
}

constexpr std::string_view item_id = "0f8e2a4c-1b3d-4e5f-8a9b-0c1d2e3f4a5b";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto state = read_security_state(text)) {
        for (const Dismissal& dismissal : state->dismissed) {
            require(!as_str(dismissal.kind).empty());
        }
        const Json value = Json::parse(text, nullptr, false);
        if (!value.is_discarded() && !vorlamen::fuzz::has_repeated_key(text)) {
            require_as_json_says(value, *state);
        }
    } else {
        require(!state.error().message.empty());
    }

    {
        vorlamen::fuzz::ScratchSession session;
        vorlamen::platform::testing::FixedRandom random({0x5c});
        require(write_record(session.store(), security_record_name, as_bytes(text), random)
                    .has_value());
        const auto state = read_security_state(text);
        require(SecurityState::load(session.store()) == (state ? *state : SecurityState{}));
    }

    if (const auto kind = finding_kind_from_name(text)) {
        require(as_str(*kind) == text);
    }

    SecurityJson object = parse_security_json(text);
    require(object.is_object());
    require_round_trip(object);

    for (const FindingKind kind : {FindingKind::Breached, FindingKind::Reused, FindingKind::Weak,
                                   FindingKind::Expired, FindingKind::ExpiringSoon}) {
        const SecurityJson kept = dismissals_without(object, item_id, kind);
        require(kept.is_array());
        SecurityJson edited = object;
        edited.set("dismissed", kept);
        require(edited.is_object());
        require_round_trip(edited);
    }

    for (const bool on : {true, false}) {
        SecurityJson switched = object;
        apply_breach_check(switched, on);
        require(switched.string_member("salt") == object.string_member("salt"));
        require_round_trip(switched);
        const SecretBytes written = switched.to_text();
        if (auto state = read_security_state(as_text(written)); state && on) {
            require(state->breach_check);
        }
    }
    return 0;
}
