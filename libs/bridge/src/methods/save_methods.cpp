// check_login, save_login, update_login, check_sign_in, check_code, save_code, save_sign_in: the
// checks only read; each save writes one item and asks for a sync.

#include <algorithm>
#include <map>

#include "bridge/default_space.h"
#include "bridge/request_checks.h"
#include "method_table.h"
#include "platform/log.h"
#include "vault/base/unicode.h"
#include "vault/draft/item_helpers.h"
#include "vault/draft/login_history.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"

namespace vorlamen::bridge::methods {

namespace {

using vault::SecretString;

// The summaries' inputs for one answer: the icons read once, no cached summaries.
struct Summaries {
    // `context` points at this map, so the two have to stay together and the struct must not be
    // moved once filled.
    std::map<std::string, vault::SiteIcon> icons;
    SummaryContext context;
};

// Dereferences the view's vault untested. The callers list items through the same view first and
// return if that fails.
std::expected<std::unique_ptr<Summaries>, BridgeError> read_summaries(const MethodDeps& deps,
                                                                      const VaultView& view) {
    auto icons = vault::list_site_icons(*view.vault);
    if (!icons) {
        return std::unexpected(bridge_error_from_vault(icons.error()));
    }
    // Held on the heap so that returning it moves only the pointer; the address of `icons` stored
    // in the context stays valid.
    auto summaries = std::make_unique<Summaries>();
    summaries->icons = std::move(*icons);
    summaries->context = SummaryContext{view, &summaries->icons, &thumbnailer_of(deps), {}};
    return summaries;
}

// Keeps the order and copies no item: the pointers last only as long as the item list the logins
// were matched from.
std::vector<const vault::Item*> items_of(const std::vector<SiteLogin>& logins) {
    std::vector<const vault::Item*> items;
    items.reserve(logins.size());
    for (const SiteLogin& login : logins) {
        items.push_back(login.item);
    }
    return items;
}

std::optional<std::string> id_of(const vault::Item* item) {
    return item != nullptr ? std::optional(item->id.to_string()) : std::nullopt;
}

// Places a saved item in the default space, all or nothing: a failure rolls its writes back.
std::expected<void, BridgeError> place_saved_item(const VaultView& view, const vault::Item& item) {
    // Opened inside the transaction of `save_new`, which goes on to commit after a failed
    // placement. An early return leaves `placing` uncommitted, so the placement is undone and the
    // item's save is kept.
    auto placing = view.vault->transaction();
    if (!placing) {
        return std::unexpected(bridge_error_from_vault(placing.error()));
    }
    if (auto placed = place_item_in_default_space(*view.vault, item); !placed) {
        return placed;
    }
    if (auto committed = placing->commit(); !committed) {
        return std::unexpected(bridge_error_from_vault(committed.error()));
    }
    return {};
}

// Saves a new item and sends it where the spaces' rules ask. The item is saved once `save_item`
// succeeds, so a placement failure is logged and the answer is still "saved": the extension
// would otherwise offer a second save of a login that exists. The save, the placement and the
// reply's reads share one transaction, which takes the file's locks once instead of for each.
Done save_new(const MethodDeps& deps, const VaultView& view, const vault::Item& item) {
    auto transaction = view.vault->transaction();
    if (!transaction) {
        return fail(bridge_error_from_vault(transaction.error()));
    }
    if (auto written = vault::save_item(*view.vault, item, random_of(deps)); !written) {
        return fail(bridge_error_from_vault(written.error()));
    }
    if (auto placed = place_saved_item(view, item); !placed) {
        platform::log_failure("a saved item stays in the personal vault",
                              bridge_error_names[static_cast<std::size_t>(placed.error().code)]);
    }
    // A reply that fails still leaves the item saved, as when the save committed on its own.
    Done reply = saved(deps, view, item);
    // The reply is built first but returned only once the commit has succeeded; a failed commit
    // replaces it with the error. Called from `save_login`, this transaction lies within that one,
    // which still has its own commit to do.
    if (auto committed = transaction->commit(); !committed) {
        return fail(bridge_error_from_vault(committed.error()));
    }
    return reply;
}

// Writes the item as it stands: callers make their edits and set its times beforehand.
Done save_changed(const MethodDeps& deps, const VaultView& view, const vault::Item& item) {
    if (auto written = vault::save_item(*view.vault, item, random_of(deps)); !written) {
        return fail(bridge_error_from_vault(written.error()));
    }
    return saved(deps, view, item);
}

// The named item, editable and usable on the page, as a login.
std::expected<vault::Item, BridgeError> editable_login(const VaultView& view,
                                                       std::string_view id_text,
                                                       std::string_view page_text) {
    if (auto editable = check_item_editable(view, id_text); !editable) {
        return std::unexpected(editable.error());
    }
    auto item = find_item_for_page(view, id_text, page_text);
    // A failed lookup keeps its own error, and an item of another kind becomes `NotFound`. Callers
    // can therefore dereference `login()` on success without a test.
    if (item && item->content.login() == nullptr) {
        return std::unexpected(BridgeError::of(BridgeErrorCode::NotFound));
    }
    return item;
}

vault::Item new_login(const MethodDeps& deps, const vault::Url& page, std::string_view title) {
    return new_login_item(title, page_origin(page), clock_of(deps), random_of(deps));
}

}  // namespace

Done check_login(const MethodDeps& deps, RequestContext& context,
                 const CheckLoginRequest& request) {
    const VaultView view = view_of(context);
    // Listed before the input is checked, so when both would fail the listing's error is the one
    // returned. `save_login` keeps the same order.
    auto items = list_site_candidates(view, request.url);
    if (!items) {
        return fail(items.error());
    }
    auto input = check_login_input(request.url, request.username, request.password);
    if (!input) {
        return fail(input.error());
    }
    auto summaries = read_summaries(deps, view);
    if (!summaries) {
        return fail(summaries.error());
    }
    const LoginCheckOutcome outcome = check_login_at_site(*items, *input);
    // Starts as new and is replaced for the other two outcomes. Only a changed login brings
    // summaries, cut to `max_listed_logins`.
    LoginCheck check = LoginNew{};
    if (std::holds_alternative<LoginCheckOutcome::Known>(outcome.value)) {
        check = LoginKnown{};
    } else if (const auto* changed = std::get_if<LoginCheckOutcome::Changed>(&outcome.value)) {
        check = LoginChanged{
            summarize_first(changed->logins, max_listed_logins, (*summaries)->context)};
    }
    return ok(LoginCheckResult{std::move(check)});
}

Done save_login(const MethodDeps& deps, RequestContext& context, const SaveLoginRequest& request) {
    const VaultView view = view_of(context);
    // Has to come first, since the next step opens a transaction on the vault without testing it.
    if (auto store = require_vault(view); !store) {
        return fail(store.error());
    }
    // The check and the save in one transaction: the file's locks are taken once, and the logins
    // checked are those the save goes beside.
    auto transaction = view.vault->transaction();
    if (!transaction) {
        return fail(bridge_error_from_vault(transaction.error()));
    }
    // The page is read once for both; a listing failure still comes before an input's.
    auto input = check_login_input(request.url, request.username, request.password);
    auto items =
        input ? list_site_candidates(view, input->page) : list_site_candidates(view, request.url);
    if (!items) {
        return fail(items.error());
    }
    if (!input) {
        return fail(input.error());
    }
    const LoginCheckOutcome outcome = check_login_at_site(*items, *input);
    // Only a known login stops the save, so repeating a request does not add a second copy. A
    // `Changed` outcome goes on and creates a new item; replacing a password in an existing one is
    // left to `update_login`.
    if (const auto* known = std::get_if<LoginCheckOutcome::Known>(&outcome.value)) {
        return saved(deps, view, *known->login);  // nothing written: the transaction just ends
    }
    vault::Item item = new_login(deps, input->page, host_title(input->page));
    vault::Login& login = *item.content.login();
    login.username = input->user_name;
    login.password = input->password;
    Done done = save_new(deps, view, item);
    // Runs whatever `done` holds. `save_new` can answer an error for the reply alone after the
    // item was written, and skipping this commit would then undo the save.
    if (auto committed = transaction->commit(); !committed) {
        return fail(bridge_error_from_vault(committed.error()));
    }
    return done;
}

Done update_login(const MethodDeps& deps, RequestContext& context,
                  const UpdateLoginRequest& request) {
    auto input = check_login_input(request.url, request.username, request.password);
    if (!input) {
        return fail(input.error());
    }
    const VaultView view = view_of(context);
    auto item = editable_login(view, request.item, request.url);
    if (!item) {
        return fail(item.error());
    }
    vault::Login& login = *item->content.login();
    vault::replace_password(login, input->password, platform::now_millis(clock_of(deps)));
    // The stored user name wins: a login of "ann" keeps it when the request says "bob", and only
    // an empty one is filled in.
    if (login.username.empty()) {
        login.username = input->user_name;
    }
    // Before the save, because `save_changed` writes the item without updating it.
    vault::touch_item(*item, clock_of(deps));
    return save_changed(deps, view, *item);
}

Done check_sign_in(const MethodDeps& deps, RequestContext& context,
                   const CheckSignInRequest& request) {
    auto input = check_sign_in_input(request.url, request.provider, request.account);
    if (!input) {
        return fail(input.error());
    }
    const VaultView view = view_of(context);
    auto items = list_bridge_items(view);
    if (!items) {
        return fail(items.error());
    }
    // A sign-in already recorded ends the check early, with no logins to choose from and no
    // suggestion.
    if (find_sign_in_login(*items, *input) != nullptr) {
        return ok(SignInCheckResult{true, {}, std::nullopt});
    }
    std::vector<const vault::Item*> matches = items_of(logins_for_site(*items, input->page));
    const vault::Item* suggested = nullptr;
    // Without an account there is nothing to compare, and a login with an empty user name should
    // not be taken for a match.
    if (!input->account.empty()) {
        const auto found = std::ranges::find_if(matches, [&](const vault::Item* item) {
            return same_user_name(item->content.login()->username.view(), input->account.view());
        });
        if (found != matches.end()) {
            suggested = *found;
            // Moves the suggested login to the front so that the limit on the list cannot cut it
            // off: A, B, C with C suggested becomes C, A, B. The erase goes by the copied pointer,
            // since `found` is no longer valid once elements shift.
            std::erase(matches, suggested);
            matches.insert(matches.begin(), suggested);
        }
    }
    auto summaries = read_summaries(deps, view);
    if (!summaries) {
        return fail(summaries.error());
    }
    return ok(SignInCheckResult{
        false, editable_summaries(matches, max_listed_logins, (*summaries)->context),
        id_of(suggested)});
}

Done check_code(const MethodDeps& deps, RequestContext& context, const CheckCodeRequest& request) {
    auto input = check_code_input(request.url, request.link);
    if (!input) {
        return fail(input.error());
    }
    const VaultView view = view_of(context);
    auto items = list_bridge_items(view);
    if (!items) {
        return fail(items.error());
    }
    const std::vector<const vault::Item*> matches = items_of(logins_for_site(*items, input->page));
    const vault::TotpRecord& code = input->entry.totp;
    // Asked of all the site's logins, before the list is narrowed to the editable ones, so a code
    // held by a login that cannot be edited still counts as known.
    const bool known = std::ranges::any_of(matches, [&](const vault::Item* item) {
        const auto& totp = item->content.login()->totp;
        return totp && *totp == code;
    });
    std::vector<const vault::Item*> kept;
    for (const vault::Item* item : matches) {
        // The limit counts editable logins only; ones that are skipped take no place. Once it is
        // reached, no further login is tested.
        if (kept.size() == max_listed_logins) {
            break;
        }
        if (check_item_editable(view, item->id.to_string())) {
            kept.push_back(item);
        }
    }
    const std::string_view account = vault::trim(input->entry.account.view());
    const vault::Item* suggested = nullptr;
    if (!account.empty()) {
        const auto found = std::ranges::find_if(kept, [&](const vault::Item* item) {
            return same_user_name(item->content.login()->username.view(), account);
        });
        suggested = found != kept.end() ? *found : nullptr;
    }
    // A single editable login is suggested even if its user name differs from the account. With
    // two or more and no match, none is.
    if (suggested == nullptr && kept.size() == 1) {
        suggested = kept.front();
    }
    auto summaries = read_summaries(deps, view);
    if (!summaries) {
        return fail(summaries.error());
    }
    CodeOffer offer;
    offer.issuer = std::string(input->entry.issuer.view());
    offer.account = std::string(input->entry.account.view());
    offer.known = known;
    // Lists the logins that already hold a code, for which `save_code` refuses a different one
    // unless `replace` is set.
    for (const vault::Item* item : kept) {
        if (item->content.login()->totp) {
            offer.with_code.push_back(item->id.to_string());
        }
    }
    offer.logins = summarize_first(kept, max_listed_logins, (*summaries)->context);
    offer.suggested = id_of(suggested);
    return ok(CodeOfferResult{std::move(offer)});
}

Done save_code(const MethodDeps& deps, RequestContext& context, const SaveCodeRequest& request) {
    auto input = check_code_input(request.url, request.link);
    if (!input) {
        return fail(input.error());
    }
    const VaultView view = view_of(context);
    if (auto store = require_vault(view); !store) {
        return fail(store.error());
    }
    const vault::OtpauthEntry& entry = input->entry;
    // A view into `input`, which has to stay alive until the user name is copied from it.
    const std::string_view account = vault::trim(entry.account.view());
    if (!request.item) {
        const std::string_view issuer = vault::trim(entry.issuer.view());
        // An issuer of blanks only counts as missing after the trim, and the title then comes from
        // the page's host.
        const std::string title = issuer.empty() ? host_title(input->page) : std::string(issuer);
        vault::Item item = new_login(deps, input->page, title);
        vault::Login& login = *item.content.login();
        login.username = SecretString(account);
        login.totp = entry.totp;
        return save_new(deps, view, item);
    }
    auto item = editable_login(view, *request.item, request.url);
    if (!item) {
        return fail(item.error());
    }
    vault::Login& login = *item->content.login();
    // The same code again is answered as saved without `replace`, and the item is not touched.
    if (login.totp && *login.totp == entry.totp) {
        return save_changed(deps, view, *item);
    }
    // A different code overwrites the stored one only when the request says so. A login without a
    // code passes straight on.
    if (login.totp && !request.replace) {
        return fail(BridgeError::invalid_input("replace"));
    }
    login.totp = entry.totp;
    // A user name of blanks only is filled in too, whereas `update_login` fills only an empty one.
    if (vault::is_blank(login.username.view())) {
        login.username = SecretString(account);
    }
    vault::touch_item(*item, clock_of(deps));
    return save_changed(deps, view, *item);
}

Done save_sign_in(const MethodDeps& deps, RequestContext& context,
                  const SaveSignInRequest& request) {
    auto input = check_sign_in_input(request.url, request.provider, request.account);
    if (!input) {
        return fail(input.error());
    }
    const VaultView view = view_of(context);
    auto items = list_bridge_items(view);
    if (!items) {
        return fail(items.error());
    }
    // Looked for before the request's item is considered, so a sign-in held by another login is
    // answered with that login and nothing is written.
    if (const vault::Item* known = find_sign_in_login(*items, *input)) {
        return saved(deps, view, *known);
    }
    if (!request.item) {
        // `save_new` uses the vault without testing it; the listing above has already failed if
        // the view could not be read.
        return save_new(deps, view, new_login_for_sign_in(*input, clock_of(deps), random_of(deps)));
    }
    auto item = editable_login(view, *request.item, request.url);
    if (!item) {
        return fail(item.error());
    }
    // The clock is handed over with the change, and no `touch_item` follows here. A refusal
    // returns before the save, leaving the stored login as it was.
    if (auto added = add_sign_in_to_login(*item, *input, clock_of(deps)); !added) {
        return fail(added.error());
    }
    return save_changed(deps, view, *item);
}

}  // namespace vorlamen::bridge::methods
