// The command window's list: the reload from the session's vault and the rebuild behind the
// `RefreshEntries` seam.

#include <algorithm>

#include "base/globals/code_links.h"
#include "command/command_window.h"
#include "command/details/opening.h"
#include "command/list/list_globals.h"
#include "command/notices/notice_banner.h"
#include "session/session.h"
#include "shared/forward/hide_app.h"

namespace vorlamen::command {

std::optional<CodeLinkWaiting> code_link_waiting(const framework::AppGlobals& globals) {
    const code_links::Waiting* waiting = globals.find<code_links::Waiting>();
    if (waiting == nullptr || waiting->links.empty()) {
        return std::nullopt;
    }
    const vault::OtpauthEntry& first = waiting->links.front();
    return CodeLinkWaiting{first.issuer, first.account};
}

void CommandWindow::reload_vault_view(framework::AppContext& context) {
    // This read comes after any that runs or waits: theirs would only be older.
    reload_task.cancel();
    reload_wait.cancel();
    reload_again = false;
    const Session* session = context.globals().find<Session>();
    sync::SharedVault* vault = session != nullptr ? session->vault.get() : nullptr;
    // The count and its items are copied: a failed read leaves the window's own.
    VaultView view{std::move(entries), std::move(spaces),           review_count,
                   review_items,       std::move(received_notices), std::move(icon_images)};
    const std::shared_ptr<ReloadSource> source = reload_source;
    VaultRead read = read_vault(*source, std::move(view), vault);
    if (read.outcome.failed) {
        // The window's own view, handed back as it was.
        entries = std::move(read.view.entries);
        spaces = std::move(read.view.spaces);
        received_notices = std::move(read.view.received_notices);
        icon_images = std::move(read.view.icon_images);
    }
    apply_vault_read(context, std::move(read));
}

bool CommandWindow::apply_vault_read(framework::AppContext& context, VaultRead read) {
    if (read.read < applied_read) {
        return false;
    }
    applied_read = read.read;
    reloaded_at = context.scheduler().now();
    const Session* session = context.globals().find<Session>();
    listed_vault = session != nullptr && !read.outcome.locked ? session->vault.get() : nullptr;
    const ReloadOutcome& outcome = read.outcome;
    // The same list, spaces and items to review rebuild to what shows: only the notices may
    // differ.
    const bool same_list = !outcome.failed && entries != nullptr && read.view.entries == entries &&
                           read.view.spaces == spaces && read.view.review_count == review_count &&
                           read.view.review_items == review_items;
    const RememberedRow remembered = remember_selection(*this);
    // A failed read left its view as it found it, which may be older than the window's.
    if (!outcome.failed) {
        VaultView& view = read.view;
        entries = std::move(view.entries);
        spaces = std::move(view.spaces);
        review_count = view.review_count;
        review_items = std::move(view.review_items);
        received_notices = std::move(view.received_notices);
        icon_images = std::move(view.icon_images);
    }
    // Replaced once every pass has let the vault go.
    context.globals().set(ReviewContextGlobal{outcome.review_context});
    if (outcome.wrote_received) {
        // Heard once the running round ends; that reload finds the record and writes nothing.
        notice_vault_change(context);
    }
    // The scope menu always holds the fixed scopes; only a space that went takes the list back
    // to all items.
    if (scope == ListScope::OneSpace &&
        std::none_of(spaces.begin(), spaces.end(),
                     [this](const SpaceRef& space) { return space.id == scope_space; })) {
        scope = ListScope::All;
    }
    if (same_list) {
        return refresh_notices(*this, notice_sources(context.globals()));
    }
    // A code stays while its item and trash state do; the renewal reads the others again.
    for (const vault::ItemId& id : outcome.renewed) {
        row_codes.erase(id);
    }
    refresh_entries(context);
    // Back on the row it was on: its item, its quick action, else the first item row.
    details::select_list_row(
        *this, remembered.item     ? details::ListRowTarget::item_row(*remembered.item)
               : remembered.action ? details::ListRowTarget::action_row(*remembered.action)
                                   : details::ListRowTarget::first_item());
    return true;
}

void CommandWindow::refresh_entries(framework::AppContext& context) {
    refresh_labels(labels);
    const std::size_t next = rebuilds[shown_rebuild] == nullptr ? shown_rebuild : 1 - shown_rebuild;
    if (rebuilds[next] == nullptr) {
        rebuilds[next] = std::make_unique<RebuildResult>();
    }
    const std::string search = search_text.toStdString();
    std::vector<std::string> tags;
    tags.reserve(tag_filters.size());
    for (const QString& tag : tag_filters) {
        tags.push_back(tag.toStdString());
    }
    const std::optional<CodeLinkWaiting> link = code_link_waiting(context.globals());
    const std::optional<PageContext> page = bridge_page_context(context.globals());
    RebuildInput input;
    input.list = entries;
    input.search_text = search;
    input.tag_filters = tags;
    input.kind_filter = kind_filter;
    input.scope = scope;
    input.scope_space = scope_space;
    input.spaces = spaces;
    input.review_items = review_items;
    input.picker_dismissed = picker_dismissed;
    input.code_link = link ? &*link : nullptr;
    input.page = page ? &*page : nullptr;
    input.relevance = relevance;
    input.labels = &labels;
    rebuild_list(input, *rebuilds[next]);
    shown_rebuild = next;
    const RebuildResult& shown = *rebuilds[next];
    if (shown.picker.empty()) {
        picker.reset();
    } else {
        picker = shown.picker;
        picker_kind = shown.picker_kind;
        picker_highlight = std::min(picker_highlight, shown.picker.size() - 1);
    }
    const NoticeSources sources = notice_sources(context.globals());
    notices = build_home_notices(*this, sources);
    spare_key_status = build_spare_key_status(*this, sources.backup);
}

}  // namespace vorlamen::command
