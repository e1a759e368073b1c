#pragma once

#include <string>
#include <string_view>

// The label printed on the recovery step's envelope, as an SVG document. Qt-free and pure.
namespace vorlamen::onboarding {

// The document of a 568 x 298 label holding `text` in upper case (full Unicode: "ß" -> "SS"),
// rotated by -11 degrees, in Rubik Bold 18 with 1.44 letter spacing; "&", "<" and ">" escaped.
// Five lines, each ending in LF.
[[nodiscard]] std::string envelope_label_svg(std::string_view text);

}  // namespace vorlamen::onboarding
