#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "design/menu.h"
#include "framework/app_context.h"
#include "framework/subscription.h"
#include "settings/core/setting_changes.h"
#include "settings/core/settings_state.h"
#include "settings/window/dialog_slot.h"

namespace vorlamen::shell::shortcut {
class Recorder;
}

namespace vorlamen::settings {

class SettingsMenuButton;
class PageView;
class Frame;

// The open settings window, while there is one (`set_open_window`).
struct OpenWindow {
    QPointer<QWidget> window;
};

// The view of the most recently built settings window; resolves to null once it has gone.
struct OpenSettingsView {
    QPointer<class SettingsWindow> view;
};

// What the space page fills at start-up: its answer to a new spaces list (the page of a space
// that left closes, a space waiting for the list opens). Empty: the window only redraws.
struct SpaceWindowSlots {
    void (*spaces_store_changed)(SettingsWindow& window) = nullptr;
};

// Replaces `OpenWindow` with `window` (null: none) and notifies.
void set_open_window(framework::AppContext& context, QWidget* window);

// The settings window's view, which is its window too: the navigation, the header, the body of
// the current page and the popup of the open menu, drawn from the state it holds. A change of
// the state refreshes the widgets in place; a page's widgets are built again only when the page
// changes. The key context "SettingsWindow" takes escape (`Dismiss`) and ctrl-w
// (`CloseWindow`). Main thread.
class SettingsWindow final : public QWidget {
    Q_OBJECT

  public:
    // `return_to` is brought forward when this window closes while the vault is open.
    SettingsWindow(framework::AppContext& context, SettingsWindowState state,
                   std::shared_ptr<SettingEffects> effects, QWidget* return_to);
    ~SettingsWindow() override;

    [[nodiscard]] framework::AppContext& context() const noexcept { return context_; }
    [[nodiscard]] const SettingsWindowState& state() const noexcept { return state_; }
    [[nodiscard]] SettingsController& controller() noexcept { return controller_; }
    // The shortcut recorder, made when a page first asks for it.
    [[nodiscard]] shell::shortcut::Recorder* recorder();
    [[nodiscard]] QScrollArea* body() const noexcept { return body_; }
    [[nodiscard]] PageView* page_view() const noexcept { return page_view_; }
    [[nodiscard]] QWidget* return_to() const noexcept { return return_to_; }
    // How many times a page's widgets were built.
    [[nodiscard]] std::size_t page_builds() const noexcept { return page_builds_; }

    // Cancels a recording, shows `page` (closing the space page and any menu) and scrolls the
    // body to the top.
    void select_page(SettingsPage page);
    // Rebuilds the extension rows from the bridge's pairings.
    void reload();
    void toggle_setting(SwitchSetting setting, bool value);
    void menu_key_action(const OpenMenu& key);
    void close_open_menu();
    void highlight_menu_item(std::size_t index);
    void save_lock_after(LockAfter value);
    void choose_password_every(PasswordEvery value);
    void set_language(LanguageChoice choice);
    // Escape: closes the open dialog (nothing while it is busy), else the open menu, else the
    // window.
    void dismiss();

    // The dialog slot (`new_dialog_input`, `close_settings_dialog`).
    [[nodiscard]] DialogFields& dialog_fields() noexcept { return dialog_fields_; }
    [[nodiscard]] const DialogFields& dialog_fields() const noexcept { return dialog_fields_; }
    // The open dialog's panel over the window, or null.
    [[nodiscard]] QWidget* dialog_panel() const noexcept { return dialog_panel_; }
    // Draws the open dialog over the page (a space dialog through the space page), or removes
    // it; called by every refresh.
    void render_dialog();
    // The confirm of the open dialog and Enter in its inputs: a space dialog goes to the space
    // page, an account dialog to the dialogs' submit.
    void submit_dialog();

    // Applies `change` to the state, then refreshes.
    void update_state(const std::function<void(SettingsWindowState&)>& change);
    // Refreshes every widget from the state; builds the page's widgets when the page changed.
    void refresh();

    // Shows `menu` (named `menu_id`) as the popup of `button`, `offset` px below it and at
    // least 8 px inside the window; called by the button while its menu is open.
    void show_popup(QWidget& button, const QString& menu_id, design::menu::Menu menu,
                    int offset = 40);
    // The popup of the open menu, or null.
    [[nodiscard]] QWidget* popup() const noexcept { return popup_; }

  protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build_page();
    void hide_popup();

    framework::AppContext& context_;
    SettingsWindowState state_;
    SettingsController controller_;
    QPointer<QWidget> return_to_;
    shell::shortcut::Recorder* recorder_ = nullptr;
    Frame* frame_ = nullptr;
    QScrollArea* body_ = nullptr;
    PageView* page_view_ = nullptr;
    std::optional<SettingsPage> built_page_;
    // The space page the body was built for, compared by address only.
    const OpenSpace* built_space_ = nullptr;
    std::size_t page_builds_ = 0;
    QPointer<design::menu::MenuView> popup_;
    QPointer<QWidget> popup_owner_;
    bool popup_claimed_ = false;
    bool refreshing_ = false;
    // Pages are built once the window is first shown, when the body has its final width.
    bool shown_ = false;
    std::vector<framework::Subscription> subscriptions_;
    DialogFields dialog_fields_;
    QPointer<QWidget> dialog_layer_;
    QPointer<QWidget> dialog_panel_;
};

// The program's effects: the lock policy and clipboard globals, the open vault's security
// record, the autostart entry, quick unlock on the account service, the bridge's hooks, the
// usage and crash-report flags, the locale with Qt's texts and the menus, and the locale call
// on the account service's run time.
[[nodiscard]] std::shared_ptr<SettingEffects> program_setting_effects(
    framework::AppContext& context);

// The effects a new window applies its changes through. Absent: the program's.
struct SettingsEffectsGlobal {
    std::shared_ptr<SettingEffects> effects;
};

// Brings the open settings window forward, or builds one over `SettingsEffectsGlobal` and the
// account service's settings file (the data folder's without a service): titled
// "Vorlamen", 955 x 827 (each side cut to the primary display's), at least 640 x 420, with the
// system's frame, placed on the pointer's monitor where the platform allows it. `return_to` is
// used only for a new window, which `OpenSettingsView` then names.
void open_settings_window(framework::AppContext& context, QWidget* return_to);

// `open_settings_window`, then the page of `page` when it is one of the seven names; any other
// text keeps the page.
void open_settings_page(framework::AppContext& context, QWidget* return_to, std::string_view page);

}  // namespace vorlamen::settings
