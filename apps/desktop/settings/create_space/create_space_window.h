#pragma once

// The create-space window: a three-step wizard (who the space is for, its name, the people to
// invite) whose confirmation starts the work that creates the space and sends the invitations,
// then hands over to the settings window or the command window. At most one at a time, and only
// while the vault is open. Main thread.

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <string>
#include <vector>

#include "design/chip_field.h"
#include "design/kit/text_input.h"
#include "framework/app_context.h"
#include "framework/subscription.h"
#include "settings/create_space/create_space_state.h"
#include "vault/base/transcript.h"
#include "window/title_bar.h"

namespace vorlamen::design {
class TextLabel;
}

namespace vorlamen::settings::create_space {

// The open window, or none.
struct OpenCreateSpaceWindow {
    QPointer<QWidget> window;
};

// The window and its view.
class CreateSpace final : public QWidget {
    Q_OBJECT

  public:
    CreateSpace(framework::AppContext& context, QWidget* opener, bool from_command_window);
    ~CreateSpace() override;

    [[nodiscard]] const CreateSpaceState& state() const noexcept { return state_; }

    void next();
    void back();
    void choose_kind(SpaceKind kind);
    // From the work, in order: the phase, then the hand-over once.
    void set_phase(CreatePhase phase);
    void finish_create_space(const std::vector<std::string>& failed, const vault::IdBytes& space_id,
                             std::size_t total);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void act(Effect effect);
    void start_creating();
    void build_step();
    void refresh();
    // The buttons side by side while both labels fit the wizard's width, else Next over Back.
    void fit_buttons();
    // Sets an input's text without its change handling running.
    void show_text(design::kit::TextInput& input, const std::string& text);
    design::ChipField people_field() const;

    framework::AppContext& context_;
    CreateSpaceState state_;
    QPointer<QWidget> opener_;
    std::vector<framework::Subscription> subscriptions_;
    bool setting_text_ = false;
    std::optional<CreateStep> built_step_;

    design::kit::TextInput* name_input_;
    design::kit::TextInput* people_input_;
    design::TextLabel* counter_;
    design::TextLabel* title_;
    design::TextLabel* description_;
    QWidget* step_ = nullptr;
    // The wizard's column inside the title bar's frame, and the height the window was fitted to.
    QVBoxLayout* root_ = nullptr;
    window::HeightCell height_;
    design::TextLabel* name_error_ = nullptr;
    design::TextLabel* preview_subject_ = nullptr;
    design::TextLabel* preview_text_ = nullptr;
    design::ChipFieldView* chips_ = nullptr;
    design::TextLabel* people_notice_ = nullptr;
    std::vector<QWidget*> purpose_cards_;
    design::TextLabel* failed_;
    QBoxLayout* buttons_ = nullptr;
    QWidget* back_;
    QWidget* next_;
};

// Opens the window, or brings the open one forward (its arguments then unused); nothing while
// the vault is locked. `opener` comes forward again when the window goes.
void open_create_space_window(framework::AppContext& context, QWidget* opener,
                              bool from_command_window);

// Fills the spaces page's create-space entry.
void install_create_space(framework::AppContext& context);

}  // namespace vorlamen::settings::create_space
