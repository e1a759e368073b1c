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

bool any_site_matches(std::span<const std::string_view> sites, const vault::Url& page) {
    for (const std::string_view site : sites) {
        if (!vault::is_blank(site) && vault::site_match(site, page) != vault::SiteMatch::NoMatch) {
            return true;
        }
    }
    return false;
}

bool any_site(std::span<const std::string_view> sites) noexcept {
    for (const std::string_view site : sites) {
        if (!vault::is_blank(site)) {
            return true;
        }
    }
    return false;
}

std::optional<vault::Url> first_site(std::span<const std::string_view> sites) {
    for (const std::string_view site : sites) {
        if (vault::is_blank(site)) {
            continue;
        }
        if (auto url = parse_site_url(site)) {
            return url;
        }
    }
    return std::nullopt;
}

FillAction copy_main_field() {
    return FillAction{};
}

// The offer of a login without a page to fill: its own first site, opened in a new tab when an
// extension takes it, else in the browser.
FillAction login_without_page(const FillEntry& entry, bool extension_ready) {
    std::optional<vault::Url> site = first_site(entry.sites);
    if (!site) {
        return copy_main_field();
    }
    FillAction action;
    if (!extension_ready) {
        action.kind = FillKind::VisitSite;
    } else {
        action.kind =
            entry.sign_in_provider ? FillKind::ProviderSignInInNewTab : FillKind::SignInInNewTab;
    }
    action.url = std::move(site);
    return action;
}

FillAction with_page(const FillEntry& entry, const vault::Url& page, bool extension_ready) {
    if (entry.kind == kind_card || entry.kind == kind_identity) {
        if (!vault::is_secure_page(page)) {
            return copy_main_field();
        }
        return FillAction{FillKind::FillOnPage, page, std::nullopt, PageRequestKind::Fill};
    }
    if (entry.kind != kind_login || !any_site(entry.sites)) {
        return copy_main_field();
    }
    if (any_site_matches(entry.sites, page)) {
        return FillAction{
            entry.sign_in_provider ? FillKind::ProviderSignInOnPage : FillKind::SignInOnPage, page,
            std::nullopt, PageRequestKind::Fill};
    }
    if (entry.sign_in_provider) {
        return login_without_page(entry, extension_ready);
    }
    std::optional<vault::Url> site = first_site(entry.sites);
    if (!site) {
        return copy_main_field();
    }
    // The page in front is unrelated to the item: the credentials go to the item's own site.
    FillAction action{FillKind::OpenAndFill, std::nullopt, site, PageRequestKind::Fill};
    action.url = std::move(site);
    return action;
}

}  // namespace

std::optional<vault::Url> parse_site_url(std::string_view text) {
    const std::string_view trimmed = vault::trim(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    auto url = vault::parse_url(trimmed);
    if (url && has_host(*url)) {
        return is_web_page(*url) ? std::optional<vault::Url>(std::move(*url)) : std::nullopt;
    }
    // Only a text without a scheme of its own gets one: "ftp://x" stays an ftp address.
    if (trimmed.find("://") != std::string_view::npos) {
        return std::nullopt;
    }
    std::string prefixed;
    prefixed.reserve(trimmed.size() + 8);
    prefixed.append("https://").append(trimmed);
    url = vault::parse_url(prefixed);
    if (url && is_web_page(*url) && has_host(*url)) {
        return std::move(*url);
    }
    return std::nullopt;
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
            any_site_matches(entry.sites, *request.page)) {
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
