/*
 * Builds the command window and keeps what it shows in step with the session, the vault and the
 * keyboard. The widgets read one shared record, so a change goes into the record first and a
 * refresh draws it. Vault changes come in through subscribe and are read on a pool thread, spaced
 * out, while a lock, an unlock or another vault is read at once. Keys pass the interceptors, then
 * the action handlers, where a dialog has its say before the list. Whether a lock view is set on
 * the record decides which half of the window is live.
 */
#include "command/window/command_window_view.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

#include "account/accounts.h"
#include "base/actions/actions.h"
#include "base/globals/code_links.h"
#include "base/globals/globals.h"
#include "base/globals/window_globals.h"
#include "command/details/action_callouts.h"
#include "command/details/details_events.h"
#include "command/details/details_page.h"
#include "command/details/details_source.h"
#include "command/details/fill_actions.h"
#include "command/details/item_actions.h"
#include "command/details/opening.h"
#include "command/entries/relevance.h"
#include "command/generator/generator_page.h"
#include "command/list/list_globals.h"
#include "command/list/list_scrollbar.h"
#include "command/list/list_selection.h"
#include "command/menus/command_menu_layer.h"
#include "command/menus/command_menus.h"
#include "command/notices/created_space_notice.h"
#include "command/notices/notice_actions.h"
#include "command/notices/notice_banner.h"
#include "command/notices/notice_banner_view.h"
#include "command/notices/recovery_cancel.h"
#include "command/row_actions/row_action_runner.h"
#include "command/row_actions/row_action_strip.h"
#include "command/security_list/security_list_page.h"
#include "command/trash_move/trash_actions.h"
#include "command/window/dialog_keys.h"
#include "command/window/key_hint.h"
#include "command/window/lock_animation.h"
#include "command/window/window_activation.h"
#include "design/layout_roles.h"
#include "framework/key_context.h"
#include "platform/clock.h"
#include "session/locking.h"
#include "session/sync/sync_state.h"
#include "shared/forward/hide_app.h"
#include "shared/requests/fill_requester.h"
#include "window/frameless_window.h"
#include "window/ordered_out.h"
#include "window/title_bar.h"
#include "window/toast.h"
#include "window/translucent_window.h"
#include "window/window_animation.h"
#include "window/window_system.h"

