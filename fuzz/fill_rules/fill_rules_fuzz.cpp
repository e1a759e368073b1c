// The fill decision on arbitrary bytes: two bytes of kind and flags, then lines of the page in
// front, the request's page and the site texts. Property: a decision, never a crash; a login's
// fill names a page one of its sites matches or one of its own sites; cards and identities fill
// only secure pages; copies and codes name no address. The cases that come first are checked
// whole against the rules: a waiting code link gives a login its code (replaced when it has a
// time-based one) and anything else the copy; else a waiting request is answered, at its page and
// of its kind (code, else sign-in for a relying party, else fill), by a login one of whose sites
// matches that web page, and anything else copies; with neither, and no web page in front, only
// a login is offered more than the copy.

#include <cstdint>
#include <string_view>
#include <vector>

#include "command/list_math/fill_rules.h"
#include "fuzz_check.h"
#include "vault/web/site_match.h"

namespace {

using vorlamen::command::FillKind;

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (true) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            return lines;
        }
        text.remove_prefix(end + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::uint8_t kind = data[0] % 8;
    const std::uint8_t flags = data[1];
    const std::vector<std::string_view> lines =
        split_lines({reinterpret_cast<const char*>(data) + 2, size - 2});
    const std::string_view page_text = lines[0];
    const std::string_view request_text = lines.size() > 1 ? lines[1] : std::string_view();
    const std::span<const std::string_view> sites =
        lines.size() > 2 ? std::span<const std::string_view>(lines).subspan(2)
                         : std::span<const std::string_view>();

    auto page = vorlamen::vault::parse_url(page_text);
    vorlamen::command::FillRequest request;
    if (auto parsed = vorlamen::vault::parse_url(request_text)) {
        request.page = std::move(*parsed);
    }
    request.relying_party = (flags & 4) != 0;
    request.code = (flags & 8) != 0;

    const vorlamen::command::FillEntry entry{kind, sites, (flags & 32) != 0, (flags & 64) != 0};
    const vorlamen::command::FillSituation situation{(flags & 1) != 0,
                                                     (flags & 2) != 0 ? &request : nullptr,
                                                     page ? &*page : nullptr, (flags & 16) != 0};
    const vorlamen::command::FillAction action = vorlamen::command::decide_fill(entry, situation);

    const auto matched = [&](const vorlamen::vault::Url& url) {
        for (const std::string_view site : sites) {
            if (vorlamen::vault::site_match(site, url) != vorlamen::vault::SiteMatch::NoMatch) {
                return true;
            }
        }
        return false;
    };
    const auto own_site = [&](const vorlamen::vault::Url& url) {
        for (const std::string_view site : sites) {
            if (const auto parsed = vorlamen::command::parse_site_url(site);
                parsed && *parsed == url) {
                return true;
            }
        }
        return false;
    };
    const bool login = kind == 0;
    const bool is_web = page && (page->scheme == "http" || page->scheme == "https");
    if (situation.code_link_waiting) {
        const FillKind code = entry.time_based_code ? FillKind::ReplaceCode : FillKind::AddCode;
        vorlamen::fuzz::require(action.kind == (login ? code : FillKind::CopyMainField));
    } else if (situation.request != nullptr) {
        const auto& asked = request.page;
        const bool answers = login && asked &&
                             (asked->scheme == "http" || asked->scheme == "https") &&
                             matched(*asked);
        vorlamen::fuzz::require(action.kind ==
                                (answers ? FillKind::AnswerPageRequest : FillKind::CopyMainField));
        if (answers) {
            const auto wanted = request.code ? vorlamen::command::PageRequestKind::FillCode
                                : request.relying_party ? vorlamen::command::PageRequestKind::SignIn
                                                        : vorlamen::command::PageRequestKind::Fill;
            vorlamen::fuzz::require(action.url == asked && action.request == wanted);
        }
    } else if (!is_web && !login) {
        vorlamen::fuzz::require(action.kind == FillKind::CopyMainField);
    }
    switch (action.kind) {
        case FillKind::SignInOnPage:
        case FillKind::ProviderSignInOnPage:
        case FillKind::AnswerPageRequest:
            vorlamen::fuzz::require(kind == 0 && action.url && matched(*action.url) &&
                                    !action.open);
            break;
        case FillKind::OpenAndFill:
            vorlamen::fuzz::require(kind == 0 && action.url && own_site(*action.url) &&
                                    action.open == action.url);
            break;
        case FillKind::SignInInNewTab:
        case FillKind::ProviderSignInInNewTab:
        case FillKind::VisitSite:
            vorlamen::fuzz::require(kind == 0 && action.url && own_site(*action.url) &&
                                    !action.open);
            break;
        case FillKind::FillOnPage:
            vorlamen::fuzz::require((kind == 2 || kind == 3) && action.url &&
                                    vorlamen::vault::is_secure_page(*action.url) && !action.open);
            break;
        case FillKind::AddCode:
        case FillKind::ReplaceCode:
        case FillKind::CopyMainField:
            vorlamen::fuzz::require(!action.url && !action.open);
            break;
    }
    return 0;
}
