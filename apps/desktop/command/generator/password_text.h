#pragma once

#include <QColor>
#include <QRawFont>
#include <QWidget>

#include "vault/base/secret.h"

namespace vorlamen::command::generator {

// The colours of the shown password's three classes of characters.
struct PasswordColours {
    QColor letter;
    QColor digit;
    QColor other;
};

// The generated password, painted one glyph at a time straight from the wiping buffer it is
// given: no QString, label or accessible text ever holds it. Lines wrap by the font's advance.
class PasswordText final : public QWidget {
    Q_OBJECT

  public:
    explicit PasswordText(QWidget* parent = nullptr);

    // `password` must outlive the widget or the next call.
    void set_password(const vault::SecretString* password, PasswordColours colours);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    // How many characters are drawn (code points of the password).
    [[nodiscard]] std::size_t character_count() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    [[nodiscard]] double advance() const;
    [[nodiscard]] int columns(int width) const;

    QRawFont font_;
    const vault::SecretString* password_ = nullptr;
    PasswordColours colours_;
};

}  // namespace vorlamen::command::generator