namespace vorlamen::command {

namespace {

using namespace std::chrono_literals;

// The locked height is not fixed here: set_lock_view takes it from the lock view's box.
constexpr double unlocked_width = 800;
constexpr double unlocked_height = 540;
constexpr double locked_width = 560;

}  // namespace

// The order matters: the widgets come first, then the observers and key handlers that use them,
// then the window's handle and the lock screen, and last the first vault read, which behaves
// differently once a lock view is set.
CommandWindowView::CommandWindowView(framework::AppContext& context, LockScreenPort* port)
    : context_(context), port_(port) {
    setObjectName(QStringLiteral("command-window"));
    const bool pinned = is_pinned(context.globals());
    window::set_window_title(*this);
    window::make_window_frameless(*this, context);
    // Everything shown lies in the content widget, inside the shadow margin, so that a dialog
    // layer over it covers the content alone.
    auto* frame_layout = new QVBoxLayout(this);
    frame_layout->setContentsMargins(0, 0, 0, 0);
    frame_layout->setSpacing(0);
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("command-content"));
    frame_layout->addWidget(content_);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Made ahead of the header, which receives the field by reference and places it.
    search_ = new QLineEdit(content_);
    search_->setObjectName(QStringLiteral("search"));
    list_ = new CommandListView(context.globals(), record_, *this, content_);
    // The rows take whatever height is left; the list asks for none, so the locked size holds.
    list_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    list_->set_translucent(!window::transparency_off(context));
    list_->set_clocks([&context] { return context.scheduler().now(); },
                      [] { return std::max<std::int64_t>(platform::now_millis(), 0); });
    // Labelled as the strip's and the menus' key hints are.
    const auto keys_of = [&context](const framework::Action& action) {
        const QStringList labels = key_hint(context.keymap(), action);
        return std::vector<QString>(labels.begin(), labels.end());
    };
    list_->set_quick_keys(keys_of(command_window::CreateItem{}),
                          keys_of(command_window::GeneratePassword{}));
    // The header lies over the list, whose rows start below it and scroll beneath it.
    auto* list_area = new QWidget(content_);
    list_area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto* stack = new QGridLayout(list_area);
    stack->setContentsMargins(0, 0, 0, 0);
    // List, header and strip all go into cell 0,0 of this grid, so they overlap instead of sharing
    // the height, and the alignment puts the header at the top and the strip at the bottom.
    list_->setParent(list_area);
    stack->addWidget(list_, 0, 0);
    header_ = new CommandHeader(context, record_, *this, *search_, *list_area, list_area);
    header_->set_backdrop(!window::transparency_off(context));
    design::mark_overlay(*header_);
    stack->addWidget(header_, 0, 0, Qt::AlignTop);
    // The strip's state is asked for at the click, so the button acts on what the strip holds then
    // and not on what it held when it was made.
    strip_ = new RowActionStrip(
        context.globals(),
        [this](const std::string& id, bool keyboard) {
            click_strip_button(record_, *this, strip_->state(), id, keyboard);
        },
        list_area);
    strip_->set_plain(window::transparency_off(context));
    // Over a translucent window the rows fade out beneath the bar; an opaque one draws none
    // under it.
    design::mark_covering(*strip_, window::transparency_off(context));
    stack->addWidget(strip_, 0, 0, Qt::AlignBottom);
    // Made after the strip, so that it lies over it.
    BannerHandlers banner;
    banner.open_received = [this](const vault::ItemId& id) {
        (void)details::open_item_by_id(*this, context_, id);
    };
    banner.dismiss_received = [this](const vault::ItemId& id) {
        details::remember_received_item(*this, context_, id);
    };
    // cancel_host_ is assigned a few lines below. That works because the handler reads the member
    // when it runs, not now.
    banner.cancel_recovery = [this] { command::cancel_recovery(cancel_host_); };
    banner_ = new NoticeBannerView(context, std::move(banner), list_area);
    design::mark_covering(*banner_);
    cancel_host_ = window_recovery_cancel_host(*this, context);
    notice_host_ = window_notice_actions_host(*this, context);
    // Reads notice_host_ at the call as well, so it has to be set before the list makes its first
    // notice bar.
    list_->set_notice_bar_maker([this](const Notice& notice, std::size_t n) {
        return notice_bar(context_.globals(), record_, notice, n, notice_host_);
    });
    layout->addWidget(list_area, 1);
    list_area_ = list_area;
    scrollbar_ = command::list_scrollbar(*list_->verticalScrollBar(), *list_, list_scrollbar_top,
                                         list_scrollbar_bottom, 0);
    // textEdited reports typing and not setText, so the code here can clear or fill the field
    // without starting another search.
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& typed) { on_search_input(record_, *this, typed); });
    // The window's bindings; the search field's own ones are "CommandWindow > Input".
    framework::set_key_context(this, "CommandWindow");
    window::decorate_new_window(*this, context, pinned);
    window::set_window_size(this, unlocked_width, unlocked_height);
    window::place_on_cursor_monitor(*this, window::placement_content_height);
    if (!window::transparency_off(context)) {
        window::register_translucent_window(*this, context);
    }
    CommandMenuLayer::Handlers menu;
    menu.rows.click = [this](CommandMenuKind kind, std::size_t row) {
        run_menu_row(record_, *this, kind, row);
    };
    menu.rows.hover = [this](CommandMenuKind kind, std::size_t row, bool entered) {
        hover_menu_row(record_, *this, context_.scheduler(), this, kind, row, entered);
    };
    menu.press_outside = [this] { close_open_menu(record_, *this); };
    menu.move = [this](int step) { move_menu_highlight(record_, *this, step); };
    menu.confirm = [this] { confirm_menu_row(record_, *this); };
    menu.dismiss = [this] { dismiss_menu(record_, *this); };
    // Child of the content and created after the list area, so it is stacked over the list, the
    // header and the strip.
    menu_layer_ = new CommandMenuLayer(context, record_, std::move(menu), content_);
    design::mark_overlay(*menu_layer_);
    // Subscribed before the first read at the end, so a change during the rest of the set-up is
    // not missed.
    subscribe();
    install_dialog_handlers();
    // The one-second tick renews the codes whose time has run out and redraws their countdowns.
    record_.tick_task = context.scheduler().every(1s, this, [this] { renew_codes(); });
    // Recorded first: the port finds the window it serves through the handle.
    shell::set_command_window_handle(context, this);
    // Without a port the window never asks for a lock screen. The true allows the Hello prompt on
    // opening; the session observer passes false.
    if (port_ != nullptr) {
        port_->update_lock_screen(true);
    }
    // Has to follow the port's call, since rebuilding entries and renewing codes are both skipped
    // while a lock view is set.
    reload_vault_view();
    refresh();
}

CommandWindowView::~CommandWindowView() = default;

// The hooks are installed after the constructor, so its own first read ran without them:
// read_code_ was still empty and no code could be read. They capture the context by reference,
// which therefore has to outlive the window.
CommandWindowView* CommandWindow::open(framework::AppContext& context, LockScreenPort* port) {
    auto* view = new CommandWindowView(context, port);
    view->set_refresh_entries(
        [&context](CommandWindow& window) { window.refresh_entries(context); });
    // The rows and the details page read codes through the same reader.
    view->set_read_current_code(details::session_code_reader(context, platform::system_clock()));
    view->adopt_list_callouts(std::make_unique<details::ActionCallouts>(*view, context));
    // The ids are ignored because the trash prompt on the record already names the items, and
    // confirm_trash takes them from there.
    view->set_confirm_trash([view, &context](const std::vector<vault::ItemId>& /*ids*/) {
        command::confirm_trash(*view, context);
    });
    return view;
}

// The blocking read, on the calling thread. It serves the cases where the old list may not stay on
// screen, and as the fallback when the background read fails. It draws nothing; callers refresh
// afterwards.
void CommandWindowView::reload_vault_view() {
    record_.reload_vault_view(context_);
    after_vault_read();
}

