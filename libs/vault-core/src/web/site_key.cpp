#include "vault/web/site_key.h"

#include "vault/base/unicode.h"

namespace vorlamen::vault {

namespace {

std::optional<SiteAddress> address_of(Url&& url, AddressReading reading) {
    return SiteAddress{std::move(url.scheme), std::move(*url.host), url.port, reading};
}

}  // namespace

std::optional<SiteAddress> read_site_address(std::string_view address) {
    const std::string_view trimmed = trim(address);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    AddressReading retry = AddressReading::AfterFailure;
    if (std::expected<Url, UrlError> url = parse_url(trimmed)) {
        if (url->host) {
            return address_of(std::move(*url), AddressReading::AsIs);
        }
        retry = AddressReading::AfterNoHost;
    }
    // A text that already names a scheme and an authority is not a bare host: reading it again
    // behind "https://" would turn its scheme into the host ("https://exa mple.com" into "https").
    if (trimmed.find("://") != std::string_view::npos) {
        return std::nullopt;
    }
    SecretString prefixed("https://");  // the address may hold "user:password@"
    prefixed.append(trimmed);
    std::expected<Url, UrlError> url = parse_url(prefixed.view());
    if (!url || !url->host) {
        return std::nullopt;
    }
    return address_of(std::move(*url), retry);
}

std::optional<std::string> site_key(const SiteAddress& address) {
    if (address.scheme != "https") {
        return std::nullopt;
    }
    std::string key = serialize_host(address.host);
    if (address.port) {
        key += ':';
        key += std::to_string(*address.port);
    }
    return key;
}

std::optional<std::string> site_key(std::span<const SecretString> addresses) {
    for (const SecretString& address : addresses) {
        if (is_blank(address.view())) {
            continue;
        }
        const std::optional<SiteAddress> read = read_site_address(address.view());
        return read ? site_key(*read) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace vorlamen::vault
