// The person answer and its identity check, and the circle key list, on arbitrary bytes: a record
// or a refusal, never a crash; an answer that reads holds the e-mail, epoch, "deleted" and
// "member" a plain parse of its object form finds, and is either a verified person with the
// record's id, epoch and 32-byte keys, or `InvalidResponse`.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "repeated_keys.h"
#include "sync/client/api_client.h"
#include "sync/records/circle_records.h"
#include "sync/records/people.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::sync;
    using vorlamen::fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool json = parse_api_json(text).has_value();

    if (auto response = read_person_response(text)) {
        require(json);
        const PersonJson person = response->person;
        // The object form against a plain parse: every listed field as the text writes it.
        const auto value = nlohmann::json::parse(text, nullptr, false);
        if (value.is_object() && !vorlamen::fuzz::has_repeated_key(text)) {
            const nlohmann::json& plain = value.at("person");
            require(person.email == plain.at("email").get<std::string>());
            require(person.identity_epoch == plain.at("identityEpoch").get<std::uint64_t>());
            require(person.deleted == (plain.contains("deleted") && plain["deleted"].get<bool>()));
            const bool member = plain.contains("member") && !plain["member"].is_null();
            require(person.member.has_value() == member);
            require(!member || *person.member == plain["member"].get<bool>());
        }
        auto verified = verify_identity(response->person);
        if (verified) {
            require(verified->id == person.id && verified->identity_epoch == person.identity_epoch);
            require(std::equal(verified->signing_public_key.begin(),
                               verified->signing_public_key.end(),
                               person.signing_public_key.begin(), person.signing_public_key.end()));
            require(person.identity_signature.size() == 64);
        } else {
            require(verified.error().is<ClientError::InvalidResponse>());
        }
    }
    if (auto circles = read_circle_key_list(text)) {
        require(json);
    }
    const std::string normal = normalize_email(text);
    require(normalize_email(normal) == normal);
    return 0;
}