// Both kinds of read end here, so codes, the details page and the security list follow the entries
// in either case.
void CommandWindowView::after_vault_read() {
    renew_codes();
    details::refresh_details_page(*this);
    security_list::reload_security_list(*this);
}

// Keeps at most one read running or waiting. Changes that arrive meanwhile set one flag, so ten of
// them during a read lead to one more read and not ten.
void CommandWindowView::vault_changed() {
    if (record_.reload_task.active() || record_.reload_wait.active()) {
        record_.reload_again = true;
        return;
    }
    const auto now = context_.scheduler().now();
    // A slow vault stretches the gap by itself. Suppose the last read took 40 ms, longer than
    // reload_frame, and the list was reloaded at 100 ms: a change at 110 ms waits 30 ms and is
    // read at 140 ms. A change at 150 ms is read at once.
    const framework::Scheduler::Clock::duration gap =
        std::max<framework::Scheduler::Clock::duration>(reload_frame, record_.last_read_took);
    if (record_.reloaded_at && now - *record_.reloaded_at < gap) {
        record_.reload_wait = context_.scheduler().after(*record_.reloaded_at + gap - now, this,
                                                         [this] { start_vault_read(); });
        return;
    }
    start_vault_read();
}

// Looks the session up again instead of trusting the caller, because it may run from the timer
// after the vault was locked or replaced.
void CommandWindowView::start_vault_read() {
    // Cleared at the start: changes seen while waiting are covered by the read that begins now,
    // and only those arriving after this point call for another.
    record_.reload_again = false;
    const Session* session = context_.globals().find<Session>();
    std::shared_ptr<sync::SharedVault> vault = session != nullptr ? session->vault : nullptr;
    // Locked, a different vault than the one listed, or the lock screen up: the shown list is then
    // not a valid starting point, so the read is done at once and in full.
    if (vault == nullptr || vault.get() != record_.listed_vault || record_.lock_view != nullptr) {
        reload_vault_view();
        refresh();
        greet_created_space();
        return;
    }
    // The read works on copies: the window goes on showing its list until the result is applied.
    VaultView view{record_.entries,      record_.spaces,           record_.review_count,
                   record_.review_items, record_.received_notices, record_.icon_images};
    record_.read_started_at = context_.scheduler().now();
    // The pool task owns all it uses: the source, the vault and the copied view were captured, and
    // the record is not touched off the main thread. The continuation is bound to this window and
    // applies the result.
    record_.reload_task =
        context_.pool()
            .run([source = record_.reload_source, vault = std::move(vault),
                  view = std::move(view)]() mutable {
                return read_vault(*source, std::move(view), vault.get());
            })
            .then(this, [this](framework::TaskResult<VaultRead> read) {
                // Includes the time the result waited for delivery, and feeds the gap in
                // vault_changed.
                record_.last_read_took = context_.scheduler().now() - record_.read_started_at;
                // Stays true after a failed read, so the fallback reload is always drawn. An
                // applied read that altered nothing skips the refresh.
                bool changed = true;
                if (read) {
                    changed = record_.apply_vault_read(context_, std::move(*read));
                    after_vault_read();
                } else {
                    reload_vault_view();
                }
                if (changed) {
                    refresh();
                }
                greet_created_space();
                // Goes back through vault_changed and not straight to a new read, so the follow-up
                // keeps the same spacing. The flag is taken down before the call, which may raise
                // it again.
                if (std::exchange(record_.reload_again, false)) {
                    vault_changed();
                }
            });
}

// Called by the one-second tick, after each vault read, after a rebuild of the entries and when a
// busy vault has come free. With the lock screen up it does nothing.
void CommandWindowView::renew_codes() {
    if (record_.lock_view != nullptr) {
        return;
    }
    // Only the band's rows are live: a code outside it is neither read nor kept.
    const std::span<const ListEntry> rows = list_->band_code_entries();
    const Instant now = context_.scheduler().now();
    // A code is read from the vault. While another thread holds it the rows keep what they show
    // and are renewed once it is free: neither a key nor an applied read waits for it.
    if (read_code_ && row_codes_due(record_, rows, now)) {
        const Session* session = context_.globals().find<Session>();
        // try_lock only probes: a guard it returns is dropped at the end of the condition. It is
        // reached only when a visible code is due, so an idle tick leaves the vault alone.
        if (session != nullptr && session->vault != nullptr && !session->vault->try_lock()) {
            // One waiter is enough. Without this check the tick would queue another pool thread
            // every second the vault stays locked. The waiter takes the lock, lets it go and calls
            // renew_codes, which probes afresh because the vault may be taken again by then.
            if (!codes_wait_.active()) {
                codes_wait_ =
                    context_.pool()
                        .run([vault = session->vault] { return vault->lock().has_value(); })
                        .then(this, [this](framework::TaskResult<bool>) { renew_codes(); });
            }
            return;
        }
    }
    // A waiter still pending has nothing left to do, as the rows are renewed right here.
    codes_wait_.cancel();
    renew_row_codes(record_, rows, now, read_code_);
    list_->repaint_code_rows();
}

