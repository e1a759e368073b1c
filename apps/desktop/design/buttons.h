#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string_view>

#include "design/kit/button.h"
#include "framework/app_context.h"

namespace vorlamen::design {

// The look of a `design_button`; any value above 2 looks like Danger.
enum class DesignButtonKind : std::uint8_t { Secondary = 0, Primary = 1, Danger = 2 };

// The colours of a kind: background, pointer-over and pressed, label and icon.
[[nodiscard]] kit::ButtonColors design_button_colors(const framework::AppGlobals& globals,
                                                     DesignButtonKind kind);

// A 48 px button sharing its row's width, radius 12: the 18 px icon (when given) then the
// tracked label, 16 px weight 500. `id` becomes the objectName.
[[nodiscard]] kit::Button* design_button(framework::AppContext& context, const QString& id,
                                         const QString& label, DesignButtonKind kind,
                                         std::optional<std::string_view> icon = std::nullopt);

// The full-width 48 px main button: key colours when enabled; disabled, "muted.background"
// with the `Palette`'s disabled text colour and no clicks.
[[nodiscard]] kit::Button* main_button(framework::AppContext& context, const QString& id,
                                       const QString& label, bool enabled);

// A 36 px compact secondary button with 14 px side padding; its label in `label_color` or
// "foreground".
[[nodiscard]] kit::Button* compact_button(framework::AppContext& context, const QString& id,
                                          const QString& label,
                                          std::optional<QColor> label_color = std::nullopt);

// As `compact_button`, transparent until the pointer is over it.
[[nodiscard]] kit::Button* borderless_button(framework::AppContext& context, const QString& id,
                                             const QString& label);

// A dialog's two actions side by side, 12 px apart.
[[nodiscard]] QWidget* dialog_button_row(QWidget* first, QWidget* second);

// A window's footer: its items pushed to the end, 12 px apart, 4 px top padding. `second` is
// optional.
[[nodiscard]] QWidget* footer_row(QWidget* first, QWidget* second = nullptr);

}  // namespace vorlamen::design
