/*
 * Supplies the settings window's page functions, a block for failed loads, the header of the
 * spaces list, and the actions that remove an extension or answer an invitation. The page
 * functions reach the window through a slots object in the app globals. An answer runs in three
 * stages: the window state is marked busy, the request runs on the account service's runtime, and
 * a continuation reports the outcome and drops a settled invitation from the list in the globals.
 * The busy flag in the window state keeps a second answer from starting meanwhile.
 */
#include <QHBoxLayout>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "account/accounts.h"
#include "base/i18n/translate.h"
#include "design/buttons.h"
#include "design/kit/theme_set.h"
#include "framework/future.h"
#include "platform/log.h"
#include "session/session.h"
#include "settings/elements/person_rows.h"
#include "settings/pages/extension_removal.h"
#include "settings/pages/pages.h"
#include "settings/pages/row_texts.h"
#include "settings/stores/stores.h"
#include "settings/window/controls.h"
#include "settings/window/settings_window.h"
#include "sync/spaces/space_calls.h"
#include "sync/spaces/space_invites.h"
#include "window/invitation_answer.h"

namespace vorlamen::settings {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// The window as the end of an answer sees it.
class AnswerWindow final : public window::InvitationAnswerWindow {
  public:
    explicit AnswerWindow(SettingsWindow& window) : window_(window) {}
    const QWidget* widget() const override { return &window_; }
    // Undoes what `start_invitation_answer` set. Both fields go in one update, and `busy` has to
    // be cleared here because `start_invitation_answer` returns early for as long as it is set.
    void end_answering() override {
        window_.update_state([](SettingsWindowState& state) {
            state.busy = false;
            state.answering.reset();
        });
    }
    // The namespace is spelled out because the plain name would find this member, which takes no
    // argument, and not the free function.
    void refresh_spaces_store() override { settings::refresh_spaces_store(window_.context()); }
    void redraw() override { window_.refresh(); }

  private:
    SettingsWindow& window_;
};

// The globals give out the list as const, so a changed copy replaces it whole. Without a stored
// list nothing is written, and an id that is not in the list leaves its entries as they were.
void remove_invitation(framework::AppContext& context, const vault::IdBytes& id) {
    const auto* invites = context.globals().find<sync::Invites>();
    if (invites == nullptr) {
        return;
    }
    sync::Invites changed = *invites;
    std::erase_if(changed.invitations, [&id](const sync::SpaceInvitation& invitation) {
        return invitation.invitation_id == id;
    });
    context.globals().set(std::move(changed));
}

// True only when the store currently holds a list with at least one space. Whatever else the
// store's variant may hold counts as no spaces.
bool lists_spaces(SettingsWindow& window) {
    const auto* spaces = std::get_if<std::vector<Space>>(
        &store_value<std::vector<Space>>(window.context().globals()));
    return spaces != nullptr && !spaces->empty();
}

// An open menu is closed even when no hook is installed; in that case nothing else happens.
void create_space(SettingsWindow& window) {
    window.close_open_menu();
    const auto* hooks = window.context().globals().find<SettingsPagesHooks>();
    if (hooks != nullptr && hooks->open_create_space_window) {
        hooks->open_create_space_window(window);
    }
}

}  // namespace

// A clock set in the hooks wins over the system clock, which lets a caller fix the time the pages
// see. The nanoseconds fit in 32 bits because a fraction of a second is at most 999,999,999.
Instant pages_now(const framework::AppGlobals& globals) {
    const auto* hooks = globals.find<SettingsPagesHooks>();
    const platform::Clock& clock =
        hooks != nullptr && hooks->clock != nullptr ? *hooks->clock : platform::system_clock();
    const platform::RealtimeReading reading = clock.read();
    return Instant{reading.seconds, static_cast<std::uint32_t>(reading.nanoseconds)};
}

// The functions are matched to the slots by position, so their order here must follow the
// declaration of `SettingsPageSlots`.
void install_settings_pages(framework::AppContext& context) {
    context.globals().set(SettingsPageSlots{&autofill_page, &spaces_page, &render_devices_page,
                                            &shortcut_row, &lists_spaces, &create_space});
}

// The block is returned without a parent, so the caller has to place it in a layout or delete it.
// `id` names the block as a whole, while the message and button inside keep the same names in each
// block.
QWidget* load_failed_block(SettingsWindow& window, const QString& id) {
    const auto& globals = window.context().globals();
    auto* block = new QWidget;
    block->setObjectName(id);
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    auto* message = new person_rows::OneLine(hint_style(globals),
                                             text(i18n::translate("settingsWindow.loadFailed")));
    message->setObjectName(QStringLiteral("load-failed"));
    row->addWidget(message, 1);
    auto* again = design::compact_button(window.context(), QStringLiteral("try-again"),
                                         text(i18n::translate("settingsWindow.tryAgain")));
    // The window is the connection's context object, so Qt drops the connection when the window is
    // destroyed and the captured reference is not used after that.
    QObject::connect(again, &QAbstractButton::clicked, &window, [&window] { window.reload(); });
    row->addWidget(again);
    return block;
}

