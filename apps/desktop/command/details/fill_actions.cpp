/*
 * Chooses what running a command window entry does and carries it out. `decide` gathers the
 * waiting code links, the page request, the foreground page and whether an extension is ready, and
 * `run_fill_action` dispatches on the answer of `decide_fill`. Fills go to the `FillRequester`;
 * where there is none or it refuses, the item's main field is copied instead. Functions that save
 * an item hold the vault lock only in an inner block, then sync and reload once the save has
 * succeeded. The app globals are read afresh on each call.
 */
#include "command/details/fill_actions.h"

#include <algorithm>

#include "base/globals/code_links.h"
#include "base/i18n/translate.h"
#include "base/store_page/store_page.h"
#include "command/details/details_source.h"
#include "command/details/item_form_opener.h"
#include "command/list/list_globals.h"
#include "command/window/command_window_view.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "session/session.h"
#include "session/sync/sync_triggers.h"
#include "shared/forward/hide_app.h"
#include "shared/requests/fill_requester.h"
#include "vault/base/unicode.h"
#include "vault/draft/item_helpers.h"
#include "vault/model/display_text.h"
#include "vault/store/items.h"
#include "window/toast.h"

namespace vorlamen::command::details {

namespace {

// The pointer is borrowed from the session. It is null without a session or without a vault in it,
// so callers test it before locking.
sync::SharedVault* session_vault(const framework::AppContext& context) {
    const Session* session = context.globals().find<Session>();
    return session != nullptr ? session->vault.get() : nullptr;
}

bool code_link_queued(const framework::AppGlobals& globals) {
    const code_links::Waiting* waiting = globals.find<code_links::Waiting>();
    return waiting != nullptr && !waiting->links.empty();
}

std::optional<FillRequest> fill_request_of(const framework::AppGlobals& globals) {
    std::optional<PageContext> page = bridge_page_context(globals);
    if (!page) {
        return std::nullopt;
    }
    // Only the page itself is moved out; of `rp_id` just its presence is passed on.
    return FillRequest{std::move(page->page), page->rp_id.has_value(), page->code};
}

FillEntry fill_entry_of(const ListEntry& entry) {
    return FillEntry{entry.kind, entry.urls, entry.time_based_code,
                     entry.sign_in_provider().has_value()};
}

FillAction decide(const ListEntry& entry, const framework::AppGlobals& globals) {
    const std::optional<FillRequest> request = fill_request_of(globals);
    const std::optional<vault::Url> page = web_page_context(globals);
    const std::shared_ptr<FillRequester> requester = fill_requester(globals);
    // `situation` holds plain pointers to the locals `request` and `page`, null where there is
    // none. It must not outlive this call.
    const FillSituation situation{code_link_queued(globals), request ? &*request : nullptr,
                                  page ? &*page : nullptr,
                                  requester != nullptr && requester->any_extension_ready()};
    return decide_fill(fill_entry_of(entry), situation);
}

// Called only after the requester has accepted a fill. The fallback that copies the main field
// does not come through here.
void done_filling(CommandWindowView& window, framework::AppContext& context,
                  const vault::ItemId& id) {
    record_item_use(context, id);
    window.record().pending_task.cancel();
    hide_app(context);
}

void open_in_browser(const vault::Url& address) {
    if (auto opened = shell::store_page::open_address(address.href()); !opened) {
        platform::log_failure("could not open the site", opened.error());
    }
}

// Opens the site in a new tab of the browser used last, else in the default browser with the
// main field copied.
void fill_in_new_tab(CommandWindowView& window, framework::AppContext& context,
                     const vault::ItemId& id, const vault::Url& site, const CopyPorts& ports) {
    if (const std::shared_ptr<FillRequester> requester = fill_requester(context.globals())) {
        // The last value is the submit flag, so all the kinds that fill in a new tab ask for a
        // submit, `VisitSite` included. The window is hidden only when the request was taken.
        if (requester->send_fill_in_new_tab(FillPage{id, site.href(), std::nullopt, true})) {
            done_filling(window, context, id);
            return;
        }
    }
    open_in_browser(site);
    copy_entry_main_field(window, context, id, ports);
}

// The request was answered: the extension stops waiting for the window.
void clear_page_request(framework::AppContext& context) {
    context.globals().set(PageRequest{});
}

}  // namespace

std::optional<vault::Url> web_page_context(const framework::AppGlobals& globals) {
    // A foreground address that is not a web page counts as no page, so callers have a single case
    // to test.
    std::optional<vault::Url> page = foreground_context(globals);
    if (page && !is_web_page(*page)) {
        return std::nullopt;
    }
    return page;
}

std::optional<FillAction> fill_actions_for_item(const CommandWindow& window,
                                                const framework::AppContext& context,
                                                std::size_t entry_index) {
    // An entry index can be out of date; past the end of the list, or with no list, there is no
    // action.
    if (window.entries == nullptr || entry_index >= window.entries->size()) {
        return std::nullopt;
    }
    return decide((*window.entries)[entry_index], context.globals());
}

std::optional<ItemMenuSubject> row_fill_availability(CommandWindowView& window,
                                                     framework::AppContext& context,
                                                     const ListEntry& entry) {
    CommandWindow& record = window.record();
    // Items in the trash get no subject at all, and neither does an entry whose action flags can't
    // be found.
    if (record.scope == ListScope::Trash) {
        return std::nullopt;
    }
    std::optional<ItemActionFlags> flags =
        item_action_flags(context, record.action_flags, entry.id);
    if (!flags) {
        return std::nullopt;
    }
    ItemMenuSubject subject{std::nullopt, *flags, entry.id};
    const framework::AppGlobals& globals = context.globals();
    // `all_of` is true for an empty list, so an entry with no sites counts as blank just like one
    // whose sites are all blank.
    const bool blank_sites =
        std::all_of(entry.urls.begin(), entry.urls.end(),
                    [](std::string_view site) { return vault::is_blank(site); });
    // The offer to save the foreground page needs all of these: an editable entry of kind 0
    // without a real site, at most one item selected, and neither a code link nor a page request
    // waiting. Otherwise the subject is still returned, only without a site. It also has none when
    // the foreground is not a web page.
    if (entry.kind == 0 && blank_sites && entry.can_edit && record.multi_selection.size() <= 1 &&
        !code_link_queued(globals) && !bridge_page_context(globals)) {
        subject.site_to_save = web_page_context(globals);
    }
    return subject;
}

void run_fill_action(CommandWindowView& window, framework::AppContext& context,
                     std::size_t entry_index, const CopyPorts& ports) {
    // Decided again at the moment of running, so a page, request or code link that has changed
    // since an earlier call counts.
    const std::optional<FillAction> action =
        fill_actions_for_item(window.record(), context, entry_index);
    if (!action) {
        return;
    }
    // Copied: the list may be rebuilt by what runs.
    const ListEntry& entry = (*window.record().entries)[entry_index];
    const vault::ItemId id = entry.id;
    // The kinds that fill or open a site read `action->url` without a test and rely on
    // `decide_fill` having set it. Code and copy kinds don't use it.
    switch (action->kind) {
        case FillKind::SignInOnPage:
        case FillKind::ProviderSignInOnPage:
            send_fill_page(window, context, id, *action->url, std::nullopt, true, ports);
            return;
        case FillKind::OpenAndFill:
            // The one kind here that passes an address to open along with the one to fill.
            send_fill_page(window, context, id, *action->url, action->open, false, ports);
            return;
        case FillKind::FillOnPage:
            send_fill_page(window, context, id, *action->url, std::nullopt, false, ports);
            return;
        case FillKind::AnswerPageRequest:
            // Cleared before sending, so the request is gone even when the send falls back to
            // copying the main field.
            clear_page_request(context);
            send_fill_page(window, context, id, *action->url, std::nullopt,
                           action->request == PageRequestKind::SignIn, ports);
            return;
        case FillKind::SignInInNewTab:
        case FillKind::ProviderSignInInNewTab:
        case FillKind::VisitSite:
            fill_in_new_tab(window, context, id, *action->url, ports);
            return;
        case FillKind::AddCode:
            add_waiting_code(window, context, entry);
            return;
        case FillKind::ReplaceCode:
            replace_with_waiting_code(window, context, id);
            return;
        case FillKind::CopyMainField:
            copy_entry_main_field(window, context, id, ports);
            return;
    }
}

void send_fill_page(CommandWindowView& window, framework::AppContext& context,
                    const vault::ItemId& id, const vault::Url& url,
                    const std::optional<vault::Url>& open, bool submit, const CopyPorts& ports) {
    const std::shared_ptr<FillRequester> requester = fill_requester(context.globals());
    const FillPage fill{id, url.href(),
                        open ? std::optional<std::string>(open->href()) : std::nullopt, submit};
    // No requester and a refused request end the same way: the main field is copied and
    // `done_filling` is skipped, so no use is recorded here.
    if (requester == nullptr || !requester->send_fill_page(fill)) {
        copy_entry_main_field(window, context, id, ports);
        return;
    }
    done_filling(window, context, id);
}

// Adds the page's origin to a login's sites, then fills that page. The fill depends on the save:
// with no vault, a failed lock, an item that is not a login or a storage error, nothing is sent.
void save_site_and_fill(CommandWindowView& window, framework::AppContext& context,
                        const vault::ItemId& id, const vault::Url& page, const CopyPorts& ports) {
    sync::SharedVault* vault = session_vault(context);
    if (vault == nullptr) {
        return;
    }
    // Three outcomes: an error, false when the item is not a login and was left alone, true once
    // it is stored.
    std::expected<bool, vault::VaultError> saved = false;
    {
        // The guard ends with this block, so the lock is released before the notice, sync, reload
        // and fill below.
        auto guard = vault->lock();
        if (!guard) {
            return;
        }
        vault::VaultStore& store = guard->store();
        auto item = vault::read_item_if_present(store, id);
        if (!item) {
            saved = std::unexpected(item.error());
        } else if (vault::Login* login = item->content.login()) {
            // Blank sites go first, so the new one does not end up behind empty entries.
            std::erase_if(login->urls, [](const vault::SecretString& site) {
                return vault::is_blank(site.view());
            });
            // Only the origin is stored, while the fill at the end still gets the full address of
            // the page.
            login->urls.emplace_back(page.origin());
            vault::touch_item(*item);
            if (auto stored = vault::save_item(store, *item); !stored) {
                saved = std::unexpected(stored.error());
            } else {
                saved = true;
            }
        }
    }
    // Runs after a failed or skipped save too; only a stored change goes on to the sync.
    notice_vault_change(context);
    if (!saved) {
        platform::log_failure("could not save the site", saved.error().message());
        return;
    }
    if (!*saved) {
        return;
    }
    syncing::sync_now(context);
    window.reload_vault_view();
    send_fill_page(window, context, id, page, std::nullopt, false, ports);
}

std::optional<vault::OtpauthEntry> take_code_link_waiting(framework::AppContext& context) {
    const code_links::Waiting* waiting = context.globals().find<code_links::Waiting>();
    if (waiting == nullptr || waiting->links.empty()) {
        return std::nullopt;
    }
    // The queue is not edited in place: a copy loses its first link and then replaces the whole
    // queue. With two links waiting, the first is returned and one stays.
    std::deque<vault::OtpauthEntry> rest = waiting->links;
    vault::OtpauthEntry first = std::move(rest.front());
    rest.pop_front();
    code_links::replace_waiting_links(context, std::move(rest));
    return first;
}

// Saves the first waiting code into a login that has none. The link leaves the queue only after
// the save, so a failure keeps it waiting for another try.
void add_waiting_code(CommandWindowView& window, framework::AppContext& context,
                      const ListEntry& entry) {
    const code_links::Waiting* waiting = context.globals().find<code_links::Waiting>();
    if (waiting == nullptr || waiting->links.empty() || !entry.can_edit) {
        return;
    }
    // `entry` may refer into the window's list and is not read again after this, so a reload
    // further down can't affect it.
    const vault::ItemId id = entry.id;
    // A copy, wiped when it goes out of scope.
    const vault::OtpauthEntry code = waiting->links.front();
    sync::SharedVault* vault = session_vault(context);
    if (vault == nullptr) {
        return;
    }
    // An error, nothing when the item was left unchanged, or the title of the saved item for the
    // toast.
    std::expected<std::optional<vault::SecretString>, vault::VaultError> saved = std::nullopt;
    {
        auto guard = vault->lock();
        if (!guard) {
            return;
        }
        vault::VaultStore& store = guard->store();
        auto item = vault::read_item_if_present(store, id);
        if (!item) {
            saved = std::unexpected(item.error());
        } else if (vault::Login* login = item->content.login(); login != nullptr && !login->totp) {
            // Reached only when the login has no totp, so an existing one is not overwritten.
            // Replacing it goes through the item form in `replace_with_waiting_code`.
            login->totp = code.totp;
            vault::touch_item(*item);
            if (auto stored = vault::save_item(store, *item); !stored) {
                saved = std::unexpected(stored.error());
            } else {
                saved = vault::display_title(*item);
            }
        }
    }
    notice_vault_change(context);
    if (!saved) {
        platform::log_failure("could not save the verification code", saved.error().message());
        return;
    }
    if (!saved->has_value()) {
        return;
    }
    syncing::sync_now(context);
    (void)take_code_link_waiting(context);
    record_item_use(context, id);
    window.reload_vault_view();
    const std::string title = i18n::translate("codeLink.added", {{"title", (*saved)->view()}});
    vorlamen::window::show_toast(QString::fromStdString(title), std::nullopt, &window, context);
    // Asked after the link was taken: with two waiting, the first call leaves the window open for
    // the next one and the second call hides it.
    if (!code_link_queued(context.globals())) {
        window.record().pending_task.cancel();
        hide_app(context);
    }
}

// Saves nothing itself: it opens the item form with the waiting code as a link. The code also
// stays in the queue here.
void replace_with_waiting_code(CommandWindowView& window, framework::AppContext& context,
                               const vault::ItemId& id) {
    const code_links::Waiting* waiting = context.globals().find<code_links::Waiting>();
    if (waiting == nullptr || waiting->links.empty()) {
        return;
    }
    const vault::OtpauthEntry& code = waiting->links.front();
    // The issuer labels the link; the account stands in when the issuer is empty.
    const std::string_view label = !code.issuer.empty() ? code.issuer.view() : code.account.view();
    vault::SecretString link = vault::otpauth_uri(code.totp, label);
    sync::SharedVault* vault = session_vault(context);
    if (vault == nullptr) {
        return;
    }
    {
        auto guard = vault->lock();
        if (!guard) {
            return;
        }
        // The item is read only to learn whether it can be, and the result is dropped. The form is
        // not opened for one that fails, and the lock is released before it opens.
        if (auto item = vault::read_item_if_present(guard->store(), id); !item) {
            platform::log_failure("could not read the item", item.error().message());
            return;
        }
    }
    if (const std::shared_ptr<ItemFormOpener> opener = item_form_opener(context.globals())) {
        opener->edit_item_with_code(window, id, std::move(link));
    }
}

void answer_details_fill(CommandWindowView& window, framework::AppContext& context,
                         const vault::ItemId& id, const vault::Url& address,
                         const CopyPorts& ports) {
    const std::optional<vault::Url> page = web_page_context(context.globals());
    // Without a web page in front there is nothing to fill, so the address is just opened; no
    // field is copied.
    if (!page) {
        record_item_use(context, id);
        open_in_browser(address);
        return;
    }
    if (page->origin() == address.origin()) {
        send_fill_page(window, context, id, *page, std::nullopt, false, ports);
    } else {
        send_fill_page(window, context, id, address, address, false, ports);
    }
}

}  // namespace vorlamen::command::details