// Recomputes how well the entries fit the present situation, then has the installed hook rebuild
// the list. It does not draw; callers that want the result on screen call refresh, as rebuild_list
// does.
void CommandWindowView::refresh_entries() {
    // What the rebuild weighs entries against: the page in front and the use history, copied
    // once here rather than per entry.
    RelevanceInput relevance;
    relevance.foreground_page = details::foreground_context(context_.globals());
    if (const auto service = account_service(context_.globals())) {
        relevance.usage = service->usage_counters();
    }
    relevance.now = std::max<std::int64_t>(platform::now_millis(), 0);
    relevance.scope = record_.scope;
    relevance.scope_space = record_.scope_space;
    // relevance_ owns the object and the record has a bare pointer to it. The assignment destroys
    // the previous one, so the pointer must be replaced before anything reads the record.
    relevance_ = std::make_unique<SiteRelevance>(std::move(relevance));
    record_.relevance = relevance_.get();
    if (refresh_entries_ && record_.lock_view == nullptr) {
        refresh_entries_(record_);
    }
    // A rebuild can bring other rows into view, and their codes have to be read as well.
    renew_codes();
}

bool CommandWindowView::pairing_pending() const {
    return pending_pairing_text(context_.globals()).has_value();
}

// Needs both signs. During a lock or unlock the session and the lock view do not change in the
// same instant, and either one alone would give a wrong answer in between.
bool CommandWindowView::shows_unlocked() const {
    const Session* session = context_.globals().find<Session>();
    return record_.lock_view == nullptr && session != nullptr && session->vault != nullptr;
}

// Called again after every read, because the created space may not be listed yet the first time.
// Nothing is redrawn until the notice really changed something.
void CommandWindowView::greet_created_space() {
    if (!shows_unlocked()) {
        return;
    }
    if (created_spaces_notice(record_, *this, [this](const std::string& text) {
            (void)window::show_toast(QString::fromStdString(text), std::nullopt, this, context_);
        })) {
        refresh();
    }
}

void CommandWindowView::refresh_notices() {
    if (record_.lock_view != nullptr) {
        return;
    }
    // The qualified name picks the free function, which updates the record and tells whether the
    // notices differ. An unchanged set costs no refresh.
    if (command::refresh_notices(record_, notice_sources(context_.globals()))) {
        refresh();
    }
}

