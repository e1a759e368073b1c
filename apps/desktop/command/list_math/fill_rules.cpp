#include "command/list_math/fill_rules.h"

#include <string>

#include "vault/base/unicode.h"
#include "vault/web/site_match.h"

namespace vorlamen::command {

namespace {

constexpr std::uint8_t kind_login = 0;
constexpr std::uint8_t kind_card = 2;
constexpr std::uint8_t kind_identity = 3;

bool has_host(const vault::Url& url) noexcept {
    return url.host && url.host->kind != vault::HostKind::Empty;
}

// `parse_site_url` into `out`, which keeps the address: true with it there, else false with
// `out` empty. Parsed in place: a parsed address is several strings to move.
bool read_site_url(std::string_view text, std::optional<vault::Url>& out) {
    if (!vault::read_saved_site(text, out)) {
        return false;
    }
    if (!is_web_page(*out) || !has_host(*out)) {
        out.reset();
        return false;
    }
    return true;
}

bool matches_page(std::span<const std::string_view> sites, const vault::Url& page) {
    std::optional<vault::Url> url;
    for (const std::string_view site : sites) {
        if (vault::is_blank(site)) {
            continue;
        }
        if (read_site_url(site, url) &&
            vault::site_match(*url, page) != vault::SiteMatch::NoMatch) {
            return true;
        }
    }
    return false;
}

FillAction copy_main_field() {
    return FillAction{};
}

// The offer of a login without a page to fill: its own first site, opened in a new tab when an
// extension takes it, else in the browser.
FillAction login_without_page(const FillEntry& entry, bool extension_ready) {
    FillAction action;
    for (const std::string_view site : entry.sites) {
        if (!vault::is_blank(site) && read_site_url(site, action.url)) {
            break;
        }
    }
    if (!action.url) {
        return action;
    }
    if (!extension_ready) {
        action.kind = FillKind::VisitSite;
    } else {
        action.kind =
            entry.sign_in_provider ? FillKind::ProviderSignInInNewTab : FillKind::SignInInNewTab;
    }
    return action;
}

// A login's offer with a page in front. Each way out returns `action`, so the offer is built in
// the caller's storage instead of moved there.
FillAction login_with_page(const FillEntry& entry, const vault::Url& page, bool extension_ready) {
    // One parse per site serves both the match and the first site, which is read straight into
    // the offer; later sites are read into `open`, so the copy of the first site there at the
    // end can reuse the strings the last one left.
    FillAction action;
    for (const std::string_view site : entry.sites) {
        if (vault::is_blank(site)) {
            continue;
        }
        std::optional<vault::Url>& url = action.url ? action.open : action.url;
        if (!read_site_url(site, url)) {
            continue;
        }
        if (vault::site_match(*url, page) != vault::SiteMatch::NoMatch) {
            action.kind =
                entry.sign_in_provider ? FillKind::ProviderSignInOnPage : FillKind::SignInOnPage;
            action.url = page;
            action.open.reset();
            return action;
        }
    }
    if (!action.url) {
        return action;  // no site to go to: the copy, with nothing read into `open`
    }
    if (entry.sign_in_provider) {
        action.kind = extension_ready ? FillKind::ProviderSignInInNewTab : FillKind::VisitSite;
        action.open.reset();
        return action;
    }
    // The page in front is unrelated to the item: the credentials go to the item's own site.
    action.kind = FillKind::OpenAndFill;
    action.open = action.url;
    return action;
}

FillAction with_page(const FillEntry& entry, const vault::Url& page, bool extension_ready) {
    if (entry.kind == kind_card || entry.kind == kind_identity) {
        if (!vault::is_secure_page(page)) {
            return copy_main_field();
        }
        return FillAction{FillKind::FillOnPage, page, std::nullopt, PageRequestKind::Fill};
    }
    if (entry.kind != kind_login) {
        return copy_main_field();
    }
    return login_with_page(entry, page, extension_ready);
}

}  // namespace

std::optional<vault::Url> parse_site_url(std::string_view text) {
    std::optional<vault::Url> url;
    read_site_url(text, url);
    return url;
}

PageRequestKind page_request_kind(const FillRequest& request) noexcept {
    if (request.code) {
        return PageRequestKind::FillCode;
    }
    return request.relying_party ? PageRequestKind::SignIn : PageRequestKind::Fill;
}

bool is_web_page(const vault::Url& page) noexcept {
    return page.scheme == "http" || page.scheme == "https";
}

FillAction decide_fill(const FillEntry& entry, const FillSituation& situation) {
    const bool login = entry.kind == kind_login;
    if (situation.code_link_waiting) {
        if (!login) {
            return copy_main_field();
        }
        FillAction action;
        action.kind = entry.time_based_code ? FillKind::ReplaceCode : FillKind::AddCode;
        return action;
    }
    if (situation.request != nullptr) {
        const FillRequest& request = *situation.request;
        if (login && request.page && is_web_page(*request.page) &&
            matches_page(entry.sites, *request.page)) {
            return FillAction{FillKind::AnswerPageRequest, request.page, std::nullopt,
                              page_request_kind(request)};
        }
        return copy_main_field();
    }
    if (situation.page != nullptr && is_web_page(*situation.page)) {
        return with_page(entry, *situation.page, situation.extension_ready);
    }
    if (login) {
        return login_without_page(entry, situation.extension_ready);
    }
    return copy_main_field();
}

std::string_view fill_label_key(const std::optional<FillAction>& action) noexcept {
    if (!action) {
        return "command.fill";
    }
    switch (action->kind) {
        case FillKind::SignInOnPage:
        case FillKind::SignInInNewTab:
        case FillKind::ProviderSignInOnPage:
        case FillKind::ProviderSignInInNewTab:
            return "command.signIn";
        case FillKind::OpenAndFill:
            return "command.openAndFill";
        case FillKind::VisitSite:
            return "command.openSite";
        case FillKind::FillOnPage:
            return "command.fill";
        case FillKind::AnswerPageRequest:
            switch (action->request) {
                case PageRequestKind::SignIn:
                    return "command.signIn";
                case PageRequestKind::FillCode:
                    return "command.fillCode";
                case PageRequestKind::Fill:
                    break;
            }
            return "command.fill";
        case FillKind::AddCode:
            return "codeLink.add";
        case FillKind::ReplaceCode:
            return "codeLink.replace";
        case FillKind::CopyMainField:
            return "details.copy";
    }
    return "command.fill";
}

}  // namespace vorlamen::command
