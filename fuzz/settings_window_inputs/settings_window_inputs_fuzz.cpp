// The settings window's outside inputs on arbitrary bytes: a page name from a deep link, an
// action or the command window, and the bridge's pairings (ids, the client names extensions
// chose, and creation times from the pairings file). A name switches the page only when it is
// one of the seven; the rows keep the pairings' order, leave out those past the last day, and
// never carry the client name.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "settings/core/extension_rows.h"
#include "settings/core/page_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    fuzz::FuzzInput input(data, size);
    const std::string_view name = input.sized_text();
    if (const auto page = settings::settings_page_named(name)) {
        fuzz::require(settings::settings_page_name(*page) == name);
    }

    std::vector<settings::PairingRow> pairings;
    while (!input.empty() && pairings.size() < 64) {
        settings::PairingRow pairing;
        pairing.id = std::string(input.sized_text());
        pairing.client = std::string(input.sized_text());
        pairing.created_at_ms = static_cast<std::int64_t>(input.u64());
        pairings.push_back(std::move(pairing));
    }
    const std::vector<settings::ExtensionRow> rows = settings::extension_rows(pairings);
    std::size_t next = 0;
    for (const settings::ExtensionRow& row : rows) {
        while (next < pairings.size() &&
               pairings[next].created_at_ms > settings::latest_pairing_ms) {
            ++next;
        }
        fuzz::require(next < pairings.size());
        fuzz::require(row.pairing_id == pairings[next].id);
        fuzz::require(row.paired_at.nanos < 1000000000u);
        fuzz::require(row.browser == settings::extension_browser(pairings[next].client));
        ++next;
    }
    return 0;
}
