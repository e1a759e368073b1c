#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

#include <string_view>

namespace vorlamen::onboarding {

// The label's document is 568 x 298 user units, rasterised at scale 2.
inline constexpr int envelope_label_scale = 2;
inline constexpr int envelope_label_width = 568 * envelope_label_scale;
inline constexpr int envelope_label_height = 298 * envelope_label_scale;

// Rasterises `svg`, a 568 x 298 document, at scale 2 into a 1136 x 596
// `QImage::Format_ARGB32_Premultiplied` image. Its text is laid out with the built-in Rubik Bold
// as the only font, whatever the system's fonts are. Any failure (a document that does not parse,
// no font, no surface) gives a null image and logs nothing. Safe from any thread; the font set is
// made on the first call and kept for the rest of the run.
[[nodiscard]] QImage rasterise_envelope_label(std::string_view svg);

// A label made ready to paint: scaled to its box and cut to the rectangle its painted pixels
// span, with that rectangle's place in the box. Most of the box is transparent, so a paint that
// copies only `image` blends a small part of it.
struct FittedLabel {
    QImage image;   // Format_ARGB32_Premultiplied; null when nothing of the label is painted
    QPoint offset;  // in the box's pixels
};

// `label` scaled smoothly to `box` pixels (aspect ratio ignored), then cut as above. A null label
// gives a null image.
[[nodiscard]] FittedLabel fit_envelope_label(const QImage& label, QSize box);

}  // namespace vorlamen::onboarding