// Ties the window to the shared state it depends on. The observers are kept in subscriptions_ and
// handle one kind of change each; the two key interceptors at the end see a key before it becomes
// an action.
void CommandWindowView::subscribe() {
    framework::AppGlobals& globals = context_.globals();
    // The first pull of a store that never synced is under way.
    const auto first_pull_of = [](const syncing::Syncing& sync) {
        return sync.status.first_sync && sync.run == syncing::RunState::Running;
    };
    // Read once by hand so that the record is right from the start, without waiting for the first
    // report.
    if (const auto* sync = globals.find<syncing::Syncing>()) {
        record_.first_pull = first_pull_of(*sync);
    }
    subscriptions_.push_back(globals.observe<syncing::Syncing>(
        this, [this, first_pull_of](const syncing::Syncing& sync) {
            // A plain repaint will do for this flag, and it is requested only when the flag flips,
            // while a sync reports far more often than that.
            if (const bool first = first_pull_of(sync); first != record_.first_pull) {
                record_.first_pull = first;
                update();
            }
            refresh_notices();
        }));
    // The home notices and the spare keys' state are rebuilt from these.
    subscriptions_.push_back(
        globals.observe<sync::Invites>(this, [this](const sync::Invites&) { refresh_notices(); }));
    subscriptions_.push_back(
        globals.observe<backup::State>(this, [this](const backup::State&) { refresh_notices(); }));
    subscriptions_.push_back(globals.observe<Session>(this, [this](const Session& session) {
        // The port goes first because its answer may set or drop the lock view, and the test below
        // depends on that.
        if (port_ != nullptr) {
            port_->update_lock_screen(false);
        }
        // A change of the vault the list shows is read off the main thread, the reads of a burst
        // of changes at most once a frame; the unlock, the lock and another vault at once.
        if (record_.lock_view == nullptr && session.vault != nullptr &&
            session.vault.get() == record_.listed_vault) {
            vault_changed();
            return;
        }
        reload_vault_view();
        refresh();
        // A created space waiting for its row may be listed now.
        greet_created_space();
    }));
    subscriptions_.push_back(
        globals.observe<CreatedSpaces>(this, [this](const CreatedSpaces& created) {
            // Emptying the global below is itself a change to CreatedSpaces, and this check ends
            // the round it causes.
            if (!created.value) {
                return;
            }
            // Copied before the set, since created refers to the global's value that is about to
            // be replaced.
            const CreatedSpace taken = *created.value;
            context_.globals().set(CreatedSpaces{});
            // One made while locked is never greeted.
            if (shows_unlocked()) {
                record_.created_space = taken;
                greet_created_space();
            }
        }));
    subscriptions_.push_back(globals.observe<ComputerLocked>(this, [this](const ComputerLocked&) {
        // When the computer locks, the window is hidden only if it shows the lock screen. An
        // unlocked window is left to the session change that a lock brings.
        if (record_.lock_view != nullptr) {
            record_.pending_task.cancel();
            details::hide_app(context_);
        }
    }));
    subscriptions_.push_back(
        globals.observe<shell::ShowGeneration>(this, [this](const shell::ShowGeneration&) {
            // Runs before the wave and the refresh, so a window brought back after a long absence
            // is drawn in its reset state straight away.
            reset_after_absence();
            if (record_.lock_view != nullptr && window::client_area_animations_on(context_)) {
                record_.lock_view->set_wave_generation(record_.lock_view->wave_generation() + 1);
            }
            refresh();
        }));
    subscriptions_.push_back(globals.observe<details::ForegroundContext>(
        this, [this](const details::ForegroundContext&) {
            refresh_entries();
            refresh();
        }));
    subscriptions_.push_back(
        globals.observe<code_links::Waiting>(this, [this](const code_links::Waiting&) {
            refresh_entries();
            refresh();
        }));
    // A bridge coming or going changes what the strip's fill button does.
    subscriptions_.push_back(globals.observe<details::FillRequesterGlobal>(
        this, [this](const details::FillRequesterGlobal&) {
            // Only the strip depends on the requester, so neither the entries nor the rest of the
            // window are rebuilt.
            if (list_shown()) {
                refresh_strip();
            }
        }));
    subscriptions_.push_back(globals.observe<PageRequest>(this, [this](const PageRequest&) {
        refresh_entries();
        refresh();
    }));
    subscriptions_.push_back(
        globals.observe<ShownPairingPrompt>(this, [this](const ShownPairingPrompt& shown) {
            if (shown.prompt) {
                // An open menu would stay over the prompt, so it is closed. The window takes the
                // focus itself if none of its widgets has it, or the keys that answer the prompt
                // would not arrive.
                close_menu();
                if (focusWidget() == nullptr) {
                    setFocus();
                }
            }
            refresh();
        }));
    // Decided on the focus window, not on deactivation alone: on X11 the focus passes through
    // none on its way between two of our windows.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        const bool active = focus != nullptr && focus == windowHandle();
        // Qt reports the focus-out of a hide once it has settled, which can be after the window
        // was brought forward again with its new focus (its own or a prompt's) still on its
        // way; that late report is no other program taking the focus, so the window stays.
        const bool late_focus_out = hid_with_focus_ && focus == nullptr && isVisible();
        // Good for a single focus change: cleared whatever that change was, so a later real loss
        // of focus is not excused by an old hide.
        hid_with_focus_ = false;
        if (active != active_) {
            // Updated for a late focus-out too, so that the next focus gain is still seen as a
            // change. Only the activation handling is left out.
            active_ = active;
            if (!late_focus_out) {
                on_command_window_activation(*this, context_, active, focus);
            }
        }
    });
    subscriptions_.push_back(
        context_.keys().add_key_interceptor(this, [this](const QKeyEvent& press) {
            // Keys with Ctrl, Shift or Alt are none of the prompt's business. KeypadModifier is
            // let through because Enter on the number pad carries it.
            if (press.modifiers() != Qt::NoModifier && press.modifiers() != Qt::KeypadModifier) {
                return false;
            }
            PlainKey key = PlainKey::Other;
            if (press.key() == Qt::Key_Return || press.key() == Qt::Key_Enter) {
                key = PlainKey::Enter;
            } else if (press.key() == Qt::Key_Escape) {
                key = PlainKey::Escape;
            }
            // The third field stands for a trash or purge prompt and is false on purpose: those
            // are answered as actions in install_dialog_handlers, not as raw keys.
            const DialogState state{record_.lock_view == nullptr, pairing_pending(), false};
            switch (pairing_key(state, key)) {
                case PairingKeyOutcome::Refuse:
                    answer_shown_pairing(context_, false);
                    return true;
                case PairingKeyOutcome::Ignore:
                    return true;
                case PairingKeyOutcome::PassOn:
                    break;
            }
            // Escape with nothing searched and no child view takes the window's Escape step
            // wherever the focus is, the search included; on the lock screen the lock view's own
            // binding decides first.
            if (key == PlainKey::Escape && record_.lock_view == nullptr &&
                shown_child_view(record_) == nullptr && search_->text().isEmpty()) {
                return context_.keys().dispatch(command_window::Dismiss{}, this);
            }
            return false;
        }));
    // Backspace and Right at the edges of the search text, after the pairing prompt's keys.
    subscriptions_.push_back(
        context_.keys().add_key_interceptor(this, [this](const QKeyEvent& press) {
            // Leaves the key alone while a child view or the lock screen is up, as neither has the
            // list's search field in use.
            if (!list_shown()) {
                return false;
            }
            const SearchFieldKey key = press.key() == Qt::Key_Backspace ? SearchFieldKey::Backspace
                                       : press.key() == Qt::Key_Right   ? SearchFieldKey::Right
                                                                        : SearchFieldKey::Other;
            if (key == SearchFieldKey::Other) {
                return false;
            }
            const bool modifiers =
                press.modifiers() != Qt::NoModifier && press.modifiers() != Qt::KeypadModifier;
            // A selection rules this out, even one ending at the last character. With "mail" and
            // the caret after the l it is true; with "mail" selected it is false.
            const bool caret_at_end =
                !search_->hasSelectedText() && search_->cursorPosition() == search_->text().size();
            // Comes before the handler, which decides on the record's text and could otherwise see
            // less than the field shows.
            sync_search_text();
            return on_search_key_down(record_, *this, key, modifiers, caret_at_end);
        }));
}

