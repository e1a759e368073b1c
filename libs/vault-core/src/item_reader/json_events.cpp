#include "vault/item_reader/json_events.h"

#include <array>
#include <utility>

#include "json_feed.h"

namespace vorlamen::vault {

namespace json_feed {
namespace {

// Fixed texts of nlohmann's lexer, looked for only in the part of its message that comes before
// the quoted input.
constexpr std::array<std::pair<std::string_view, JsonFault>, 6> lexer_faults{{
    {"ill-formed UTF-8", JsonFault::InvalidUtf8},
    {"control character", JsonFault::ControlCharacter},
    {"surrogate", JsonFault::Surrogate},
    {"invalid string", JsonFault::InvalidString},
    {"unexpected end of input", JsonFault::EndOfText},
    {"number overflow", JsonFault::NumberOverflow},
}};

}  // namespace

JsonFault classify_json_fault(const nlohmann::detail::exception& fault, bool at_end) {
    std::string_view what = fault.what();
    // Only lexer faults quote the input, always after this lead; unexpected-token messages
    // quote nothing.
    const std::size_t quoted_input = what.find("; last read: '");
    if (quoted_input != std::string_view::npos) {
        what = what.substr(0, quoted_input);
    }
    for (const auto& [needle, kind] : lexer_faults) {
        if (what.find(needle) != std::string_view::npos) {
            return kind;
        }
    }
    return at_end ? JsonFault::EndOfText : JsonFault::Other;
}

}  // namespace json_feed

JsonRead read_json_events(std::string_view text, JsonEventSink& sink, bool whole, JsonKeys keys) {
    return json_feed::feed(text, sink, whole, keys);
}

}  // namespace vorlamen::vault
