#pragma once

// The brand mark at the top of the sign-up and sign-in screens.

#include <QRectF>
#include <QSizeF>
#include <QSvgRenderer>
#include <QWidget>

#include <string_view>

namespace vorlamen::auth {

// The mark's box on the screens, in logical pixels.
inline constexpr int logo_width = 160;
inline constexpr int logo_height = 24;

// Where a drawing of `view_box` goes in `box`: as large as fits with its proportions kept, at
// the box's left edge and centred vertically (the screens' text starts at that edge). Empty for
// an empty view box.
[[nodiscard]] QRectF logo_target(QSizeF view_box, QSizeF box) noexcept;

// The mark drawn from the asset at `path` (an embedded SVG) in a fixed 160 × 24 box; nothing is
// drawn when the asset is missing or does not parse.
class BrandLogo final : public QWidget {
  public:
    explicit BrandLogo(std::string_view path, QWidget* parent = nullptr);

    [[nodiscard]] std::string_view path() const noexcept { return path_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::string_view path_;
    QSvgRenderer renderer_;
};

}  // namespace vorlamen::auth
