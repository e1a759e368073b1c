#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "design/text_style.h"
#include "framework/app_globals.h"

namespace vorlamen::settings::person_rows {

// One line of plain text (never rich text) in `style`, cut with "…" when it does not fit; its
// text and colour are set again in place.
class OneLine final : public QWidget {
    Q_OBJECT

  public:
    OneLine(design::TextStyle style, QString text);

    [[nodiscard]] const QString& text() const noexcept { return text_; }
    void set_text(const QString& text);
    void set_color(const QColor& color);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    design::TextStyle style_;
    QString text_;
};

// A name on one line: Rubik 14 px, weight 500, line height 20 px, in the theme's foreground.
[[nodiscard]] OneLine* caption_text(const framework::AppGlobals& globals, const QString& text);

}  // namespace vorlamen::settings::person_rows
