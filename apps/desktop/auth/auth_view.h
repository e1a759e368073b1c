#pragma once

// The drawing of the authentication window's root: the illustration panel ("art") with the
// screen's picture and title, the card holding the screen's view, and the empty drag strip over
// the top ("title-bar").

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <string_view>

#include "auth/auth_screen.h"
#include "design/text_style.h"
#include "framework/app_context.h"

class QSvgRenderer;

namespace vorlamen::auth {

// One screen's illustration: the asset, the title and the box the title is drawn in, in the
// 380 × 420 picture's pixels (height 0: as high as its lines).
struct Illustration {
    std::string_view asset;
    std::string_view title_key;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int font_size = 0;
    int line_height = 0;
};
[[nodiscard]] const Illustration& illustration_of(AuthScreen screen) noexcept;

// The title's lines as drawn: sign-in's upper-cased (full mapping), recovery's split at each
// line break, sign-up's as translated.
[[nodiscard]] QStringList illustration_title_lines(AuthScreen screen);
// The same for a translated `title`.
[[nodiscard]] QStringList title_lines_for(AuthScreen screen, const QString& title);

// The title drawn over the picture: each line centred horizontally, in weight 700 and the card's
// colour; sign-in's letter-spaced by 0.14.
class IllustrationTitle final : public QWidget {
    Q_OBJECT

  public:
    IllustrationTitle(framework::AppContext& context, QWidget* parent = nullptr);
    // Takes `screen`'s title lines and box.
    void set_screen(AuthScreen screen);
    [[nodiscard]] const QStringList& lines() const noexcept { return lines_; }
    [[nodiscard]] int font_size() const noexcept { return style_.size_px; }
    [[nodiscard]] double line_height() const noexcept { return style_.line_height; }
    // The letter spacing, 0 for none.
    [[nodiscard]] double tracking() const noexcept { return tracking_; }
    [[nodiscard]] QColor colour() const { return style_.color; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    framework::AppContext& context_;
    AuthScreen screen_ = AuthScreen::SignUp;
    QStringList lines_;
    design::TextStyle style_;
    double tracking_ = 0;
};

// The picture with its title, 380 × 420.
class IllustrationBox final : public QWidget {
    Q_OBJECT

  public:
    IllustrationBox(framework::AppContext& context, AuthScreen screen, QWidget* parent = nullptr);
    ~IllustrationBox() override;
    void set_screen(AuthScreen screen);
    // Reads the title again (the language changed).
    void refresh();
    [[nodiscard]] AuthScreen screen() const noexcept { return screen_; }
    // The title element, positioned at the screen's title box.
    [[nodiscard]] IllustrationTitle* title() const noexcept { return title_; }
    // Whether the screen's picture loaded.
    [[nodiscard]] bool has_picture() const noexcept;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    framework::AppContext& context_;
    AuthScreen screen_;
    IllustrationTitle* title_ = nullptr;
    std::unique_ptr<QSvgRenderer> picture_;
};

// The root's widget, filling the window: the row of "art" and "card" with 16 px padding and gap,
// and "title-bar" over them.
// How a press on an area moves the window; `window::start_window_drag` unless a test gives
// another.
using DragAreas = std::function<void(QWidget& area, framework::AppContext& context)>;

class AuthView final : public QWidget {
    Q_OBJECT

  public:
    AuthView(framework::AppContext& context, AuthScreen screen, QWidget* parent = nullptr,
             DragAreas drag_areas = {});
    ~AuthView() override;

    // Shows `screen`'s illustration and puts `view` in the card (the previous view is taken out,
    // not deleted).
    void set_screen(AuthScreen screen, QWidget* view);
    [[nodiscard]] QWidget* art() const noexcept { return art_; }
    [[nodiscard]] QWidget* card() const noexcept { return card_; }
    [[nodiscard]] QWidget* title_bar() const noexcept { return title_bar_; }
    [[nodiscard]] IllustrationBox* illustration() const noexcept { return illustration_; }
    // 32, or 0 in a window the placement keeps with a standard frame.
    [[nodiscard]] int corner_radius() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    framework::AppContext& context_;
    QWidget* art_ = nullptr;
    QWidget* card_ = nullptr;
    QWidget* title_bar_ = nullptr;
    IllustrationBox* illustration_ = nullptr;
    QWidget* view_ = nullptr;
};

}  // namespace vorlamen::auth
