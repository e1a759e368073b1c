// The error body reader on arbitrary bytes: an error code or a refusal, never a crash. A body it
// reads is well-formed JSON by nlohmann's reading too, whose "error" text (or, in the array form,
// whose one value) is the code read. An error object nlohmann writes for any valid UTF-8 code,
// with other keys around it, reads back to that code.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_text.h"
#include "sync/client/api_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    using fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto code = sync::read_error_body(text)) {
        const auto parsed = nlohmann::json::parse(text, nullptr, false);
        require(!parsed.is_discarded() && (parsed.is_object() || parsed.is_array()));
        const nlohmann::json& error = parsed.is_array() ? parsed.at(0) : parsed.at("error");
        require(!parsed.is_array() || parsed.size() == 1);
        require(error.is_string() && error.get<std::string>() == *code);
        require(sync::read_error_body(text) == code);
    }
    fuzz::FuzzInput input(data, size);
    const std::string made(input.sized_text());
    const std::string other(input.sized_text());
    if (fuzz::valid_utf8(made) && fuzz::valid_utf8(other) && other != "error" && other != "more") {
        nlohmann::ordered_json body;
        body[other] = {1, "x"};
        body["error"] = made;
        body["more"] = nullptr;
        require(sync::read_error_body(body.dump()) == made);
    }
    return 0;
}