// Every action a dialog catches, and the two it answers, reach the window's handler here first.
void CommandWindowView::install_dialog_handlers() {
    const auto route = [this](const framework::Action& action) {
        // Built anew for every action, so a prompt that opened or closed since the last key counts
        // at once.
        const DialogState state{
            record_.lock_view == nullptr, pairing_pending(),
            record_.trash_prompt.has_value() || record_.purge_prompt.has_value()};
        switch (dialog_action(state, action.name())) {
            case DialogActionOutcome::Confirm:
                // The delete-for-good prompt answers its own Confirm.
                if (!record_.purge_prompt && record_.trash_prompt && confirm_trash_) {
                    // Passes the prompt's ids along, though the handler installed by
                    // CommandWindow::open works from the prompt itself.
                    confirm_trash_(record_.trash_prompt->ids);
                }
                return framework::Handling::Handled;
            case DialogActionOutcome::Dismiss:
                dismiss_step();
                return framework::Handling::Handled;
            case DialogActionOutcome::Caught:
                return framework::Handling::Handled;
            case DialogActionOutcome::PassOn:
                break;
        }
        return framework::Handling::Declined;
    };
    framework::KeyDispatcher& keys = context_.keys();
    // For actions the window has no use for itself: a dialog can swallow them, and otherwise they
    // are declined and go on to the next handler.
    const auto add = [&]<class A>() {
        keys.on_action<A>(this, [route](const A& action) { return route(action); });
    };
    // A dialog's catch first, then the list's own handler while the list shows.
    const auto add_list = [&]<class A>(auto handler) {
        keys.on_action<A>(this, [this, route, handler](const A& action) {
            if (route(action) == framework::Handling::Handled) {
                return framework::Handling::Handled;
            }
            // Declining while a child view or the lock screen shows lets the action reach another
            // handler.
            if (!list_shown()) {
                return framework::Handling::Declined;
            }
            return handler(action) ? framework::Handling::Handled : framework::Handling::Declined;
        });
    };
    // Up and Down belong to the open menu while there is one; the selection beneath it stays put.
    add_list.template operator()<command_window::SelectPrevious>(
        [this](const command_window::SelectPrevious&) {
            if (record_.open_menu) {
                move_menu_highlight(record_, *this, -1);
            } else {
                move_selection(record_, *this, -1);
            }
            return true;
        });
    add_list.template operator()<command_window::SelectNext>(
        [this](const command_window::SelectNext&) {
            if (record_.open_menu) {
                move_menu_highlight(record_, *this, +1);
            } else {
                move_selection(record_, *this, +1);
            }
            return true;
        });
    // A false from jump_selection turns into Declined. It depends on the search text, so the
    // record is brought in line with the field first.
    add_list.template operator()<command_window::Jump>([this](const command_window::Jump& jump) {
        sync_search_text();
        return jump_selection(record_, *this, jump.only_empty_search, jump.target);
    });
    add_list.template operator()<command_window::Extend>(
        [this](const command_window::Extend& extend) {
            extend_selection(record_, *this, extend.direction);
            return true;
        });
    // Passes on both what the binding asks for and where the caret really is, so trash_selected
    // can tell a delete meant for the item from one meant for the text.
    add_list.template operator()<command_window::Delete>([this](const command_window::Delete& key) {
        sync_search_text();
        const bool at_end =
            search_->cursorPosition() == search_->text().size() && !search_->hasSelectedText();
        return trash_selected(record_, *this, TrashRequest{key.caret_at_end, at_end});
    });
    add_list.template operator()<command_window::ToggleArchive>(
        [this](const command_window::ToggleArchive&) {
            callouts().toggle_archive(record_, action_targets(record_));
            return true;
        });
    add_list.template operator()<command_window::ChooseSpace>(
        [this](const command_window::ChooseSpace& choose) {
            choose_scope_by_number(record_, *this, choose.number);
            return true;
        });
    // Opens the generator over whatever shows; inside it the generator's own ctrl-g wins.
    keys.on_action<command_window::GeneratePassword>(
        this, [this, route](const command_window::GeneratePassword& a) {
            if (route(a) == framework::Handling::Handled) {
                return framework::Handling::Handled;
            }
            // Registered without add_list because it also has to work over a child view, so the
            // locked case is tested here by hand.
            if (record_.lock_view != nullptr) {
                return framework::Handling::Declined;
            }
            generator::open_generator(*this, context_);
            return framework::Handling::Handled;
        });
    // Gives CreateItem the dialog's catch and nothing more; without a dialog the action is
    // declined here.
    add.template operator()<command_window::CreateItem>();
    add_list.template operator()<command_window::Confirm>([this](const command_window::Confirm&) {
        if (record_.open_menu) {
            confirm_menu_row(record_, *this);
        } else {
            command::confirm(record_, *this);
        }
        return true;
    });
    add_list.template operator()<item_details::OpenActions>(
        [this](const item_details::OpenActions&) {
            open_actions(record_, *this);
            return true;
        });
    add_list.template operator()<item_details::Edit>([this](const item_details::Edit&) {
        run_action_on_selection(record_, *this, ItemAction::Edit);
        return true;
    });
    add_list.template operator()<item_details::ToggleFavorite>(
        [this](const item_details::ToggleFavorite&) {
            run_action_on_selection(record_, *this, ItemAction::ToggleFavorite);
            return true;
        });
    add_list.template operator()<item_details::TogglePin>([this](const item_details::TogglePin&) {
        (void)details::set_view_pinned(*this, context_);
        return true;
    });
    add_list.template operator()<item_share::Share>([this](const item_share::Share&) {
        run_action_on_selection(record_, *this, ItemAction::Share);
        return true;
    });
    // Escape: the dialog's step when one shows, else the window's own.
    keys.on_action<command_window::Dismiss>(this, [this, route](const command_window::Dismiss& a) {
        if (route(a) == framework::Handling::Handled) {
            return framework::Handling::Handled;
        }
        // The menu comes after the dialog and before the window's own step, so one Escape closes
        // the menu and it takes another to go further.
        if (record_.open_menu && list_shown()) {
            dismiss_menu(record_, *this);
            return framework::Handling::Handled;
        }
        dismiss_step();
        return framework::Handling::Handled;
    });
    // Does not pass through route, so locking works even with a dialog open.
    keys.on_action<LockVault>(this, [this](const LockVault&) {
        lock_and_show(context_, *this);
        return framework::Handling::Handled;
    });
}

