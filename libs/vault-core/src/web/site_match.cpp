#include "vault/web/site_match.h"

#include <libpsl.h>

#include <array>

#include "url_host.h"
#include "url_parser.h"
#include "url_scheme.h"
#include "url_text.h"
#include "vault/base/unicode.h"

namespace vorlamen::vault {
namespace {

// The newer of libpsl's built-in list and the system's file, loaded once and never freed.
const psl_ctx_t* suffix_list() noexcept {
    static const psl_ctx_t* const list = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest != nullptr ? latest : psl_builtin();
    }();
    return list;
}

// The domain as the list is looked up with: ASCII lower case, one trailing dot dropped. Nothing
// for an empty name and for IP addresses, which the list does not describe.
std::optional<std::string> lookup_name(std::string_view domain) {
    if (!domain.empty() && domain.back() == '.') {
        domain.remove_suffix(1);
    }
    if (domain.empty() || domain.find_first_of("[]:") != std::string_view::npos ||
        url_detail::ends_in_a_number(domain)) {
        return std::nullopt;
    }
    return vault::ascii_lowered(domain);
}

bool is_web_scheme(std::string_view scheme) noexcept {
    return scheme == "http" || scheme == "https";
}

std::uint16_t effective_port(const Url& url) noexcept {
    return url.port ? *url.port : url_detail::default_port(url.scheme).value_or(0);
}

bool ends_with_label(std::string_view host, std::string_view domain) noexcept {
    return host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.';
}

// Unicode White_Space at either end (the ASCII ends of most texts need no lookup).
std::string_view trim_white_space(std::string_view text) {
    const auto plain = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b > 0x20 && b < 0x7F;
    };
    if (!text.empty() && plain(text.front()) && plain(text.back())) {
        return text;
    }
    return trim(text);
}

// The saved text as a URL with a host, read as the login rule reads it.
// Parsed straight into `out`: a URL is several strings to move.
bool parse_saved_site(std::string_view saved, std::optional<Url>& out) {
    saved = trim_white_space(saved);
    if (!url_detail::parse_url_into(saved, out) && out->host) {
        return true;
    }
    std::string prefixed = "https://";
    prefixed += saved;
    if (!url_detail::parse_url_into(prefixed, out) && out->host) {
        return true;
    }
    out.reset();
    return false;
}

// The registrable domain of a parsed domain host, as a view into `host` (or into `scratch` when
// a trailing dot had to go). Parsed hosts are lower case and never IP addresses.
std::optional<std::string_view> site_of(const std::string& host, std::string& scratch) {
    const psl_ctx_t* list = suffix_list();
    const char* name = host.c_str();
    if (host.ends_with('.')) {
        scratch.assign(host, 0, host.size() - 1);
        name = scratch.c_str();
    }
    if (list == nullptr || *name == '\0') {
        return std::nullopt;
    }
    const char* found = psl_registrable_domain(list, name);
    return found == nullptr ? std::nullopt : std::optional<std::string_view>(found);
}

// The page's registrable domain, remembered per thread for the last page host: callers match one
// page against every saved site of a vault.
const std::optional<std::string>& page_site_of(const std::string& host) {
    thread_local std::string last_host;
    thread_local std::optional<std::string> last_site;
    thread_local bool known = false;
    if (!known || host != last_host) {
        std::string scratch;
        const auto site = site_of(host, scratch);
        last_site = site ? std::optional<std::string>(*site) : std::nullopt;
        last_host = host;
        known = true;
    }
    return last_site;
}

// The last two labels of a host, one trailing dot ignored ("example.com" for "a.example.com.").
std::string_view last_two_labels(std::string_view host) noexcept {
    if (host.ends_with('.')) {
        host.remove_suffix(1);
    }
    const std::size_t last = host.rfind('.');
    if (last == std::string_view::npos || last == 0) {
        return host;
    }
    const std::size_t before = host.rfind('.', last - 1);
    return before == std::string_view::npos ? host : host.substr(before + 1);
}

SiteMatch match_domains(const Url& saved, const Url& page) {
    const std::string& a = saved.host->name;
    const std::string& b = page.host->name;
    const bool same_port = effective_port(saved) == effective_port(page);
    if (a == b && same_port) {
        return SiteMatch::Exact;  // whether or not the host has a registrable domain
    }
    // Hosts of one registrable domain end in it, and it has at least two labels: hosts whose last
    // two labels differ cannot share one, so the list is not asked for them.
    if (a != b && last_two_labels(a) != last_two_labels(b)) {
        return SiteMatch::NoMatch;
    }
    std::string saved_scratch;
    const auto saved_site = site_of(a, saved_scratch);
    if (!saved_site) {
        // A suffix or a single label is its own site only on the same host and port.
        return SiteMatch::NoMatch;
    }
    if (a == b) {
        return SiteMatch::Exact;  // ports do not count for a registrable domain
    }
    // Only a page under the saved site can share it; the list is asked only then.
    std::string_view page_host = b;
    if (page_host.ends_with('.')) {
        page_host.remove_suffix(1);
    }
    if (page_host != *saved_site && !ends_with_label(page_host, *saved_site)) {
        return SiteMatch::NoMatch;
    }
    const auto& page_site = page_site_of(b);
    return page_site && *page_site == *saved_site ? SiteMatch::SameSite : SiteMatch::NoMatch;
}

}  // namespace

