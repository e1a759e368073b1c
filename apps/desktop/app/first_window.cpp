/*
 * Chooses the window shown at start and moves the person between signing up, onboarding and the
 * command window. With both vault files present the command window opens; otherwise the auth
 * window does, and its outcome leads to onboarding or straight to the command window. A pending
 * flag in the settings is set before onboarding and cleared when it finishes, and an observer of
 * the session uses it to bring back an unfinished onboarding when the vault is next opened. Window
 * handles and the shared lock screen live in the context's globals, so the context must outlive
 * the callbacks that capture it by reference.
 */
#include "app/first_window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <utility>

#include "account/accounts.h"
#include "account/joining/pending_recovery.h"
#include "account/usage_events.h"
#include "app/shell.h"
#include "auth/auth.h"
#include "base/entry/data_folder.h"
#include "base/globals/window_globals.h"
#include "base/prefs/prefs.h"
#include "command/command_window.h"
#include "command/form/openers.h"
#include "command/spare_keys/spare_keys_panel_view.h"
#include "command/window/command_window_view.h"
#include "locked/lock_screen.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/secret_service.h"
#include "session/session.h"
#include "shared/forward/forward.h"
#include "shared/shortcut/shortcuts.h"
#include "sync/account/account_service.h"
#include "window/frameless_window.h"
#include "window/title_bar.h"

