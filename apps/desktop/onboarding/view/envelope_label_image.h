#pragma once

#include <QImage>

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

}  // namespace vorlamen::onboarding