// The fixed cells take 132 + 88 + 28 = 248 px, the three gaps 36 px and the side margins 32 px.
// The space name gets the rest: in a header 716 px wide that is 400 px. A changed width here needs
// the same change in the rows below, or the columns drift apart.
QWidget* spaces_header_row(const framework::AppGlobals& globals) {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("spaces-header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    const design::TextStyle style{.family = QStringLiteral("Rubik"),
                                  .size_px = 12,
                                  .weight = 500,
                                  .line_height = 16,
                                  .color = design::kit::kit_color(globals, "muted.foreground")};
    row->addWidget(new person_rows::OneLine(style, text(i18n::translate("settingsWindow.space"))),
                   1);
    auto* owner = new person_rows::OneLine(style, text(i18n::translate("settingsWindow.owner")));
    owner->setFixedWidth(132);
    row->addWidget(owner);
    auto* access =
        new person_rows::OneLine(style, text(i18n::translate("settingsWindow.yourAccess")));
    access->setFixedWidth(88);
    row->addWidget(access);
    // An empty cell as wide as the rows' menu buttons, so that the columns line up.
    auto* menu_cell = new QWidget;
    menu_cell->setFixedWidth(28);
    row->addWidget(menu_cell);
    return header;
}

void remove_extension(SettingsWindow& window, std::size_t index) {
    const auto* hooks = window.context().globals().find<SettingsBridgeHooks>();
    // Without bridge hooks the row is handled with an empty `std::function`, so
    // `remove_extension_row` must expect one that cannot be called.
    const auto revoke = hooks != nullptr ? hooks->revoke_pairing
                                         : std::function<std::error_code(std::string_view)>();
    // Filled inside the callback and read right after it, which relies on `update_state` running
    // the callback before it returns.
    std::error_code error;
    window.update_state(
        [&](SettingsWindowState& state) { error = remove_extension_row(state, index, revoke); });
    if (error) {
        platform::log_failure("could not remove the extension", error.message());
    }
}

// Does nothing without an account service, a session and an open vault, or while the window is
// busy. The window shows the answer as running before the request is handed over.
void start_invitation_answer(SettingsWindow& window, const vault::IdBytes& id, bool accept) {
    framework::AppContext& context = window.context();
    const sync::Accounts service = account_service(context.globals());
    const auto* session = context.globals().find<Session>();
    if (service == nullptr || session == nullptr || session->vault == nullptr ||
        window.state().busy) {
        return;
    }
    // The name is copied now because the list may have changed by the time the answer arrives. It
    // stays empty when the id is not found.
    std::string space;
    if (const auto* invites = context.globals().find<sync::Invites>()) {
        for (const sync::SpaceInvitation& invitation : invites->invitations) {
            if (invitation.invitation_id == id) {
                space = invitation.space_name;
                break;
            }
        }
    }
    // Closing the menu in the same update as setting `busy` means no state is seen in which the
    // answer runs and the row's menu is still open.
    window.update_state([&](SettingsWindowState& state) {
        state.busy = true;
        state.answering = Answering{MenuId(id), accept};
        state.open_menu.reset();
        state.menu_highlight.reset();
    });
    using Outcome = std::expected<void, sync::AccountErrorKind>;
    auto [promise, future] = framework::make_promise<Outcome>();
    // Keeping the promise behind a `shared_ptr` lets the task be copied without copying the
    // promise itself.
    auto task = [promise = std::make_shared<framework::Promise<Outcome>>(std::move(promise)),
                 call = sync::SpaceCallContext{*service, session->vault, nullptr}, service, id,
                 accept]() mutable -> std::expected<bool, sync::AccountErrorKind> {
        // The real outcome, error included, travels through the promise. The task's own `true`
        // only says that it ran.
        promise->set_value(sync::answer_invitation(call, id, accept));
        return true;
    };
    (void)sync::run_on_api_runtime(service, std::move(task));
    // Not tied to the window: a window closed meanwhile still gets its toast and list.
    std::move(future)
        .then(context.root(),
              [&context, view = QPointer<SettingsWindow>(&window), id, accept,
               space = std::move(space)](framework::TaskResult<Outcome> result) {
                  // A task that ended without delivering a value is treated as an internal error,
                  // so the code below has one kind of outcome to deal with.
                  const Outcome outcome = result ? *result
                                                 : Outcome(std::unexpected(sync::AccountErrorKind(
                                                       sync::AccountErrorKind::Internal{})));
                  const QString message = text(invitation_answer_message(accept, outcome, space));
                  const bool joined = accept && outcome.has_value();
                  if (!view.isNull()) {
                      // Lives on the stack for this one call, so the pointer to it must not be
                      // kept. The `QPointer` check comes first because it turns null once the
                      // window is destroyed.
                      AnswerWindow answered(*view);
                      window::finish_invitation_answer(&answered, message, joined, context);
                  } else {
                      window::finish_invitation_answer(nullptr, message, joined, context);
                  }
                  // Applies with or without a window, and to some failures too: an answer refused
                  // as "expired" still takes the invitation off the list.
                  if (invitation_answer_text(accept, outcome).leaves) {
                      remove_invitation(context, id);
                  }
              })
        .detach();
}

}  // namespace vorlamen::settings
