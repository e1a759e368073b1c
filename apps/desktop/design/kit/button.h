#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QHBoxLayout>

namespace vorlamen::design::kit {

// The colours of a kit button in each state.
struct ButtonColors {
    QColor background;
    QColor hover;
    QColor pressed;
    QColor label;
    QColor border;
};

// The component kit's button: a rounded plate holding child widgets in a row, with custom
// colours per state. Disabled or loading, it takes no clicks; loading shows a turning
// "icons/loader-circle.svg" in place of its children.
class Button final : public QAbstractButton {
    Q_OBJECT

  public:
    explicit Button(QWidget* parent = nullptr);

    void set_colors(const ButtonColors& enabled, const ButtonColors& disabled);
    void set_radius(double radius);
    void set_loading(bool loading);
    // The colour of the 2 px ring drawn inside the plate while the button holds the keyboard
    // focus (given by anything but a mouse press); the ring is off while the colour is invalid.
    void set_focus_ring(const QColor& colour);
    [[nodiscard]] bool loading() const noexcept { return loading_; }
    [[nodiscard]] const ButtonColors& colors() const noexcept { return enabled_; }
    [[nodiscard]] const ButtonColors& disabled_colors() const noexcept { return disabled_; }
    // The colour the plate is filled with now.
    [[nodiscard]] QColor current_background() const;
    [[nodiscard]] QHBoxLayout* row() const noexcept { return row_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Enter clicks as Space does.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    QHBoxLayout* row_;
    ButtonColors enabled_;
    ButtonColors disabled_;
    double radius_ = 12;
    bool loading_ = false;
    QColor focus_ring_;
    bool focus_shown_ = false;
    int turn_ = 0;
    int timer_ = 0;
    void timerEvent(QTimerEvent* event) override;
};

}  // namespace vorlamen::design::kit
