// The settings window's outside inputs on arbitrary bytes: a page name from a deep link, an
// action or the command window, and the bridge's pairings (ids, the client names extensions
// chose, and creation times from the pairings file). A name switches the page only when it is
// one of the seven, and each of the seven names its page; the rows are the pairings in their
// order less those past the last day, each at its time floored to whole seconds, never carrying
// the client name, and with the browser an ASCII client names once lower-cased ("brave", else
// "edge", else "arc").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "settings/core/extension_rows.h"
#include "settings/core/page_names.h"

namespace {

using vorlamen::settings::ExtensionBrowser;

// The browser of an ASCII client name; none for another name.
std::optional<ExtensionBrowser> ascii_browser(std::string_view client) {
    std::string lowered;
    for (const char c : client) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return std::nullopt;
        }
        lowered += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (lowered.find("brave") != std::string::npos) {
        return ExtensionBrowser::Brave;
    }
    if (lowered.find("edge") != std::string::npos) {
        return ExtensionBrowser::Edge;
    }
    if (lowered.find("arc") != std::string::npos) {
        return ExtensionBrowser::Arc;
    }
    return ExtensionBrowser::Other;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    fuzz::FuzzInput input(data, size);
    const std::string_view name = input.sized_text();
    if (const auto page = settings::settings_page_named(name)) {
        fuzz::require(settings::settings_page_name(*page) == name);
    }
    for (const settings::SettingsPage page : settings::settings_pages) {
        fuzz::require(settings::settings_page_named(settings::settings_page_name(page)) == page);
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
        const std::int64_t ms = pairings[next].created_at_ms;
        const std::int64_t seconds = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
        fuzz::require(row.paired_at.seconds == seconds &&
                      row.paired_at.nanos ==
                          static_cast<std::uint32_t>(static_cast<__int128>(ms) -
                                                     static_cast<__int128>(seconds) * 1000) *
                              1000000u);
        fuzz::require(row.browser == settings::extension_browser(pairings[next].client));
        if (const auto browser = ascii_browser(pairings[next].client)) {
            fuzz::require(row.browser == *browser);
        }
        ++next;
    }
    for (; next < pairings.size(); ++next) {
        fuzz::require(pairings[next].created_at_ms > settings::latest_pairing_ms);
    }
    return 0;
}
