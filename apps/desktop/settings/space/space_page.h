#pragma once

// The page of one space inside the settings window: its load, its tabs, the notice and the tab
// content. Main thread.

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <string>
#include <vector>

#include "design/elements/small_elements.h"
#include "framework/app_context.h"
#include "settings/core/settings_state.h"
#include "settings/space/space_page_state.h"

namespace vorlamen::settings {
class SettingsWindow;
}

namespace vorlamen::design::kit {
class TextInput;
}

namespace vorlamen::settings::space {

class SpacePage final : public OpenSpace {
  public:
    SpacePage(SettingsWindow& window, SpacePageState state);

    [[nodiscard]] std::string name() const override { return state_.name; }
    [[nodiscard]] bool family() const override { return state_.family; }
    [[nodiscard]] std::uint8_t role() const override { return page_rank(state_.role); }
    [[nodiscard]] bool details_loaded() const override { return state_.loaded() != nullptr; }
    [[nodiscard]] std::size_t attention_count() const override {
        return page_attention_count(state_);
    }
    [[nodiscard]] std::vector<SpaceTab> tabs() const override { return page_tabs(state_); }
    // A new view of the page; the caller owns it.
    [[nodiscard]] QWidget* body() override;
    [[nodiscard]] std::size_t owner_count() const override;
    [[nodiscard]] std::size_t person_count() const override;
    // The open space dialog's panel and its confirm (`space_dialogs`, `submit_dialog`).
    [[nodiscard]] QWidget* render_space_dialog(SettingsWindow& window,
                                               const SpaceDialog& dialog) override;
    void submit_space_dialog(SettingsWindow& window, const SpaceDialog& dialog) override;
    // Drops the invite input.
    void clear_dialog_state() override;

    // Makes the invite dialog's input, replacing any earlier one, and focuses it.
    void make_invite_input();
    [[nodiscard]] design::kit::TextInput* invite_input() const noexcept {
        return invite_input_.data();
    }

    [[nodiscard]] bool shows(const vault::IdBytes& space_id) const noexcept {
        return state_.shows(space_id);
    }
    [[nodiscard]] const SpacePageState& state() const noexcept { return state_; }
    [[nodiscard]] SpacePageState& state() noexcept { return state_; }

  private:
    SettingsWindow& window_;
    SpacePageState state_;
    // A sync that changed spaces reloads the page.
    std::vector<framework::Subscription> subscriptions_;
    QPointer<design::kit::TextInput> invite_input_;
};

// The open space page of `state`, or null.
[[nodiscard]] SpacePage* open_space_page(const SettingsWindowState& state);

// Opens the page of `space_id` when the spaces store holds it, on People, then loads it.
void show_space_page(SettingsWindow& window, const vault::IdBytes& space_id);

// Starts the open page's load; nothing without a page, while the vault is locked, or without
// an account service. The page keeps what it shows until the result comes.
void reload_space(SettingsWindow& window);

// The tab a click chose; the page's notice and open menu stay.
void select_tab(SettingsWindow& window, SpaceTab tab);

// Writes a rule at once and sends the space's rules; a failure puts the previous ones back and
// shows the error.
void toggle_space_rule(SettingsWindow& window, RuleSetter setter, bool on);

// The page's reaction to a sync that changed spaces or people.
void reload_open_space_page(SettingsWindow& window);

// The window's answer to a new spaces list: closes the page once the list no longer holds its
// space (left, deleted, removed); opens the pending space once the list holds it, with the
// pending notice.
void spaces_store_changed(SettingsWindow& window);

// Fills the spaces page's openers with these.
void install_space_page(framework::AppContext& context);

}  // namespace vorlamen::settings::space
