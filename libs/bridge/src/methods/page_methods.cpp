// suggest, fill and fill_code: the page in front.

#include <algorithm>

#include "method_table.h"
#include "vault/base/ascii.h"
#include "vault/base/unicode.h"
#include "vault/draft/sign_ins.h"
#include "vault/store/item_rows.h"
#include "vault/totp/totp.h"
#include "vault/web/site_match.h"

namespace vorlamen::bridge::methods {

namespace {

using vault::SecretString;

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](char x, char y) { return vault::ascii_lower(x) == vault::ascii_lower(y); });
}

std::vector<ItemSummary> summaries_of(const std::vector<const vault::Item*>& items,
                                      SummaryContext& context) {
    return summarize_first(items, max_suggestions, context);
}

std::vector<SignInWith> sign_in_with(const std::vector<const vault::Item*>& logins) {
    std::vector<SignInWith> found;
    for (const vault::Item* item : logins) {
        for (const vault::SignIn& entry : item->content.login()->sign_ins) {
            // Tested before each entry, so a full list ends both loops at once.
            if (found.size() == max_suggestions) {
                return found;
            }
            if (!vault::is_known_provider(entry.provider.view())) {
                continue;
            }
            // Kept in a local because the comparisons below use views of it. Duplicates are judged
            // by display name, so two stored spellings with one display name count as the same
            // provider.
            const SecretString provider = vault::provider_display_name(entry.provider.view());
            const std::string_view account = vault::trim(entry.account.view());
            const bool seen = std::ranges::any_of(found, [&](const SignInWith& other) {
                return other.provider == provider.view() &&
                       ascii_equal_ignoring_case(other.account, account);
            });
            if (!seen) {
                found.push_back(
                    {item->id.to_string(), std::string(provider.view()), std::string(account)});
            }
        }
    }
    return found;
}

LoginFill login_fill(const vault::Login& login) {
    LoginFill fill{login.username, login.password, std::nullopt};
    if (const vault::SignIn* primary = vault::primary_sign_in(login)) {
        // Both names are copied into strings within this expression; the display name is a
        // temporary, and a view of it would dangle afterwards.
        fill.sign_in =
            FillSignIn{std::string(vault::provider_display_name(primary->provider.view()).view()),
                       std::string(vault::trim(primary->account.view()))};
    }
    return fill;
}

// The name is trimmed and put in upper case, while the number and security code go out as stored.
// A card without an expiry leaves both expiry fields at their defaults.
CardFill card_fill(const vault::CreditCard& card) {
    CardFill fill;
    fill.cardholder_name = vault::to_upper_case(vault::trim(card.cardholder_name.view()));
    fill.number = card.number;
    fill.security_code = card.security_code;
    if (card.expiry) {
        fill.expiry_month = card.expiry->month;
        fill.expiry_year = card.expiry->year;
    }
    return fill;
}

IdentityFill identity_fill(const vault::Identity& identity) {
    IdentityFill fill;
    // A company identity uses its legal name, or its trade name when the legal one is empty;
    // others use the `company` field. With no legal name and the trade name "Acme", both the sixth
    // and the seventh value below are "Acme". The branches are all members of `identity`, so the
    // reference copies nothing.
    const SecretString& company =
        identity.entity == vault::IdentityEntity::Company
            ? (identity.legal_name.empty() ? identity.trade_name : identity.legal_name)
            : identity.company;
    const vault::Address& address = identity.address;
    // The position is the only label a value has: entry `i` lands in `fill.values[i]`. Reordering
    // this list, or inserting in its middle, would put values into the wrong fields.
    const std::array<const SecretString*, 15> values{
        &identity.first_name, &identity.middle_name, &identity.last_name,
        &identity.email,      &identity.phone,       &company,
        &identity.trade_name, &identity.tax_id,      &identity.state_registration,
        &address.line1,       &address.line2,        &address.city,
        &address.region,      &address.postal_code,  &address.country};
    for (std::size_t i = 0; i < values.size(); ++i) {
        fill.values[i] = *values[i];
    }
    return fill;
}

}  // namespace

