/*
 * Turns the bridge's pairings into rows for display, reducing each client name to a browser and
 * each millisecond time to seconds and nanoseconds.
 */
#include "settings/core/extension_rows.h"

#include "vault/base/unicode.h"

namespace vorlamen::settings {

ExtensionBrowser extension_browser(std::string_view client) {
    const vault::SecretString lowered = vault::to_lower_case(client);
    const std::string_view text = lowered.view();
    // The order decides for a text holding several names: "brave edge" is Brave.
    if (text.find("brave") != std::string_view::npos) {
        return ExtensionBrowser::Brave;
    }
    if (text.find("edge") != std::string_view::npos) {
        return ExtensionBrowser::Edge;
    }
    if (text.find("arc") != std::string_view::npos) {
        return ExtensionBrowser::Arc;
    }
    return ExtensionBrowser::Other;
}

std::vector<ExtensionRow> extension_rows(std::span<const PairingRow> pairings) {
    std::vector<ExtensionRow> rows;
    rows.reserve(pairings.size());
    for (const PairingRow& pairing : pairings) {
        if (pairing.created_at_ms > latest_pairing_ms) {
            continue;
        }
        // Floor division, so that an instant before 1970 keeps its nanoseconds positive.
        std::int64_t seconds = pairing.created_at_ms / 1000;
        // For -1 ms the division gives 0 s and -1 ms, corrected below to -1 s and 999 ms.
        std::int64_t millis = pairing.created_at_ms % 1000;
        if (millis < 0) {
            millis += 1000;
            seconds -= 1;
        }
        // The remainder is 0 to 999 here, so the product, at most 999000000, fits 32 bits.
        rows.push_back({pairing.id,
                        {seconds, static_cast<std::uint32_t>(millis) * 1000000u},
                        extension_browser(pairing.client)});
    }
    return rows;
}

}  // namespace vorlamen::settings
