#pragma once

#include <QWidget>

#include <optional>

#include "framework/app_context.h"

namespace vorlamen::window {

// The title every window of the application carries.
inline constexpr const char* window_title = "Vorlamen";

// Gives `window` the application's title.
void set_window_title(QWidget& window);

// The last window height a title bar frame applied, owned by the window's view.
struct HeightCell {
    std::optional<double> height;
};

// The frame of a standard-frame window: the window background, a 16 px title strip across the
// top of the client area (under the window manager's caption) that moves the window, and the
// content container "task-body" holding the caller's content. A left press anywhere in it counts
// as activity. After each layout the window follows the content's height plus the strip, unless
// it changed by no more than half a pixel.
class TitleBarFrame final : public QWidget {
    Q_OBJECT

  public:
    TitleBarFrame(QWidget& window, framework::AppContext& context, QWidget* content,
                  HeightCell& height);

    [[nodiscard]] QWidget* strip() const noexcept { return strip_; }
    [[nodiscard]] QWidget* body() const noexcept { return body_; }
    // The window height wanted for the content's current height, in logical pixels.
    [[nodiscard]] double wanted_height() const;

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void follow_content();

    QWidget& window_;
    framework::AppContext& context_;
    HeightCell& height_;
    QWidget* strip_;
    QWidget* body_;
    QWidget* content_;
    QColor fill_;
};

// Wraps `content` in a `TitleBarFrame` for `window` and makes it the window's only child, filling
// it. The frame is owned by the window.
TitleBarFrame* render_title_bar(QWidget& window, framework::AppContext& context, QWidget* content,
                                HeightCell& height);

}  // namespace vorlamen::window
