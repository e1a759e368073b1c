// The readers of the space list, the people outside a space and a circle's listed items on
// arbitrary bytes: a record or a refusal, never a crash. A list that maps to spaces keeps its
// length and order.

#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "sync/spaces/account_reads.h"
#include "sync/spaces/space_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::sync;
    using vorlamen::fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto list = read_space_list_json(text)) {
        if (auto spaces = spaces_from_list(*list)) {
            require(spaces->size() == list->spaces.size());
            for (std::size_t i = 0; i < spaces->size(); ++i) {
                require((*spaces)[i].id == list->spaces[i].id);
            }
        }
    }
    (void)read_outside_list_json(text);
    (void)read_listed_items_json(text);
    return 0;
}
