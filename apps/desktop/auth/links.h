#pragma once

// The clickable texts of the authentication screens and the row of a text and a link.

#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>

#include "framework/app_context.h"

namespace vorlamen::auth {

// A text in the kit's link colours (hover too), Rubik 14 px, weight 500, line height 18 px,
// shown as plain text. A left click runs `on_click` (the link may be deleted during it).
class TextLink final : public QLabel {
    Q_OBJECT

  public:
    TextLink(framework::AppContext& context, const QString& id, const QString& label,
             QWidget* parent = nullptr);
    void set_on_click(std::move_only_function<void()> on_click) { on_click_ = std::move(on_click); }
    // Clicks as a left press and release would.
    void click();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Enter and Space follow the link; the focus shows as an underline in the ring colour.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh_colour();

    framework::AppContext& context_;
    bool hovered_ = false;
    std::move_only_function<void()> on_click_;
    bool focus_shown_ = false;
};

[[nodiscard]] TextLink* text_link(framework::AppContext& context, const QString& id,
                                  const QString& label, QWidget* parent = nullptr);

// `text` (Rubik 14 px, weight 400, line height 18 px, the kit's foreground) then `link`, 4 px
// apart and centred vertically. The row takes `link` over.
[[nodiscard]] QWidget* link_row(framework::AppContext& context, const QString& text, TextLink* link,
                                QWidget* parent = nullptr);

}  // namespace vorlamen::auth
