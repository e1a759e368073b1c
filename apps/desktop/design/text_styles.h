#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <optional>

#include "framework/app_context.h"

namespace vorlamen::design {

// The design's letter spacing for titles and labels, as a fraction of the font size.
inline constexpr double design_tracking = -0.01;
// The width at which `view_heading` titles wrap.
inline constexpr double view_heading_wrap_px = 324;

// Each function builds a new widget (parentless) for the caller's layout; texts are shown as
// plain text, never as rich text.

// 14 px, weight 400, line height 18 px: in the `Palette`'s error colour / in "muted.foreground".
[[nodiscard]] QWidget* error_text(framework::AppContext& context, const QString& text);
[[nodiscard]] QWidget* muted_text(framework::AppContext& context, const QString& text);
// Tracked, 14 px, weight 500, line height 20 px, in `color`.
[[nodiscard]] QWidget* section_title_text(const QString& text, const QColor& color);

// Heading stacks (8 px between title and second line). `view_heading`'s title wraps at 324 px
// and its subtitle is required. The others hold the title alone when no
// description is given.
[[nodiscard]] QWidget* view_heading(framework::AppContext& context, const QString& title,
                                    const QString& subtitle);
[[nodiscard]] QWidget* window_title_text(framework::AppContext& context, const QString& title,
                                         const std::optional<QString>& description);
[[nodiscard]] QWidget* dialog_title(framework::AppContext& context, const QString& title,
                                    const std::optional<QString>& description);

// The kind of a notice line (values 0 to 3 only).
enum class HintKind : std::uint8_t { Info = 0, Warning = 1, Danger = 2, Success = 3 };

// The icon path and kit colour key of a hint kind.
[[nodiscard]] const char* hint_icon(HintKind kind);
[[nodiscard]] const char* hint_color_key(HintKind kind);

// An 18 px icon of the kind in its colour, then `text` filling the rest of the row.
[[nodiscard]] QWidget* notice_line(framework::AppContext& context, HintKind kind,
                                   const QString& text);

// The names of the set modifiers in the order "Ctrl", "Alt", "Shift", "Super" (the Meta key);
// empty when none is set.
[[nodiscard]] QStringList modifier_names(Qt::KeyboardModifiers modifiers);

}  // namespace vorlamen::design
