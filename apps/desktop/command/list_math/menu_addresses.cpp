/*
 * Builds the site's page addresses by joining strings onto a caller's base, and reduces a web
 * address to the host worth showing.
 */
#include "command/list_math/menu_addresses.h"

#include "vault/web/url.h"

namespace vorlamen::command {

std::string_view site_base_address() noexcept {
    return VORLAMEN_SITE_BASE_ADDRESS;
}

std::string changelog_address(std::string_view base, std::string_view version) {
    std::string address(base);
    address += "/changelog#v";
    address += version;
    return address;
}

std::string help_address(std::string_view base, bool portuguese) {
    std::string address(base);
    address += portuguese ? "/ajuda" : "/en/help";
    return address;
}

std::string site_to_save_label(std::string_view address) {
    // Parsing first means the prefix is looked for in the host alone, never in a path or query.
    auto url = vault::parse_url(address);
    if (!url || !url->host) {
        return {};
    }
    std::string host = vault::serialize_host(*url->host);
    constexpr std::string_view www = "www.";
    std::size_t start = 0;
    while (std::string_view(host).substr(start).starts_with(www)) {
        start += www.size();
    }
    return host.substr(start);
}

}  // namespace vorlamen::command
