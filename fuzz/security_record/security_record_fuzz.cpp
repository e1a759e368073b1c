// The record "security" on arbitrary plaintext. The typed reading gives a state or one error and
// never crashes; the store's load of the record (sealed in a scratch vault) gives that state, or
// the default one where reading fails; the editors always start from an object; dismissing's
// removal, the breach switch and the compact writer give text that parses back to the same
// object. The same text as a finding kind's stored name reads only as the kind of that name.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_store.h"
#include "platform/testing/fake_random.h"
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

constexpr std::string_view item_id = "0f8e2a4c-1b3d-4e5f-8a9b-0c1d2e3f4a5b";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto state = read_security_state(text)) {
        for (const Dismissal& dismissal : state->dismissed) {
            require(!as_str(dismissal.kind).empty());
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
