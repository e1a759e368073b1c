#include "icons/site_name.h"

#include "vault/base/ascii.h"
#include "vault/web/site_match.h"

namespace vorlamen::command {

std::optional<std::string> site_name(const vault::Url& address) {
    if (address.scheme != "http" && address.scheme != "https") {
        return std::nullopt;
    }
    if (!address.host || address.host->kind != vault::HostKind::Domain) {
        return std::nullopt;
    }
    std::string_view host = address.host->name;
    if (!host.empty() && host.back() == '.') {
        host.remove_suffix(1);
    }
    // The registrable domain is the suffix with one label in front, so that label is all before
    // its first dot: one lookup in the list instead of two.
    const std::optional<std::string> domain = vault::registrable_domain(host);
    const std::size_t dot = domain ? domain->find('.') : std::string::npos;
    if (dot == std::string::npos || dot == 0) {
        return std::nullopt;
    }
    std::string name = domain->substr(0, dot);
    for (char& c : name) {
        c = vault::ascii_lower(c);
    }
    if (name.empty()) {
        return std::nullopt;
    }
    return name;
}

}  // namespace vorlamen::command
