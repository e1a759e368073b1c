#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/prefs/prefs.h"
#include "settings/core/extension_rows.h"
#include "settings/core/menu_keys.h"
#include "settings/core/page_names.h"
#include "settings/dialogs/space_dialog.h"

class QWidget;

namespace vorlamen::sync {
class AccountService;
}

namespace vorlamen::settings {

class SettingsWindow;

// The tabs of a space page, in their order.
enum class SpaceTab : std::uint8_t { People = 0, Groups = 1, Activity = 2, Rules = 3 };

// The page of one space shown inside the window while the page is Spaces. Implemented by the
// space page; the window reads it for its breadcrumbs and tab bar.
class OpenSpace {
  public:
    virtual ~OpenSpace() = default;
    // From the loaded details once they have loaded, else from the spaces list's entry.
    [[nodiscard]] virtual std::string name() const = 0;
    [[nodiscard]] virtual bool family() const = 0;
    // 0 owner, 1 admin, anything else member.
    [[nodiscard]] virtual std::uint8_t role() const = 0;
    [[nodiscard]] virtual bool details_loaded() const = 0;
    // The people who need an action, for the People tab's badge.
    [[nodiscard]] virtual std::size_t attention_count() const = 0;
    [[nodiscard]] virtual std::vector<SpaceTab> tabs() const = 0;
    // A new body of the page (a page view of the window), owned by the caller.
    [[nodiscard]] virtual QWidget* body() = 0;

    // The owners and all the people of the loaded details (0 before they load), for the leave
    // opener.
    [[nodiscard]] virtual std::size_t owner_count() const { return 0; }
    [[nodiscard]] virtual std::size_t person_count() const { return 0; }
    // The open space dialog's panel, built for the window's dialog layer (null: nothing drawn),
    // and its confirm. Until the space page fills them they draw nothing and start nothing.
    [[nodiscard]] virtual QWidget* render_space_dialog(SettingsWindow& /*window*/,
                                                       const space::SpaceDialog& /*dialog*/) {
        return nullptr;
    }
    virtual void submit_space_dialog(SettingsWindow& /*window*/,
                                     const space::SpaceDialog& /*dialog*/) {}
    // Clears what the page keeps for its open dialog; called as the window closes the dialog.
    virtual void clear_dialog_state() {}
};

// An invitation being answered from the window.
struct Answering {
    MenuId invitation;
    bool join = true;
};

namespace space {
// What a newly created space's page says first: the invitations that went out with it, or the
// addresses whose invitations did not.
struct Created {
    std::uint64_t invitations_sent = 0;
};
struct CreatedFailed {
    std::vector<std::string> emails;
};
}  // namespace space

// A space to show once the spaces list holds it, with a notice for its page.
struct PendingSpace {
    MenuId space;
    std::optional<std::variant<space::Created, space::CreatedFailed>> notice;
};

// The plain state of the settings window, each field as the window starts it. The view keeps
// it; the controller changes it; the pages are drawn from it.
struct SettingsWindowState {
    SettingsPage page = SettingsPage::General;
    std::unique_ptr<OpenSpace> open_space;
    std::optional<OpenMenu> open_menu;
    std::optional<std::size_t> menu_highlight;  // the entry the pointer last entered
    bool busy = false;                          // an account or space operation runs
    std::optional<Answering> answering;
    std::optional<PendingSpace> pending_space;
    std::vector<ExtensionRow> extensions;
    // The pairing whose last removal failed, until the next removal or reload.
    std::optional<std::string> failed_removal;
    std::optional<SwitchSetting> failed_switch;  // the switch whose last change failed

    // The values the switches and menus show: read when the window opens, then changed only
    // by a change that succeeded.
    bool quick_unlock = false;
    bool lock_with_computer = true;
    bool clear_clipboard = true;
    bool submit_after_fill = true;
    bool automatic_updates = true;
    bool beta_updates = false;
    bool usage_analytics = true;
    bool crash_reports = true;
    LockAfter lock_after = LockAfter::OneHour;
    PasswordEvery password_every = PasswordEvery::TwoWeeks;
    bool breach_check = false;
    bool open_at_login = false;

    // The account service the window took when it opened (null without one), and the settings
    // file every change loads and saves: the service's, or the one the window was given.
    std::shared_ptr<sync::AccountService> accounts;
    std::filesystem::path settings_file;
};

}  // namespace vorlamen::settings
