#pragma once

// The spare-keys card and its invite part on screen, over the command window's list: the card
// at the list's foot (hidden while a banner takes that place), and the invite part's backdrop
// and menu above everything else there. The card is built again only when what it shows
// changes; the invite part's e-mail field lives as long as the view.

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "command/spare_keys/spare_keys_panel.h"
#include "design/kit/button.h"
#include "framework/app_context.h"
#include "framework/app_globals.h"

namespace vorlamen::command {
class CommandWindowView;
}  // namespace vorlamen::command

namespace vorlamen::command::details {
class RecipientField;
class SendButton;
}  // namespace vorlamen::command::details

namespace vorlamen::command::spare_keys {

// The accent button of a spare key's action: 2.25 rem high, the key colours, the label in Rubik
// 14 px at weight 500. The caller attaches the click.
[[nodiscard]] design::kit::Button* key_button(const framework::AppGlobals& globals,
                                              const QString& id, const QString& label,
                                              QWidget* parent = nullptr);

class SpareKeysPanelView final : public QWidget {
  public:
    // Over `area` (the list's area, which it follows in size). `opaque`: the window is drawn
    // without the desktop's transparency.
    SpareKeysPanelView(const framework::AppGlobals& globals, std::shared_ptr<SpareKeysPanel> panel,
                       QWidget* area, bool opaque);

    // Brings the widgets in line with the panel; `banner` hides the card for the foot's banner.
    void render(bool banner);

    [[nodiscard]] QWidget* card() const noexcept { return card_; }
    [[nodiscard]] QWidget* invite_layer() const noexcept { return layer_; }
    [[nodiscard]] QWidget* invite_menu() const noexcept { return menu_; }
    [[nodiscard]] QLineEdit* email() const noexcept { return email_; }
    [[nodiscard]] design::kit::Button* action_button() const noexcept { return action_; }
    [[nodiscard]] SpareKeysPanel& panel() const noexcept { return *panel_; }
    // How many times the card's content was built.
    [[nodiscard]] std::size_t card_builds() const noexcept { return card_builds_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void build_card(const SpareKeysCard& card);
    void render_invite();
    void place();

    const framework::AppGlobals& globals_;
    std::shared_ptr<SpareKeysPanel> panel_;
    QWidget* area_;
    bool opaque_;
    QWidget* card_;
    design::kit::Button* action_ = nullptr;
    // What the card was built from: the card and the resend's loading state.
    std::optional<SpareKeysCard> shown_;
    bool shown_resending_ = false;
    std::size_t card_builds_ = 0;
    QWidget* retired_;  // widgets taken out, until their deletion
    QWidget* layer_;
    QWidget* menu_;
    QLineEdit* email_;
    details::RecipientField* field_;
    details::SendButton* send_;
    QWidget* error_;
    QWidget* rows_;
    // The choices the rows were built for.
    std::optional<std::pair<bool, bool>> shown_choices_;
};

// Puts the panel over `window`'s list with the program's services and keeps it in line with
// the window's refreshes.
void install_spare_keys_panel(CommandWindowView& window, framework::AppContext& context);

// The real services over `context` for `window`.
[[nodiscard]] SpareKeysServices session_spare_keys_services(CommandWindowView& window,
                                                            framework::AppContext& context);

}  // namespace vorlamen::command::spare_keys