// On the lock screen there is nothing to step back through, so the window hides. Otherwise the
// free function picks the step from the record, which needs the current search text first.
void CommandWindowView::dismiss_step() {
    if (record_.lock_view != nullptr) {
        hide_command_window();
        return;
    }
    sync_search_text();
    command::dismiss_step(record_, *this);
}

void CommandWindowView::sync_search_text() {
    // A text set on the field rather than typed reaches the record here, without a rebuild.
    const QString shown = search_->text();
    // Text made of spaces alone falls between the two branches: with "mail" on the record and "  "
    // in the field, the record keeps "mail". An empty field clears it.
    if (shown != record_.search_text && !shown.trimmed().isEmpty()) {
        record_.search_text = shown;
    } else if (shown.isEmpty()) {
        record_.search_text.clear();
    }
}

bool CommandWindowView::list_shown() const {
    return record_.lock_view == nullptr && shown_child_view(record_) == nullptr;
}

// For changes to which entries belong in the list or how they rank; redraw is enough when only the
// look of the window changed.
void CommandWindowView::rebuild_list() {
    refresh_entries();
    refresh();
}

void CommandWindowView::redraw() {
    refresh();
}

void CommandWindowView::refresh_strip() {
    // The selected entry's flags are read from the vault. While another thread holds it the strip
    // stays as it was and is brought in line once the vault is free: a key never waits for it.
    if (const ListEntry* entry = selected_entry(record_);
        entry != nullptr &&
        !details::action_flags_at_hand(context_, record_.action_flags, entry->id)) {
        const Session* session = context_.globals().find<Session>();
        // One waiter at a time, and none without a vault. It takes the lock and releases it at
        // once, just to learn when the vault is free.
        if (session != nullptr && session->vault != nullptr && !strip_wait_.active()) {
            strip_wait_ = context_.pool()
                              .run([vault = session->vault] { return vault->lock().has_value(); })
                              .then(this, [this](framework::TaskResult<bool>) {
                                  // A child view or the lock screen may have come up during the
                                  // wait, and the strip is then not on screen.
                                  if (list_shown()) {
                                      refresh_strip();
                                  }
                              });
        }
        return;
    }
    // The flags are at hand or nothing is selected, so a waiter from an earlier selection must not
    // rebuild the strip a second time.
    strip_wait_.cancel();
    // The two callbacks are asked while row_actions runs, so the details module supplies the
    // answers without the strip's logic knowing it. The key labels come from the keymap on every
    // refresh and so follow a changed binding.
    StripSources sources;
    sources.fill_action = [this](std::size_t entry_index) {
        return details::fill_actions_for_item(record_, context_, entry_index);
    };
    sources.offers_item_action = [this](const ListEntry& entry) {
        const std::optional<ItemMenuSubject> subject = callouts().item_subject(record_, entry);
        return subject && !details::item_menu_actions(*subject).empty();
    };
    const framework::Keymap& keymap = context_.keymap();
    sources.toggle_archive_keys = key_hint(keymap, command_window::ToggleArchive{});
    sources.delete_keys = key_hint(keymap, command_window::Delete{true});
    sources.open_actions_keys = key_hint(keymap, item_details::OpenActions{});
    strip_->set_state(row_actions(record_, sources));
}

