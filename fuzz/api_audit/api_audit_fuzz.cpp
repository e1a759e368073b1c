// A page of a space's activity log on arbitrary bytes: a page or a refusal, never a crash. A page
// that reads is JSON without a repeated key, every event keeps its required texts, written back
// it reads the same, and a plain JSON parse of the text finds every event and field it read.

#include <cstdint>
#include <string_view>

#include "audit_page_model.h"
#include "fuzz_check.h"
#include "repeated_keys.h"
#include "sync/client/api_client.h"
#include "sync/spaces/space_audit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::sync;
    using vorlamen::fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto page = read_audit_list_json(text);
    if (!page) {
        return 0;
    }
    require(parse_api_json(text).has_value());
    require(!vorlamen::fuzz::has_repeated_key(text));
    require(vorlamen::fuzz::audit_page_reads_back(*page));
    require(vorlamen::fuzz::audit_page_agrees(text, *page));
    for (const AuditJson& event : page->events) {
        require(!event.details || !event.details->is_null());
    }
    return 0;
}