SiteMatch site_match(std::string_view saved_text, const Url& page) {
    if (!is_web_scheme(page.scheme) || !page.host) {
        return SiteMatch::NoMatch;
    }
    std::optional<Url> saved;
    return parse_saved_site(saved_text, saved) ? site_match(*saved, page) : SiteMatch::NoMatch;
}

std::optional<Url> read_saved_site(std::string_view saved) {
    std::optional<Url> url;
    parse_saved_site(saved, url);
    return url;
}

bool read_saved_site(std::string_view saved, std::optional<Url>& out) {
    return parse_saved_site(saved, out);
}

SiteMatch site_match(const Url& saved_url, const Url& page) {
    const Url* saved = &saved_url;
    if (!is_web_scheme(page.scheme) || !page.host || !saved->host ||
        !is_web_scheme(saved->scheme)) {
        return SiteMatch::NoMatch;
    }
    // A login saved for https is never offered to a page that is not.
    if (saved->scheme == "https" && page.scheme != "https") {
        return SiteMatch::NoMatch;
    }
    const Host& a = *saved->host;
    const Host& b = *page.host;
    if (a.kind != b.kind) {
        return SiteMatch::NoMatch;
    }
    switch (a.kind) {
        case HostKind::Domain:
            return match_domains(*saved, page);
        case HostKind::Ipv4:
        case HostKind::Ipv6:
            return a == b && effective_port(*saved) == effective_port(page) ? SiteMatch::Exact
                                                                            : SiteMatch::NoMatch;
        case HostKind::Opaque:
        case HostKind::Empty:
            break;
    }
    return SiteMatch::NoMatch;
}

std::optional<std::string> site_match_key(const Url& url) {
    if (!is_web_scheme(url.scheme) || !url.host) {
        return std::nullopt;
    }
    const Host& host = *url.host;
    switch (host.kind) {
        case HostKind::Domain: {
            // Hosts that match share a registrable domain, or are the same host.
            std::string scratch;
            const auto site = site_of(host.name, scratch);
            return site ? std::string(*site) : host.name;
        }
        case HostKind::Ipv4:
        case HostKind::Ipv6:
            return serialize_host(host);
        case HostKind::Opaque:
        case HostKind::Empty:
            break;
    }
    return std::nullopt;
}

SiteMatch site_match(std::string_view saved, std::string_view page) {
    const auto url = parse_url(page);
    return url ? site_match(saved, *url) : SiteMatch::NoMatch;
}

bool is_secure_page(const Url& page) noexcept {
    if (page.scheme == "https") {
        return true;
    }
    if (page.scheme != "http" || !page.host) {
        return false;
    }
    const Host& host = *page.host;
    switch (host.kind) {
        case HostKind::Domain:
            return host.name == "localhost" || host.name.ends_with(".localhost");
        case HostKind::Ipv4:
            return (host.ipv4 >> 24) == 127;
        case HostKind::Ipv6:
            return host.ipv6 == std::array<std::uint16_t, 8>{0, 0, 0, 0, 0, 0, 0, 1};
        case HostKind::Opaque:
        case HostKind::Empty:
            break;
    }
    return false;
}

bool is_secure_page(std::string_view page) {
    const auto url = parse_url(page);
    return url && is_secure_page(*url);
}

std::optional<std::string> registrable_domain(std::string_view domain) {
    const auto name = lookup_name(domain);
    const psl_ctx_t* list = suffix_list();
    if (!name || list == nullptr) {
        return std::nullopt;
    }
    const char* found = psl_registrable_domain(list, name->c_str());
    if (found == nullptr) {
        return std::nullopt;
    }
    return std::string(found);
}

std::optional<std::string> public_suffix(std::string_view domain) {
    const auto name = lookup_name(domain);
    const psl_ctx_t* list = suffix_list();
    if (!name || list == nullptr) {
        return std::nullopt;
    }
    // The first suffix from the left that the list calls public is the longest one.
    for (std::size_t start = 0; start < name->size();) {
        const char* suffix = name->c_str() + start;
        if (psl_is_public_suffix2(list, suffix, PSL_TYPE_ANY) != 0) {
            return std::string(suffix);
        }
        const std::size_t dot = name->find('.', start);
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    return std::nullopt;
}

}  // namespace vorlamen::vault
