/*
 * Builds the callbacks through which an item's history reaches the vault, the clipboard, the toast
 * and the sync round. The two vault callbacks fetch the session vault anew on each call, take its
 * lock and check the trash before they read or save, so a vault locked since the history opened
 * yields none. The callbacks hold a bare pointer to the context and a copy of the item's id.
 */
#include "command/details/history/history_services.h"

#include <QString>
#include <optional>

#include "base/globals/globals.h"
#include "platform/clock.h"
#include "session/backup/account_items.h"
#include "session/clipboard.h"
#include "session/session.h"
#include "session/sync/sync_triggers.h"
#include "vault/store/items.h"
#include "window/toast.h"

namespace vorlamen::command::details {

HistoryServices session_history_services(framework::AppContext& context,
                                         const vault::ItemId& item) {
    framework::AppContext* ctx = &context;
    HistoryServices services;
    services.read_current = [ctx, item]() -> std::optional<vault::Item> {
        auto vault = backup::session_vault(*ctx);
        if (!vault) {
            return std::nullopt;
        }
        auto guard = vault->lock();
        if (!guard) {
            return std::nullopt;
        }
        // Two layers: the outer one fails when the lookup fails, the inner one is set when the
        // item is in the trash. Both end as none here.
        const auto trashed = vault::item_trashed_at(guard->store(), item);
        if (!trashed || trashed->has_value()) {
            return std::nullopt;
        }
        auto read = vault::read_item(guard->store(), item);
        if (!read) {
            return std::nullopt;
        }
        return std::move(*read);
    };
    services.restore =
        [ctx, item](
            const vault::Item& version) -> std::optional<std::expected<void, vault::VaultError>> {
        auto vault = backup::session_vault(*ctx);
        if (!vault) {
            return std::nullopt;
        }
        auto guard = vault->lock();
        if (!guard) {
            return std::nullopt;
        }
        // The trash check, the read and the save under one hold, so nothing slips in between.
        const auto trashed = vault::item_trashed_at(guard->store(), item);
        // From here on a failure comes back as an error inside the optional. The caller can then
        // tell a locked vault, which it passes over in silence, from a store failure, which it
        // shows.
        if (!trashed) {
            return std::unexpected(trashed.error());
        }
        if (trashed->has_value()) {
            return std::unexpected(vault::VaultError::item_not_found(item));
        }
        // The restored item is built from the item as stored now, not as it was when the history
        // opened.
        const auto current = vault::read_item(guard->store(), item);
        if (!current) {
            return std::unexpected(current.error());
        }
        return vault::save_item(guard->store(),
                                restored_item(version, *current, platform::now_millis()));
    };
    services.copy = [ctx](const vault::SecretString& text) {
        return copy_to_clipboard(*ctx, vault::SecretString(text.view()), true).has_value();
    };
    services.clears_clipboard = [ctx] { return clears_clipboard(ctx->globals()); };
    services.toast = [ctx](const std::string& message) {
        (void)window::show_toast(QString::fromStdString(message), std::nullopt, nullptr, *ctx);
    };
    services.notice_vault_change = [ctx] { notice_vault_change(*ctx); };
    services.sync_now = [ctx] { syncing::sync_now(*ctx); };
    return services;
}

}  // namespace vorlamen::command::details
