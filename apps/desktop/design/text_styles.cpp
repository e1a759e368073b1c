#include "design/text_styles.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/icon_pixmap.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/tracked_text.h"

namespace vorlamen::design {

namespace {

TextStyle style(int size, int weight, double line_height, QColor color) {
    return TextStyle{QStringLiteral("Rubik"), size, weight, line_height, std::move(color)};
}

QWidget* stack(QWidget* title, QWidget* second) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(title);
    if (second != nullptr) {
        column->addWidget(second);
    }
    return box;
}

}  // namespace

QWidget* error_text(framework::AppContext& context, const QString& text) {
    return new TextLabel(text, style(14, 400, 18, palette::palette(context.globals()).error));
}

QWidget* muted_text(framework::AppContext& context, const QString& text) {
    return new TextLabel(text,
                         style(14, 400, 18, kit::kit_color(context.globals(), "muted.foreground")));
}

QWidget* section_title_text(const QString& text, const QColor& color) {
    return new TrackedText(text, style(14, 500, 20, color), design_tracking);
}

QWidget* view_heading(framework::AppContext& context, const QString& title,
                      const QString& subtitle) {
    const auto& globals = context.globals();
    return stack(
        new TrackedText(title, style(24, 700, 28, kit::kit_color(globals, "foreground")),
                        design_tracking, view_heading_wrap_px),
        new TextLabel(subtitle, style(16, 400, 22, palette::palette(globals).subtle_foreground)));
}

QWidget* window_title_text(framework::AppContext& context, const QString& title,
                           const std::optional<QString>& description) {
    const auto& globals = context.globals();
    return stack(
        new TrackedText(title, style(24, 700, 28, kit::kit_color(globals, "foreground")),
                        design_tracking),
        description ? new TextLabel(*description,
                                    style(14, 400, 20, palette::palette(globals).subtle_foreground))
                    : nullptr);
}

QWidget* dialog_title(framework::AppContext& context, const QString& title,
                      const std::optional<QString>& description) {
    const auto& globals = context.globals();
    return stack(
        new TextLabel(title, style(20, 700, 28, kit::kit_color(globals, "foreground"))),
        description ? new TextLabel(*description,
                                    style(14, 400, 20, palette::palette(globals).subtle_foreground))
                    : nullptr);
}

const char* hint_icon(HintKind kind) {
    switch (kind) {
        case HintKind::Info:
            return "icons/info.svg";
        case HintKind::Warning:
        case HintKind::Danger:
            return "icons/triangle-alert.svg";
        case HintKind::Success:
            return "icons/circle-check.svg";
    }
    return "icons/info.svg";
}

const char* hint_color_key(HintKind kind) {
    switch (kind) {
        case HintKind::Info:
            return "info.background";
        case HintKind::Warning:
            return "warning.background";
        case HintKind::Danger:
            return "danger.background";
        case HintKind::Success:
            return "success.background";
    }
    return "info.background";
}

QWidget* notice_line(framework::AppContext& context, HintKind kind, const QString& text) {
    const auto& globals = context.globals();
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->setAlignment(Qt::AlignTop);
    auto* icon_box = new QWidget;
    icon_box->setFixedSize(18, 20);
    auto* icon_column = new QVBoxLayout(icon_box);
    icon_column->setContentsMargins(0, 0, 0, 0);
    icon_column->setAlignment(Qt::AlignVCenter);
    icon_column->addWidget(
        new IconView(hint_icon(kind), 18, kit::kit_color(globals, hint_color_key(kind))));
    row->addWidget(icon_box, 0, Qt::AlignTop);
    auto* label = new TextLabel(text, style(14, 400, 20, kit::kit_color(globals, "foreground")));
    row->addWidget(label, 1, Qt::AlignTop);
    return line;
}

QStringList modifier_names(Qt::KeyboardModifiers modifiers) {
    QStringList names;
    if (modifiers & Qt::ControlModifier) {
        names << QStringLiteral("Ctrl");
    }
    if (modifiers & Qt::AltModifier) {
        names << QStringLiteral("Alt");
    }
    if (modifiers & Qt::ShiftModifier) {
        names << QStringLiteral("Shift");
    }
    if (modifiers & Qt::MetaModifier) {
        names << QStringLiteral("Super");
    }
    return names;
}

}  // namespace vorlamen::design
