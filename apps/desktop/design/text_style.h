#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace vorlamen::design {

// Everything a design text is set in, passed explicitly: sizes are logical px.
struct TextStyle {
    QString family = QStringLiteral("Rubik");
    int size_px = 16;
    int weight = 400;
    double line_height = 20;
    QColor color;
};

// The font of `style`: px size, weight, and vertical-only hinting so that x positions stay
// fractional (full hinting would round a letter spacing of a fraction of a pixel away).
[[nodiscard]] QFont design_font(const TextStyle& style);

}  // namespace vorlamen::design
