#pragma once

// The code step's description: plain text with the typed e-mail drawn heavier where it first
// occurs. The e-mail is the person's own text, so it is never read as markup.

#include <QString>
#include <QWidget>

#include <optional>
#include <string_view>

#include "design/text_style.h"

namespace vorlamen::auth::sign_up {

// The UTF-16 range [start, start + length) of `text` where `email` first occurs, both UTF-8;
// none when `email` is empty or not there.
struct TextRange {
    int start = 0;
    int length = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};
[[nodiscard]] std::optional<TextRange> emphasis_range(std::string_view text,
                                                      std::string_view email);

// Wrapping plain text in `style`, with weight 600 over `emphasis`; height for width.
class EmphasisedText final : public QWidget {
    Q_OBJECT

  public:
    EmphasisedText(design::TextStyle style, QWidget* parent = nullptr);

    // Shows `text` (UTF-8) with the first occurrence of `email` emphasised.
    void set_text(std::string_view text, std::string_view email);
    [[nodiscard]] const QString& text() const noexcept { return text_; }
    [[nodiscard]] std::optional<TextRange> emphasis() const noexcept { return emphasis_; }
    // The weight drawn at UTF-16 position `index`.
    [[nodiscard]] int weight_at(int index) const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    design::TextStyle style_;
    QString text_;
    std::optional<TextRange> emphasis_;
};

}  // namespace vorlamen::auth::sign_up
