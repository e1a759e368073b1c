#pragma once

// What the share view's widgets have in common: the sheets' sizes, text, font, colour and icon
// lookups, and the widgets both the share panel and the keep sheet are built from.

#include <QColor>
#include <QFont>
#include <QMouseEvent>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "framework/app_globals.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vorlamen::command::details::share_parts {

inline constexpr int panel_width = 384;
inline constexpr int list_cap = 352;

[[nodiscard]] QString q(std::string_view text);
[[nodiscard]] QFont font_px(int px, int weight);
[[nodiscard]] QColor kc(const framework::AppGlobals& globals, std::string_view key);
[[nodiscard]] QPixmap icon(const QWidget& widget, std::string_view path, int px,
                           const QColor& colour);

// A press that stops at the widget: sheets and menus keep it from the layers behind them.
class PressStop : public QWidget {
  public:
    explicit PressStop(QWidget* parent, std::function<void()> press = {})
        : QWidget(parent), press_(std::move(press)) {}

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (press_ && event->button() == Qt::LeftButton) {
            press_();
        }
    }

  private:
    std::function<void()> press_;
};

// A sheet's error line: plain wrapped text, 12 px, in `colour`.
[[nodiscard]] QLabel* sheet_error_line(QWidget* parent, const char* id, const QColor& colour);

// A sheet's scrolled list of rows; `rows` is the column the rows go in, above a stretch.
[[nodiscard]] QScrollArea* sheet_row_list(QWidget* parent, const char* id, QVBoxLayout*& rows);

// A 1 px line in the border colour, 4 px in from the sides and 8 px clear above and below.
[[nodiscard]] QWidget* separator(const framework::AppGlobals& globals, QWidget* parent);

// Paints the widget's rounded background in `colour`, or nothing when unset.
void fill_background(QWidget& widget, const std::optional<QColor>& colour, int radius);

// Keeps a floating widget inside its parent.
void keep_inside(QWidget& widget);

}  // namespace vorlamen::command::details::share_parts