namespace vorlamen::shell {

namespace {

constexpr std::string_view window_failure = "the window opens";

// The lock screen behind every command window of the run, with the unlock work it uses.
struct CommandWindowPort {
    // The lock screen is built from the two objects above it. Holding them by pointer keeps their
    // addresses fixed when the struct moves into the globals, and members are destroyed in reverse
    // order, so the lock screen goes first.
    std::unique_ptr<locked::AccountUnlocker> unlocker;
    std::unique_ptr<locked::AppLockedSession> session;
    std::unique_ptr<locked::LockScreen> lock_screen;
};

struct OnboardingWindow {
    // Becomes null by itself when the window is deleted, so nothing has to reset it.
    QPointer<QWidget> window;
};

// The account service's own path wins; the default data folder is used only when no service is
// there. Reads and writes of the pending flag both go through here, so they meet in the same file.
std::filesystem::path settings_file(framework::AppContext& context) {
    if (auto service = account_service(context.globals())) {
        return service->settings_path();
    }
    return settings_path(app_data_dir());
}

// Built on first use and then reused, so a command window that is closed and opened again gets the
// same lock screen.
command::LockScreenPort& command_window_port(framework::AppContext& context) {
    if (const auto* port = context.globals().find<CommandWindowPort>()) {
        return *port->lock_screen;
    }
    CommandWindowPort port;
    port.unlocker = std::make_unique<locked::AccountUnlocker>(context, platform::system_clock());
    port.session = std::make_unique<locked::AppLockedSession>(context);
    port.lock_screen = std::make_unique<locked::LockScreen>(
        context, *port.unlocker, *port.session,
        [&context] { open_auth_window(context, auth::AuthScreen::Recover); });
    context.globals().emplace<CommandWindowPort>(std::move(port));
    return *context.globals().find<CommandWindowPort>()->lock_screen;
}

QSize work_area_under_pointer() {
    // screenAt gives null when the pointer lies on no screen, hence the primary screen as a second
    // choice. With no screen at all the result is an empty size, which fitted_window_size takes as
    // no limit.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry().size() : QSize();
}

// A window of the application's own frame, titled, in the task bar and deleted on close,
// `wanted` fitted to the work area under the pointer and placed there. Stops the program when
// the window system gives no window.
QWidget* new_app_window(framework::AppContext& context, QSize wanted) {
    auto* window = new QWidget();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window::make_window_frameless(*window, context);
    window::set_window_title(*window);
    // windowHandle() stays null until the native window exists, so this call has to come before
    // the check.
    window->winId();  // makes the native window
    if (window->windowHandle() == nullptr) {
        platform::fatal(window_failure, "the window system made no window");
    }
    window::decorate_new_window(*window, context, true);
    // Fitted before placing, since the placement is given the final height.
    const QSize size = fitted_window_size(wanted, work_area_under_pointer());
    window::set_window_size(window, size.width(), size.height());
    window::place_on_cursor_monitor(*window, size.height());
    return window;
}

// Showing alone does not bring forward a window that is already visible behind others, so it is
// raised and activated as well.
void activate(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

// Fills vault on both paths, whatever the answer, because open_first_window goes on to look for a
// pending recovery with it.
bool vault_files_exist(framework::AppContext& context, std::filesystem::path& vault) {
    const auto service = account_service(context.globals());
    std::filesystem::path device;
    if (service) {
        vault = service->vault_path();
        device = service->device_secrets().path();
    } else {
        vault = app_data_dir() / "vault.sqlite";
        device = app_data_dir() / "device.json";
    }
    std::error_code error;
    // Both files are needed: a vault without its device file counts as no vault. The error_code
    // overloads do not throw, and a path that cannot be examined reads as absent.
    return std::filesystem::exists(vault, error) && std::filesystem::exists(device, error);
}

std::optional<bool> shortcuts_supported(const framework::AppGlobals& globals) {
    // Without the `Shortcuts` global nothing is known of their support.
    const std::optional<shortcut::CurrentShortcut> current = shortcut::current_shortcut(globals);
    // Unknown is kept apart from unsupported, so onboarding_steps can tell the two cases apart.
    if (!current) {
        return std::nullopt;
    }
    return current->supported;
}

void finish_onboarding(framework::AppContext& context, const QPointer<QWidget>& window) {
    record_usage({UsageEventKind::OnboardingFinished, 0, 0});
    // Cleared before any window changes, so a later opening of the vault does not bring the
    // onboarding back.
    save_onboarding_pending(settings_file(context), false);
    // The command window is shown or created before the onboarding window closes, so the program
    // is not left without a window in between.
    if (command_window(context.globals()) != nullptr) {
        show_app(context);
    } else {
        open_command_window(context);
    }
    if (!window.isNull()) {
        window->close();
    }
}

// Leaves the handle empty before the close: until its deferred delete the closed window would
// otherwise still be the one that the lock screen and the openers show and bring forward.
void close_command_window(framework::AppContext& context) {
    if (QWidget* command = command_window(context.globals())) {
        set_command_window_handle(context, nullptr);
        command->close();
    }
}

}  // namespace

std::vector<BrowserKind> paired_browser_kinds(framework::AppContext& context) {
    const auto& names = shell_hooks(context.globals()).paired_client_names;
    // The hook is optional; without it no browser is reported as paired.
    if (!names) {
        return {};
    }
    return browser_kinds(names(context));
}

QSize fitted_window_size(QSize wanted, QSize work_area) noexcept {
    if (work_area.isEmpty()) {
        return wanted;
    }
    // Limits width and height separately: 1000 by 800 wanted on a work area of 1366 by 728 gives
    // 1000 by 728.
    return wanted.boundedTo(work_area);
}

void open_first_window(framework::AppContext& context) {
    std::filesystem::path vault;
    if (vault_files_exist(context, vault)) {
        open_command_window(context);
        return;
    }
    // Reached when either file is missing. A recovery that was started but not finished resumes on
    // its own screen instead of offering a new account.
    const bool recovering = account::joining::read_pending_recovery(vault).has_value();
    open_auth_window(context, recovering ? auth::AuthScreen::Recover : auth::AuthScreen::SignUp);
}

void open_command_window(framework::AppContext& context) {
    // An existing window skips the building and is just shown, so the openers and the spare keys
    // panel are installed once per window.
    if (command_window(context.globals()) == nullptr) {
        command::CommandWindowView* window =
            command::CommandWindow::open(context, &command_window_port(context));
        command::form::install_item_form_openers(*window, context);
        command::spare_keys::install_spare_keys_panel(*window, context);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    show_app(context);
}

void open_auth_window(framework::AppContext& context, auth::AuthScreen screen) {
    QWidget* window = new_app_window(context, auth_window_size);
    auth::Auth* root = auth::AuthWindow_new(screen, std::nullopt, *window, context);
    root->check_keyring(
        [] { return platform::secret_service_answers(platform::desktop_secret_service()); });
    // The next window opens before this one closes. The guarded pointer covers the case that this
    // window has been deleted by the time the event arrives.
    root->set_on_event([&context, window = QPointer<QWidget>(window)](auth::AuthEvent event) {
        if (event == auth::AuthEvent::Finished) {
            open_command_window(context);
        } else {
            // A created account and one joined by signing in on this device both get the
            // onboarding: the new device has no import, extension or shortcut set up yet.
            save_onboarding_pending(settings_file(context), true);
            open_onboarding_window(context);
        }
        if (!window.isNull()) {
            window->close();
        }
    });
    activate(*window);
}

void open_onboarding_window(framework::AppContext& context) {
    const auto& make_view = shell_hooks(context.globals()).onboarding_view;
    // Without a registered view there is nothing to show, so the person goes straight to the
    // command window; the pending flag is left as it is.
    if (!make_view) {
        open_command_window(context);
        return;
    }
    const OnboardingStart start{onboarding_steps(shortcuts_supported(context.globals())),
                                paired_browser_kinds(context)};
    QWidget* window = new_app_window(context, onboarding_window_size);
    const QPointer<QWidget> guarded(window);
    QWidget* view =
        make_view(context, start, [&context, guarded] { finish_onboarding(context, guarded); });
    // A view that could not be made gives up the still hidden, empty window and falls back to the
    // command window.
    if (view == nullptr) {
        window->deleteLater();
        open_command_window(context);
        return;
    }
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    // Recorded before the window is shown, so that onboarding_window_open already answers true and
    // the session observer does not open a second one.
    context.globals().set(OnboardingWindow{window});
    activate(*window);
}

bool onboarding_window_open(const framework::AppGlobals& globals) {
    const auto* open = globals.find<OnboardingWindow>();
    return open != nullptr && !open->window.isNull();
}

void install_onboarding_observer(framework::AppContext& context) {
    // A vault already open when the observer is installed counts as seen, so the next notice does
    // not pass for an opening.
    const Session* session = context.globals().find<Session>();
    // Whether the vault was open at the last notice: only its opening counts.
    auto was_open = std::make_shared<bool>(session != nullptr && session->vault != nullptr);
    context.globals()
        .observe<Session>(context.root(),
                          [&context, was_open](const Session& now) {
                              // Only the change from closed to open counts: notices of closed,
                              // open, open give false, true, false. The remembered state is
                              // updated before the early return, so an opening that is ignored is
                              // not taken for a new one later.
                              const bool opened = now.vault != nullptr && !*was_open;
                              *was_open = now.vault != nullptr;
                              if (!opened || onboarding_window_open(context.globals()) ||
                                  !shell_hooks(context.globals()).onboarding_view ||
                                  !load_prefs(settings_file(context)).onboarding_pending) {
                                  return;
                              }
                              // The command window goes first and its handle is emptied, so
                              // finish_onboarding later finds none and opens a new one.
                              close_command_window(context);
                              open_onboarding_window(context);
                          })
        .detach();
}

}  // namespace vorlamen::shell
