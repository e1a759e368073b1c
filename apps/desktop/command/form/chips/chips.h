#pragma once

// The item form's choice chips (whose an identity is, a Wi-Fi network's security) and the square
// buttons that add and remove a login's websites. Each builder makes the widget once; the form
// calls `set_selected` on every refresh and gets the click through `on_click`.

#include <QAbstractButton>
#include <QString>

#include <functional>

#include "framework/app_globals.h"
#include "vault/item/item_content.h"

namespace vorlamen::design::kit {
class Button;
}

namespace vorlamen::command::form::chips {

// A 2.25 rem pill: selected, "foreground" filled with the check icon and the label in
// "background"; otherwise a 1.5 px "input.border" outline.
class ChoiceChip final : public QAbstractButton {
    Q_OBJECT

  public:
    ChoiceChip(const framework::AppGlobals& globals, const QString& id, const QString& label,
               QWidget* parent = nullptr);

    void set_selected(bool selected);
    [[nodiscard]] bool selected() const noexcept { return selected_; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    bool selected_ = false;
};

// "person" (`company` false) or "company": a click sets the value, again when already set.
[[nodiscard]] ChoiceChip* identity_kind_chip(const framework::AppGlobals& globals, bool company,
                                             std::function<void(bool)> on_click, QWidget* parent);

// The chip of `value`: "wifi-wpa2", "wifi-wpa3", "wifi-wep" (labels never translated) or
// "wifi-open" ("No password"). The click's meaning (select, or clear when selected) is the
// form's `click_wifi_security`.
[[nodiscard]] ChoiceChip* wifi_security_chip(const framework::AppGlobals& globals,
                                             vault::WifiSecurity value,
                                             std::function<void(vault::WifiSecurity)> on_click,
                                             QWidget* parent);

// The 2.75 rem square website button: "add-site" with the plus, or ("remove-site", row) with the
// cross, on "muted.background" with a "border" edge.
[[nodiscard]] design::kit::Button* site_icon_button(const framework::AppGlobals& globals, bool add,
                                                    std::uint32_t row,
                                                    std::function<void()> on_click,
                                                    QWidget* parent);

}  // namespace vorlamen::command::form::chips