void CommandWindowView::focus_menu() {
    if (record_.open_menu && menu_layer_->box() != nullptr) {
        menu_layer_->box()->setFocus();
    }
}

// True only if a closer was installed and it says that it closed something.
bool CommandWindowView::close_side_panel() {
    return side_panel_closer_ && side_panel_closer_();
}

void CommandWindowView::show_search_text() {
    // setText emits textChanged, and this text comes from the record and is no edit. The blocker
    // lifts by itself at the end of the function.
    const QSignalBlocker quiet(search_);
    search_->setText(record_.search_text);
}

void CommandWindowView::focus_search() {
    search_->setFocus();
}

void CommandWindowView::confirm_trash(const std::vector<vault::ItemId>& ids) {
    if (confirm_trash_) {
        confirm_trash_(ids);
    }
}

bool CommandWindowView::code_link_waiting() const {
    return command::code_link_waiting(context_.globals()).has_value();
}

// Setting the empty value also reaches the observer in subscribe, which rebuilds and redraws the
// list, so nothing more is needed here.
void CommandWindowView::drop_code_links() {
    context_.globals().set(code_links::Waiting{});
}

double CommandWindowView::window_viewport() const {
    // Before the first layout the content has no height, and a zero would leave no room for rows
    // to callers that measure with it. The full unlocked height of 540 stands in until then.
    return content_->height() > 0 ? content_->height() : unlocked_height;
}

double CommandWindowView::covered_foot() const {
    return list_->covered_foot();
}

// The pending task is cancelled so that it cannot act on a window that is no longer shown.
void CommandWindowView::hide_command_window() {
    record_.pending_task.cancel();
    details::hide_app(context_);
}

void CommandWindowView::close_menu() {
    // Read before the call that clears it. With no menu open the focus stays where it is and
    // nothing is drawn.
    const bool was_open = record_.open_menu.has_value();
    command::close_menu(record_);
    if (was_open) {
        focus_search();
        redraw();
    }
}

void CommandWindowView::update_lock_screen(bool prompt_hello) {
    if (port_ != nullptr) {
        port_->update_lock_screen(prompt_hello);
    }
}

// A view locks the window, null unlocks it. Replacing one lock view by another takes the first
// branch again, and null on an unlocked window changes no size and just refreshes.
void CommandWindowView::set_lock_view(std::unique_ptr<LockView> view) {
    const bool was_locked = record_.lock_view != nullptr;
    if (view != nullptr) {
        // The record and the search text are emptied before the lock view goes up, so nothing
        // searched or selected while unlocked is still there after the next unlock.
        clear_for_lock(record_);
        search_->clear();
        record_.lock_view = std::move(view);
        // A LockView need not have a widget, so the layout is touched only when there is one. The
        // widget becomes a child of the content, while the record owns the LockView.
        if (QWidget* widget = record_.lock_view->widget()) {
            widget->setParent(content_);
            content_->layout()->addWidget(widget);
        }
        resize_command_window(locked_width, locked_box(record_.lock_view->help_shown()).height(),
                              150ms);
    } else if (was_locked) {
        record_.lock_view.reset();
        record_.pending_task.cancel();
        // Done after lock_view was reset, since the unlocked size belongs to the list that refresh
        // then draws.
        resize_command_window(unlocked_width, unlocked_height, 180ms);
    }
    played_wave_ = 0;
    refresh();
}

void CommandWindowView::resize_command_window(double width, double height,
                                              std::chrono::nanoseconds duration) {
    // Animated only while the window is active; otherwise it takes the size at once.
    if (!isActiveWindow()) {
        // An animation still running would go on changing the size after it was set here, so it is
        // stopped first.
        record_.resize_task.cancel();
        window::set_window_size(this, width, height);
        return;
    }
    // May yield no task. An empty one is then stored, so the record does not hold on to the handle
    // of an earlier resize.
    auto task = window::animate_window(*this, context_, width, height, duration);
    record_.resize_task = task ? std::move(*task) : framework::ForegroundTask();
}

// The free function decides from the record, the time and whether the window is pinned. If it did
// reset, the field is cleared to match, and the entries are rebuilt before the redraw and the
// focus. The result tells callers whether anything happened.
bool CommandWindowView::reset_after_absence() {
    const bool reset = command::reset_after_absence(record_, context_.scheduler().now(),
                                                    is_pinned(context_.globals()));
    if (reset) {
        search_->clear();
        refresh_entries();
        refresh();
        focus_current_view();
    }
    return reset;
}

// The child view in front gets the focus, else the search field. Call it after the child views
// have changed, as it looks at what is shown now.
void CommandWindowView::focus_current_view() {
    if (ChildView* view = shown_child_view(record_)) {
        view->focus();
        return;
    }
    search_->setFocus();
}

void CommandWindowView::hideEvent(QHideEvent* event) {
    // Spontaneous events come from the window system, such as minimising, and do not count. The
    // flag marks a hide by the program itself while the window was active; the focus handler in
    // subscribe uses it to recognise the late focus-out.
    if (!event->spontaneous() && active_) {
        hid_with_focus_ = true;
    }
    QWidget::hideEvent(event);
}

}  // namespace vorlamen::command
