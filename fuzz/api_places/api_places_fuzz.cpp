// The two places answers on arbitrary bytes: a record or a refusal, never a crash. An answer that
// reads is JSON holding what a plain parse of it finds: every suggestion in order with its id,
// main and secondary texts, and each of the address's seven texts under its key (empty when
// absent). Answers nlohmann writes from the input's own texts read back whole.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_text.h"
#include "sync/client/api_client.h"
#include "sync/spaces/account_calls.h"

namespace {

using namespace vorlamen::sync;
using vorlamen::fuzz::require;
using Json = nlohmann::ordered_json;

// The text under `key` as a plain parse finds it, empty when absent.
std::string text_at(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? std::string() : found->get<std::string>();
}

constexpr const char* address_keys[] = {"line1",      "district", "city",       "region",
                                        "postalCode", "country",  "countryCode"};

std::string PlaceAddress::*const address_fields[] = {
    &PlaceAddress::line1,       &PlaceAddress::district,    &PlaceAddress::city,
    &PlaceAddress::region,      &PlaceAddress::postal_code, &PlaceAddress::country,
    &PlaceAddress::country_code};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool json = parse_api_json(text).has_value();
    if (auto suggestions = read_place_suggestions(text)) {
        require(json);
        const Json plain = Json::parse(text, nullptr, false);
        if (!plain.is_discarded()) {
            const Json& listed = plain.at("suggestions");
            require(listed.size() == suggestions->suggestions.size());
            for (std::size_t i = 0; i < listed.size(); ++i) {
                const PlaceSuggestion& read = suggestions->suggestions[i];
                require(read.id == text_at(listed[i], "id") &&
                        read.main == text_at(listed[i], "main") &&
                        read.secondary == text_at(listed[i], "secondary"));
            }
        }
    }
    if (auto address = read_place_address_response(text)) {
        require(json);
        const Json plain = Json::parse(text, nullptr, false);
        if (!plain.is_discarded()) {
            for (std::size_t i = 0; i < std::size(address_keys); ++i) {
                require(address->address.*address_fields[i] ==
                        text_at(plain.at("address"), address_keys[i]));
            }
        }
    }

    // Written from the input's texts, both answers read back whole.
    vorlamen::fuzz::FuzzInput input(data, size);
    Json suggestion = Json::object();
    PlaceSuggestion made{std::string(input.sized_text()), std::string(input.sized_text()),
                         std::string(input.sized_text())};
    PlaceAddress made_address;
    for (std::string PlaceAddress::*field : address_fields) {
        made_address.*field = std::string(input.sized_text());
    }
    bool utf8 = vorlamen::fuzz::valid_utf8(made.id) && vorlamen::fuzz::valid_utf8(made.main) &&
                vorlamen::fuzz::valid_utf8(made.secondary);
    for (std::string PlaceAddress::*field : address_fields) {
        utf8 = utf8 && vorlamen::fuzz::valid_utf8(made_address.*field);
    }
    if (!utf8) {
        return 0;
    }
    suggestion["secondary"] = made.secondary;
    suggestion["id"] = made.id;
    suggestion["main"] = made.main;
    const Json answer = {{"suggestions", Json::array({suggestion, suggestion})}};
    const auto read = read_place_suggestions(answer.dump());
    require(read.has_value() && read->suggestions.size() == 2 && read->suggestions[0] == made &&
            read->suggestions[1] == made);
    Json address_object = Json::object();
    for (std::size_t i = 0; i < std::size(address_keys); ++i) {
        address_object[address_keys[i]] = made_address.*address_fields[i];
    }
    const auto read_address = read_place_address_response(Json{{"address", address_object}}.dump());
    require(read_address.has_value() && read_address->address == made_address);
    return 0;
}