// Sorts the site's logins into overlapping groups in one pass and summarizes each group. The items
// are listed before the address is parsed, so an unreadable address gives an empty result only if
// the vault could be listed.
Done suggest(const MethodDeps& deps, RequestContext& context, const SuggestRequest& request) {
    const VaultView view = view_of(context);
    auto items = list_bridge_items(view);
    if (!items) {
        return fail(items.error());
    }
    const auto page = vault::parse_url(request.url);
    if (!page) {
        return ok(SuggestionsResult{});
    }
    auto icons = vault::list_site_icons(*view.vault);
    if (!icons) {
        return fail(bridge_error_from_vault(icons.error()));
    }
    NoThumbnailer none;
    AvatarThumbnailer& thumbnailer = deps.thumbnailer != nullptr ? *deps.thumbnailer : none;
    // Declared outside the block because `summaries` below keeps only the pointer from
    // `held->get()`. It stays empty when there is no cache, and the pointer is then null.
    std::optional<SummaryCache::Held> held;
    if (deps.summaries != nullptr) {
        auto fresh = deps.summaries->fresh(view, thumbnailer);
        if (!fresh) {
            return fail(fresh.error());
        }
        held.emplace(std::move(*fresh));
    }
    SummaryContext summaries{view, &*icons, &thumbnailer, {}, held ? held->get() : nullptr};

    const std::vector<SiteLogin> matches = logins_for_site(*items, *page);
    std::vector<const vault::Item*> logins;
    std::vector<const vault::Item*> with_code;
    std::vector<const vault::Item*> with_sign_ins;
    for (const SiteLogin& match : matches) {
        // Relies on `logins_for_site` returning logins only. One item can enter all three lists.
        const vault::Login& login = *match.item->content.login();
        logins.push_back(match.item);
        if (login.totp) {
            with_code.push_back(match.item);
        }
        if (!login.sign_ins.empty()) {
            with_sign_ins.push_back(match.item);
        }
    }
    SuggestionsResult result;
    result.codes = summaries_of(with_code, summaries);
    result.logins = summaries_of(logins, summaries);
    // Cards and identities are drawn from all the items, not from the site's matches; the page
    // affects them only through this flag.
    const bool secure = vault::is_secure_page(*page);
    result.cards = items_of_kind(*items, vault::ContentKind::CreditCard, secure, summaries);
    result.identities = items_of_kind(*items, vault::ContentKind::Identity, secure, summaries);
    result.sign_ins = summaries_of(with_sign_ins, summaries);
    result.sign_in_with = sign_in_with(with_sign_ins);
    return ok(std::move(result));
}

// The item is looked up by id and page address together, so an id from an earlier suggestion does
// not suffice by itself. Kinds without a fill form are answered `NotFound`.
Done fill(const MethodDeps&, RequestContext& context, const FillRequest& request) {
    auto item = find_item_for_page(view_of(context), request.item, request.url);
    if (!item) {
        return fail(item.error());
    }
    const vault::ItemContent& content = item->content;
    switch (content.kind()) {
        case vault::ContentKind::Login:
            return ok(FillResult{login_fill(*content.login())});
        case vault::ContentKind::CreditCard:
            return ok(FillResult{card_fill(*content.credit_card())});
        case vault::ContentKind::Identity:
            return ok(FillResult{identity_fill(*content.identity())});
        default:
            return fail(BridgeError::of(BridgeErrorCode::NotFound));
    }
}

// Unlike `copy_totp`, which hands the code to a `CopyAction`, this puts it in the reply.
Done fill_code(const MethodDeps& deps, RequestContext& context, const FillCodeRequest& request) {
    auto item = find_item_for_page(view_of(context), request.item, request.url);
    if (!item) {
        return fail(item.error());
    }
    const vault::Login* login = item->content.login();
    if (login == nullptr || !login->totp) {
        return fail(BridgeError::of(BridgeErrorCode::NotFound));
    }
    return ok(CodeResult{vault::current_code(*login->totp, clock_of(deps)).code});
}

}  // namespace vorlamen::bridge::methods
