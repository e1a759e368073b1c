#pragma once

// The strip over the bottom of the list: the widgets of a `StripState`, rebuilt only when the
// state changes, over a fade of the theme's background unless the window is opaque.

#include <QWidget>

#include <functional>
#include <string>

#include "command/row_actions/row_actions.h"
#include "framework/app_globals.h"

namespace vorlamen::command {

class RowActionStrip final : public QWidget {
    Q_OBJECT

  public:
    using Clicked = std::function<void(const std::string& id, bool from_keyboard)>;
    RowActionStrip(const framework::AppGlobals& globals, Clicked clicked, QWidget* parent);

    // Shows `state`; the widgets are made again only when its buttons or count differ from those
    // shown.
    void set_state(StripState state);
    [[nodiscard]] const StripState& state() const noexcept { return state_; }
    // Without the fade (an opaque window).
    void set_plain(bool plain);
    // How many times the buttons were made, for the tests of refreshes.
    [[nodiscard]] int builds() const noexcept { return builds_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void rebuild();

    const framework::AppGlobals& globals_;
    Clicked clicked_;
    StripState state_;
    bool plain_ = false;
    bool built_ = false;
    int builds_ = 0;
};

}  // namespace vorlamen::command
