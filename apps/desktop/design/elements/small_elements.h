#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "design/kit/button.h"
#include "framework/app_globals.h"

namespace vorlamen::settings {

// The widths (first line, second line) of placeholder row `index`: one of four pairs, by the
// row's position modulo 4.
[[nodiscard]] std::pair<double, double> placeholder_widths(std::size_t index) noexcept;

// The bars of placeholder row `index` of layout `kind` (0 to 6) in a row `width` px wide, each
// with its opacity (1, or 0.6 for the second line of `skeleton_lines`), and the row's height.
struct PlaceholderBar {
    QRectF rect;
    double opacity = 1;
};
struct PlaceholderRow {
    std::vector<PlaceholderBar> bars;
    double height = 0;
    bool top_border = false;
};
[[nodiscard]] PlaceholderRow placeholder_row(int kind, std::size_t index, double width) noexcept;

// `count` placeholder rows of layout `kind`, each one widget painting its bars in the theme's
// muted colour (kinds 4 and 5: a 1 px top border on every row after the first).
[[nodiscard]] std::vector<QWidget*> loading_rows(const framework::AppGlobals& globals, int kind,
                                                 std::size_t count);

// The two-line placeholder text block: a 12 px bar `first` wide, 8 px gap, a 10 px bar `second`
// wide at 60 % opacity.
[[nodiscard]] QWidget* skeleton_lines(const framework::AppGlobals& globals, double first,
                                      double second);

// The small button in the palette's accent colours (`key`, `key_hover`, `key_active`,
// `key_foreground`); the caller connects its click.
[[nodiscard]] design::kit::Button* accent_button(const framework::AppGlobals& globals,
                                                 const QString& id, const QString& label);

// The text of a row label: Rubik 14 px, weight 500, line height 20 px, "foreground".
[[nodiscard]] QWidget* label_text(const framework::AppGlobals& globals, const QString& text);

// The three one-byte rule flags of a space's policies, and a setter of one of them.
using SpacePolicyFlags = std::array<std::uint8_t, 3>;
using RuleSetter = void (*)(SpacePolicyFlags& flags, bool on);
void set_first_rule(SpacePolicyFlags& flags, bool on) noexcept;
void set_second_rule(SpacePolicyFlags& flags, bool on) noexcept;
void set_third_rule(SpacePolicyFlags& flags, bool on) noexcept;

// One rule row of a space page: title and hint on the left, the switch `id` on the right; a
// click on the switch hands `setter` and the switch's new value to `toggle`.
struct RuleRow {
    bool not_first = false;
    QString title;
    QString hint;
    QString id;
    bool on = false;
    bool enabled = true;
    RuleSetter setter = nullptr;
};
[[nodiscard]] QWidget* rule_switch_row(const framework::AppGlobals& globals, const RuleRow& row,
                                       std::function<void(RuleSetter, bool)> toggle);

// A person's round picture: `image` scaled once to cover the circle and clipped to it, else the
// initials of the name (of the e-mail without a usable name) in weight 600 on the kit's
// "secondary.background".
struct AvatarLook {
    int diameter = 36;
    int font_px = 14;
    double line_height = 20;
};
[[nodiscard]] QWidget* person_avatar(const framework::AppGlobals& globals, std::string_view email,
                                     std::optional<std::string_view> name,
                                     const std::optional<QImage>& image, AvatarLook look);

}  // namespace vorlamen::settings
