#pragma once

// The master-password strength meter: a four-segment ring beside the password field and one line
// of advice under it, drawn from `texts::strength_meter_state`.

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <optional>
#include <string_view>

#include "design/forms/form_parts.h"
#include "design/inputs/strength_meter_state.h"
#include "framework/app_context.h"
#include "vault/model/password_strength.h"

namespace vorlamen::auth {

// The ring: 14 × 14 px, id "password-strength", its accessible name the translated level.
class StrengthRing final : public QWidget {
    Q_OBJECT

  public:
    StrengthRing(framework::AppContext& context, unsigned level, QWidget* parent = nullptr);
    // 1 to 4.
    void set_level(unsigned level);
    [[nodiscard]] unsigned level() const noexcept { return level_; }
    [[nodiscard]] QColor lit_colour() const;
    [[nodiscard]] QColor unlit_colour() const;
    [[nodiscard]] QSize sizeHint() const override { return {14, 14}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void refresh_name();

    framework::AppContext& context_;
    unsigned level_;
};

[[nodiscard]] StrengthRing* strength_ring(framework::AppContext& context, unsigned level,
                                          QWidget* parent = nullptr);

// The advice for `reason` for `password`, translated.
[[nodiscard]] QString strength_hint_text(vault::WeakReason reason, std::string_view password);

// What the meter shows for one password.
struct PasswordStrengthRender {
    // The ring's level, or none for an empty password.
    std::optional<unsigned> ring;
    // The line, or none.
    std::optional<QString> message;
    // The line is an error (drawn in the palette's error colour).
    bool is_error = false;

    friend bool operator==(const PasswordStrengthRender&, const PasswordStrengthRender&) = default;
};

// The meter for `password`: `insist` once the person had a chance to finish typing; the
// caller's texts for the empty and the strong password, already translated.
[[nodiscard]] PasswordStrengthRender render_password_strength(
    std::string_view password, bool insist, const std::optional<QString>& empty_text,
    const std::optional<QString>& strong_text);

// The two elements of a render, kept and updated in place: the ring (put beside the field as
// its trailing element) and the line under the field.
// Both are parentless until the caller places them; the caller owns them then.
class StrengthMeter final {
  public:
    explicit StrengthMeter(framework::AppContext& context);
    void show(const PasswordStrengthRender& render);
    [[nodiscard]] StrengthRing* ring() const noexcept { return ring_; }
    [[nodiscard]] TextLine* message() const noexcept { return message_; }
    [[nodiscard]] const PasswordStrengthRender& shown() const noexcept { return shown_; }

  private:
    StrengthRing* ring_ = nullptr;
    TextLine* message_ = nullptr;
    PasswordStrengthRender shown_;
};

}  // namespace vorlamen::auth
