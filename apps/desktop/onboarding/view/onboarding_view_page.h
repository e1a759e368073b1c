#pragma once

// The onboarding view's own, shared by its sources and used nowhere else: the page on show and
// the text helpers both draw with.

#include <QColor>
#include <QString>

#include <optional>
#include <string_view>
#include <utility>

#include "design/kit/theme_set.h"
#include "design/text_style.h"
#include "onboarding/view/onboarding_view.h"

class QHBoxLayout;
class QVBoxLayout;

namespace vorlamen::onboarding {

// The drawings' UTF-8 text, the kit's theme colours and the styles the pages are set in.
inline QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QColor kit(const framework::AppGlobals& globals, const char* key) {
    return design::kit::kit_color(globals, key);
}

inline design::TextStyle font_style(int size, int weight, double line_height, QColor color) {
    return design::TextStyle{QStringLiteral("Rubik"), size, weight, line_height, std::move(color)};
}

// Widgets of the step pages, defined with the page drawing.
class Plate;
class ArtBox;

// What the page on show is made of; the parts `update_page` changes in place.
struct OnboardingView::KeeperRow {
    SpareKeyKind kind = SpareKeyKind::AccountKey;
    Plate* field = nullptr;
    QHBoxLayout* field_row = nullptr;
    QWidget* middle = nullptr;  // the input, or the sent e-mail
    QWidget* end = nullptr;     // the invite button, or the mark
    QWidget* error = nullptr;
    QVBoxLayout* column = nullptr;
    KeeperStepDrawing drawing;
};

struct OnboardingView::Page {
    QWidget* root = nullptr;
    std::optional<OnboardingStep> step;  // none: the welcome page
    ArtBox* art = nullptr;
    QVBoxLayout* text_column = nullptr;
    QWidget* body = nullptr;
    StepBody body_drawing;
    design::kit::Button* skip = nullptr;
    design::kit::Button* next = nullptr;
    std::optional<KeeperRow> keeper;
    std::optional<StepPageDrawing> drawing;
};

}  // namespace vorlamen::onboarding
