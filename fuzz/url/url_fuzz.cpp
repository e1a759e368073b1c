// The URL parser and site matching on any bytes: "base NUL input" resolves the input against the
// base, bytes without a NUL parse alone. A URL that parses must serialise to an href that parses
// again to the same href, and form pairs must read back from their own serialisation and agree with
// the wiping reader. A login's site key agrees with the full reading of its address.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "vault/web/site_key.h"
#include "vault/web/site_match.h"
#include "vault/web/url.h"

using namespace vorlamen::vault;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = bytes.find('\0');
    std::expected<Url, UrlError> base = std::unexpected(UrlError::MissingScheme);
    std::string_view input = bytes;
    if (nul != std::string_view::npos) {
        base = parse_url(bytes.substr(0, nul));
        input = bytes.substr(nul + 1);
    }
    const auto url = parse_url(input, base ? &*base : nullptr);
    // A login's key may skip the full reading for plain https addresses, never to another answer.
    {
        const SecretString address(input);
        const std::optional<SiteAddress> read = read_site_address(input);
        const std::optional<std::string> key = read ? site_key(*read) : std::nullopt;
        const std::span<const SecretString> list(&address, 1);
        if (site_key(list) != key) {
            std::abort();
        }
        if (const auto in_place = site_key_in_place(list);
            in_place && std::optional<std::string>(*in_place) != key) {
            std::abort();
        }
    }
    if (base) {
        // The input as a saved site, the base as the page; the site read once answers alike.
        const SiteMatch match = site_match(input, *base);
        const auto saved = read_saved_site(input);
        if ((saved ? site_match(*saved, *base) : SiteMatch::NoMatch) != match) {
            std::abort();
        }
        // Read into storage that holds another address: the same address, or emptied.
        std::optional<Url> kept = *base;
        if (read_saved_site(input, kept) != saved.has_value() || kept != saved) {
            std::abort();
        }
    }
    if (url) {
        const std::string href = url->href();
        const auto again = parse_url(href);
        if (!again || again->href() != href) {
            std::abort();
        }
        (void)url->origin();
        (void)is_secure_page(*url);
        if (url->host && url->host->kind == HostKind::Domain) {
            const auto site = registrable_domain(url->host->name);
            const auto suffix = public_suffix(url->host->name);
            if (site && (!suffix || !site->ends_with(*suffix))) {
                std::abort();
            }
        }
        const FormPairs pairs = parse_form_urlencoded(url->query.value_or(""));
        if (parse_form_urlencoded(serialize_form_urlencoded(pairs)) != pairs) {
            std::abort();
        }
        const auto secret_pairs = parse_form_urlencoded_secret(url->query.value_or(""));
        if (secret_pairs.size() != pairs.size()) {
            std::abort();
        }
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (secret_pairs[i].name != pairs[i].first ||
                secret_pairs[i].value.view() != pairs[i].second) {
                std::abort();
            }
        }
    }
    return 0;
}
