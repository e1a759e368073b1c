#pragma once

// The item form's header and footer widgets, refreshed from each frame.

#include <QAbstractButton>
#include <QWidget>

#include <optional>

#include "command/form/form_frame.h"
#include "command/form/form_view_port.h"
#include "framework/app_globals.h"

class QLabel;
class QHBoxLayout;

namespace vorlamen::design::kit {
class Button;
}

class QVBoxLayout;

namespace vorlamen::command::form {

// Back, the item's icon, the title growing with its text, the subtitle, the save-in slot and
// the pin. A press on the header outside its controls moves the window.
class FormHeader final : public QWidget {
    Q_OBJECT

  public:
    FormHeader(FormViewPort& port, QWidget* parent = nullptr);
    void show_header(const FrameHeader& header);
    // Before another form shows: its bulk subtitle is made anew, and the save-in control too
    // when `save_in` is set.
    void forget_form(bool save_in);
    // The language changed: the next header draws every text again.
    void retranslate();
    // The title box's width for `text` in Rubik 24/700: its advance plus 11 px, within `room`.
    [[nodiscard]] static int title_width(const QString& text, int room);

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    FormViewPort& port_;
    QHBoxLayout* row_;
    design::kit::Button* back_ = nullptr;
    QWidget* icon_ = nullptr;
    QWidget* title_box_ = nullptr;
    QLabel* subtitle_ = nullptr;
    design::kit::Button* pin_ = nullptr;
    QWidget* save_in_ = nullptr;
    QWidget* badge_ = nullptr;
    QWidget* bulk_subtitle_ = nullptr;
    QVBoxLayout* texts_ = nullptr;
    std::optional<FrameHeader> shown_;
    // The room the title box was last measured in.
    int measured_room_ = -1;
};

// A footer button: its label (14/500) and its key hint (12/600 on a badge), with pill ends that
// may be squared on the right.
class FooterButton final : public QAbstractButton {
    Q_OBJECT

  public:
    FooterButton(const framework::AppGlobals& globals, const QString& id, const QString& label,
                 const QString& hint, bool primary, QWidget* parent = nullptr);
    void set_square_right(bool square);
    void set_selected(bool selected);
    // Drawn in the disabled colours while still taking clicks.
    void set_greyed(bool greyed);
    [[nodiscard]] bool greyed() const noexcept { return greyed_; }
    [[nodiscard]] const QString& hint() const noexcept { return hint_; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    const framework::AppGlobals& globals_;
    QString hint_;
    bool primary_ = false;
    bool square_right_ = false;
    bool selected_ = false;
    bool greyed_ = false;
};

// The actions button, then the save button with "Generate another" against its right edge.
class FormFooter final : public QWidget {
    Q_OBJECT

  public:
    FormFooter(FormViewPort& port, QWidget* parent = nullptr);
    void show_footer(const FrameFooter& footer);
    // The language changed: the buttons take their labels again.
    void retranslate();

  private:
    FormViewPort& port_;
    FooterButton* actions_;
    FooterButton* save_;
    FooterButton* regenerate_;
    QWidget* actions_space_;
    std::optional<FrameFooter> shown_;
};

}  // namespace vorlamen::command::form
