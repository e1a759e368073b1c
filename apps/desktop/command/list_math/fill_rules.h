#pragma once

// What Enter offers for one list entry: fill or sign in through the browser extension, open the
// site, attach a waiting verification code, or copy the main field. Qt-free, so the decision is
// fuzzed as it is built; pages and site texts from outside are only parsed and compared.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "vault/web/url.h"

namespace vorlamen::command {

// The entry's offer. Menus and labels pass these values; never renumber.
enum class FillKind : std::uint8_t {
    SignInOnPage = 0,
    OpenAndFill = 1,
    SignInInNewTab = 2,
    ProviderSignInOnPage = 3,
    ProviderSignInInNewTab = 4,
    VisitSite = 5,
    FillOnPage = 6,
    AnswerPageRequest = 7,
    AddCode = 8,
    ReplaceCode = 9,
    CopyMainField = 10,
};

// What the extension's waiting request asks for. Never renumber.
enum class PageRequestKind : std::uint8_t { Fill = 0, SignIn = 1, FillCode = 2 };

// One offer and the addresses it acts on. `url` is the page to fill: a page that matched one of
// the item's sites, a secure page for a card or an identity, or one of the item's own sites.
// `open` is what the extension opens first. Both are empty for the codes and the copy.
struct FillAction {
    // Constructors of its own: GCC clears the whole of an aggregate holding an optional address
    // before it sets a member, two addresses' worth on every decision.
    FillAction() noexcept {}
    FillAction(FillKind kind_of, std::optional<vault::Url> url_of,
               std::optional<vault::Url> open_of, PageRequestKind request_of)
        : kind(kind_of), url(std::move(url_of)), open(std::move(open_of)), request(request_of) {}

    FillKind kind = FillKind::CopyMainField;
    std::optional<vault::Url> url;
    std::optional<vault::Url> open;
    PageRequestKind request = PageRequestKind::Fill;
};

// The entry's facts the decision reads.
struct FillEntry {
    // The item kind byte: 0 login, 2 card, 3 identity.
    std::uint8_t kind = 0;
    std::span<const std::string_view> sites;
    bool time_based_code = false;
    bool sign_in_provider = false;
};

// What the extension's waiting request names.
struct FillRequest {
    std::optional<vault::Url> page;
    bool relying_party = false;
    bool code = false;
};

// Everything besides the entry, each case in the order it is looked at.
struct FillSituation {
    bool code_link_waiting = false;
    const FillRequest* request = nullptr;
    // The page in front, any scheme (a page that is not http or https counts as none).
    const vault::Url* page = nullptr;
    // A connected extension can take a fill.
    bool extension_ready = false;
};

// A site text's address: the saved site as `vault::site_match` reads it (`read_saved_site`:
// trimmed, parsed, retried with "https://" in front when that gives no host), which must be http
// or https. None otherwise. Linear in the text.
[[nodiscard]] std::optional<vault::Url> parse_site_url(std::string_view text);

// The request's kind: the code flag gives FillCode, a relying party SignIn, anything else Fill.
[[nodiscard]] PageRequestKind page_request_kind(const FillRequest& request) noexcept;

// Whether a page counts as one: its scheme is http or https.
[[nodiscard]] bool is_web_page(const vault::Url& page) noexcept;

// The offer of `entry`: a waiting code link first (a login adds or replaces its code), then the
// extension's request (a login whose site matches its page answers it), then the page in front,
// then no page. Every case not named gives CopyMainField.
[[nodiscard]] FillAction decide_fill(const FillEntry& entry, const FillSituation& situation);

// The label key of an offer; "command.fill" for none. The copy's label is built by the caller
// from the main field ("details.copy").
[[nodiscard]] std::string_view fill_label_key(const std::optional<FillAction>& action) noexcept;

}  // namespace vorlamen::command
