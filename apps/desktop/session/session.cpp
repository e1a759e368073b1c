/*
 * Keeps the `Session` global: the open vault or null, the sender its store signals changes on, and
 * the change count last announced. `install_session` must run first, since the other functions end
 * the program without a session. `open_session` swaps a vault in and `lock_vault` takes it out,
 * each by changing a copy and setting it back. A store change travels from the store's listener
 * through the channel to `notice_vault_change`, which sets the global again when the count has
 * moved.
 */
#include "session/session.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>

#include "account/accounts.h"
#include "account/joining/kept_join.h"
#include "base/globals/globals.h"
#include "base/i18n/locale.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "sync/account/recovery.h"
#include "vault/store/account_code.h"
#include "vault/store/items.h"

namespace vorlamen {

namespace {

constexpr std::string_view conversion_failure =
    "could not turn the account's own items into account items";

const Session& current_session(const framework::AppGlobals& globals) {
    const Session* session = globals.find<Session>();
    if (session == nullptr) {
        platform::fatal("the session is used", "it was never installed");
    }
    return *session;
}

// The account's own Secret Key or recovery code, kept in an api_key item, becomes an account
// item, so that the sign-in screens and the account settings find it by kind.
std::expected<void, vault::VaultError> convert_account_items(vault::VaultStore& store) {
    const std::string email = store.account().email;
    auto items = vault::list_items(store, vault::ItemFilter::Live);
    if (!items) {
        return std::unexpected(items.error());
    }
    for (vault::SharedItem& shared : *items) {
        if (shared->content.kind() != vault::ContentKind::ApiKey) {
            continue;
        }
        // Read before `take` below moves the item out of its shared handle. An API key item that
        // yields no code for this account stays as it is.
        std::optional<vault::SecretString> code = vault::account_code_for(*shared, email);
        if (!code) {
            continue;
        }
        vault::Item item = std::move(shared).take();
        item.content = vault::AccountCode{vault::SecretString(email), std::move(*code)};
        const std::int64_t now = platform::now_millis(platform::system_clock());
        // Keeps the new time later than the old one even when the clock is behind: 1000 with a
        // clock at 900 becomes 1001, with a clock at 5000 it becomes 5000. The largest value stays
        // put, as adding one would overflow.
        const std::int64_t next = item.updated_at == std::numeric_limits<std::int64_t>::max()
                                      ? item.updated_at
                                      : item.updated_at + 1;
        item.updated_at = std::max(now, next);
        // The first failed save ends the pass. Items converted before it stay converted, and the
        // next opening tries the rest.
        if (auto saved = vault::save_item(store, item); !saved) {
            return std::unexpected(saved.error());
        }
    }
    return {};
}

}  // namespace

void install_session(framework::AppContext& context) {
    // One slot is enough: the event carries nothing and the receiver compares counts, so one
    // signal can stand for many changes.
    auto [sender, receiver] =
        framework::make_channel<VaultChanged>(framework::ChannelCapacity::One);
    context.globals().set(Session{std::move(sender), nullptr, 0});
    watch_store_changes(context, std::move(receiver)).detach();
}

namespace {

// A join whose secrets were kept (its answer lost, or its own items not saved) is finished on
// the run time once its account is open; the file's mere presence is checked here.
void settle_kept_join_of(framework::AppContext& context, std::shared_ptr<sync::SharedVault> vault) {
    std::shared_ptr<sync::AccountService> service = account_service(context.globals());
    if (!service) {
        return;
    }
    std::error_code error;
    // With the error code this doesn't throw, and a failed check reads as no file.
    if (!std::filesystem::exists(service->vault_path().parent_path() / sync::completion_file_name,
                                 error)) {
        return;
    }
    std::string locale(i18n::current_locale_is_portuguese() ? "pt-BR" : "en");
    (void)sync::run_on_api_runtime(
        service,
        [service, vault = std::move(vault),
         locale = std::move(locale)]() -> std::expected<void, sync::AccountErrorKind> {
            // The lock is held while the join is settled; when it can't be had, the job does
            // nothing and the file is left for a later opening.
            if (auto held = vault->lock()) {
                account::joining::settle_kept_join(*service, held->store(), locale);
            }
            return {};
        });
}

}  // namespace

void open_session(framework::AppContext& context, vault::VaultStore store) {
    // Runs before the listener is set and the count is read, so its own saves announce nothing. A
    // failure is logged and the vault opens all the same.
    if (auto converted = convert_account_items(store); !converted) {
        platform::log_failure(conversion_failure, converted.error().message());
    }
    Session next = current_session(context.globals());
    store.set_change_listener([changes = next.changes] { (void)changes.send(VaultChanged{}); });
    next.seen_changes = store.change_count();
    if (next.vault) {
        // Work still holding the old vault must not keep its keys.
        next.vault->close();
    }
    // The store is moved away here, so its listener and count had to be dealt with above.
    next.vault = std::make_shared<sync::SharedVault>(std::move(store));
    std::shared_ptr<sync::SharedVault> opened = next.vault;
    context.globals().set(std::move(next));
    // Without this, time spent locked would count as idle in the fallback of `watch_idle` and
    // could lock the new vault at the next check.
    set_last_activity(context, context.scheduler().now());
    settle_kept_join_of(context, std::move(opened));
}

void lock_vault(framework::AppContext& context) {
    Session next = current_session(context.globals());
    // Closed explicitly, since background jobs may share the pointer and dropping ours alone would
    // leave the vault open. With no vault open, the unlock key is still forgotten below.
    if (std::shared_ptr<sync::SharedVault> open = std::exchange(next.vault, nullptr)) {
        open->close();
    }
    context.globals().set(std::move(next));
    if (auto service = account_service(context.globals())) {
        service->forget_unlock_key();
    }
}

void lock_and_show(framework::AppContext& context, LockScreenHost& host) {
    host.close_menu();
    lock_vault(context);
    host.update_lock_screen(false);
}

void notice_vault_change(framework::AppContext& context) {
    // `seen_changes` stays untouched during a hold, so the first call after it still finds the
    // difference.
    if (const auto* hold = context.globals().find<VaultNoticeHold>(); hold && hold->count > 0) {
        return;
    }
    const Session& session = current_session(context.globals());
    if (!session.vault) {
        return;
    }
    // Read without the vault's lock: a reload reading the vault off the main thread holds it.
    const std::uint64_t count = session.vault->change_count();
    // If the seen count is 7 and three saves make it 10, the first event announces 10 and any
    // later one returns here.
    if (count == session.seen_changes) {
        return;
    }
    // Copied because `session` refers to the global itself; setting the copy is the notice.
    Session next = session;
    next.seen_changes = count;
    context.globals().set(std::move(next));
}

framework::ForegroundTask watch_store_changes(framework::AppContext& context,
                                              framework::Receiver<VaultChanged> changes) {
    return framework::receive(std::move(changes), context.root(),
                              [&context](VaultChanged) { notice_vault_change(context); });
}

}  // namespace vorlamen
