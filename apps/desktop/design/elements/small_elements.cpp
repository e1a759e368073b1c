/*
 * Builds small widgets for settings screens: loading placeholders, avatars, an accent button and
 * rows with a switch. A placeholder row is plain geometry computed from a kind, an index and a
 * width; its view computes it again at each paint, so bars measured from the right edge follow the
 * widget's width. A switch row changes no flag itself: it hands its setter and the new state to
 * the caller's callback. The painting views keep a reference to the globals and look colours up
 * while painting, so the globals must outlive them.
 */
#include "design/elements/small_elements.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <utility>

#include "account/texts/settings_texts.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/switch.h"
#include "design/text_styles.h"
#include "design/tracked_text.h"

namespace vorlamen::settings {

namespace {

// Pairs of bar widths that rows take in turn, so neighbours differ in length yet a repaint gives
// the same picture.
constexpr std::array<std::pair<double, double>, 4> widths = {
    {{132, 184}, {104, 216}, {156, 148}, {120, 196}}};
// The unit for paddings and sizes below: 0.75 of it is 12 px, 2.5 of it is 40 px.
constexpr double rem = 16;

// Bars added left to right, each centred vertically in a row of `height`.
class RowBuilder {
  public:
    RowBuilder(double height, double padding_left, double gap)
        : height_(height), x_(padding_left), gap_(gap) {}

    // Places the bar at the cursor and moves the cursor past it and one gap. In a row 48 high with
    // a gap of 16, a 48x48 bar at x 0 sits at y 0 and the next one starts at 64.
    void bar(double w, double h, double opacity = 1) {
        row_.bars.push_back({{x_, (height_ - h) / 2, w, h}, opacity});
        x_ += w + gap_;
    }
    // A column of two bars, 8 px apart, centred as a block.
    void lines(double w1, double h1, double w2, double h2, double opacity2, double column) {
        // With heights 12 and 10 in a row of 48, the block is 30 high, so the bars start at y 9
        // and y 29.
        const double top = (height_ - (h1 + 8 + h2)) / 2;
        row_.bars.push_back({{x_, top, w1, h1}, 1});
        row_.bars.push_back({{x_, top + h1 + 8, w2, h2}, opacity2});
        // `column` is the least width to reserve; 0 lets the wider bar decide.
        x_ += std::max({w1, w2, column}) + gap_;
    }
    void skip(double w) { x_ += w + gap_; }
    // Moves the row out, so the builder is spent after this call.
    PlaceholderRow done() {
        row_.height = height_;
        return std::move(row_);
    }

  private:
    double height_;
    double x_;
    double gap_;
    PlaceholderRow row_;
};

class PlaceholderView final : public QWidget {
  public:
    PlaceholderView(const framework::AppGlobals& globals, int kind, std::size_t index)
        : globals_(globals), kind_(kind), index_(index) {
        // The 400 is arbitrary here: the height depends on the kind alone, and paintEvent passes
        // the real width.
        setFixedHeight(static_cast<int>(placeholder_row(kind, index, 400).height));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setObjectName(QStringLiteral("loading-row"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const PlaceholderRow row = placeholder_row(kind_, index_, width());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (row.top_border) {
            painter.fillRect(QRectF(0, 0, width(), 1), design::kit::kit_color(globals_, "border"));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(design::kit::kit_color(globals_, "muted.background"));
        for (const PlaceholderBar& bar : row.bars) {
            // Opacity stays set on the painter, so it is set for each bar, or a full one would
            // inherit the faint value of the bar before it.
            painter.setOpacity(bar.opacity);
            // Half the shorter side rounds the ends fully: a 48x48 bar becomes a circle, a 132x12
            // bar a pill with radius 6.
            const double radius = std::min(bar.rect.width(), bar.rect.height()) / 2;
            painter.drawRoundedRect(bar.rect, radius, radius);
        }
    }

  private:
    const framework::AppGlobals& globals_;
    int kind_;
    std::size_t index_;
};

class SkeletonView final : public QWidget {
  public:
    SkeletonView(const framework::AppGlobals& globals, double first, double second)
        : globals_(globals), first_(first), second_(second) {
        // As wide as the longer bar; the height of 30 is the second bar's offset of 20 plus its
        // height of 10.
        setFixedSize(static_cast<int>(std::max(first, second)), 30);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(design::kit::kit_color(globals_, "muted.background"));
        painter.drawRoundedRect(QRectF(0, 0, first_, 12), 6, 6);
        // Set after the first bar is drawn, so only the second one is fainter.
        painter.setOpacity(0.6);
        painter.drawRoundedRect(QRectF(0, 20, second_, 10), 5, 5);
    }

  private:
    const framework::AppGlobals& globals_;
    double first_;
    double second_;
};

class AvatarView final : public QWidget {
  public:
    AvatarView(const framework::AppGlobals& globals, QString initials,
               const std::optional<QImage>& image, AvatarLook look)
        : globals_(globals), initials_(std::move(initials)), look_(look) {
        setFixedSize(look.diameter, look.diameter);
        setObjectName(QStringLiteral("avatar"));
        setAccessibleName(initials_);
        // A missing or null image leaves `scaled_` null, and paintEvent then draws the initials.
        if (image && !image->isNull()) {
            // Scaled once here to cover the circle, never at each paint.
            scaled_ = image->scaled(look.diameter, look.diameter, Qt::KeepAspectRatioByExpanding,
                                    Qt::SmoothTransformation);
        }
    }

    [[nodiscard]] const QString& initials() const noexcept { return initials_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        // The scaled image covers the circle and can reach beyond it, so it is cut to the circle
        // here.
        painter.setClipPath(circle);
        // Filled before the image is drawn, so this colour shows through where the image is
        // transparent.
        painter.fillPath(circle, design::kit::kit_color(globals_, "secondary.background"));
        if (!scaled_.isNull()) {
            // Centres the overhang: a 200x100 image at diameter 40 is scaled to 80x40 and drawn at
            // x -20, cutting 20 px off each side.
            painter.drawImage(
                QPointF((width() - scaled_.width()) / 2.0, (height() - scaled_.height()) / 2.0),
                scaled_);
            return;
        }
        painter.setFont(design::design_font({.family = QStringLiteral("Rubik"),
                                             .size_px = look_.font_px,
                                             .weight = 600,
                                             .line_height = look_.line_height,
                                             .color = {}}));
        painter.setPen(design::kit::kit_color(globals_, "foreground"));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, initials_);
    }

  private:
    const framework::AppGlobals& globals_;
    QString initials_;
    QImage scaled_;
    AvatarLook look_;
};

}  // namespace

// Accepts every index by wrapping around: index 5 gives the second pair, 104 and 216.
std::pair<double, double> placeholder_widths(std::size_t index) noexcept {
    return widths[index % widths.size()];
}

// The builder lays bars from the left. Bars whose x comes from `width` keep to the right edge and
// are added after `done`, outside the builder's cursor.
PlaceholderRow placeholder_row(int kind, std::size_t index, double width) noexcept {
    const auto [w1, w2] = placeholder_widths(index);
    const double pad = 0.75 * rem;
    switch (kind) {
        case 0: {
            RowBuilder row(48, 0, rem);
            row.bar(48, 48);
            row.lines(w1, 12, w2, 10, 0.6, 0);
            PlaceholderRow done = row.done();
            // At a width of 600 the two right bars start at 528 and 416, 8 px apart; y 6 centres
            // their 36 px in the 48 px row.
            done.bars.push_back({{width - 72, 6, 72, 36}, 1});
            done.bars.push_back({{width - 72 - 8 - 104, 6, 104, 36}, 1});
            return done;
        }
        case 1: {
            RowBuilder row(2.5 * rem + 2 * pad, pad, pad);
            row.bar(2.5 * rem, 2.5 * rem);
            PlaceholderRow done = row.done();
            // Equals the builder's cursor after the square: 12 + 40 + 12 = 64. Change both
            // together if the square or the padding changes.
            const double x = pad + 2.5 * rem + pad;
            const double top = (done.height - (12 + 8 + 10)) / 2;
            done.bars.push_back({{x, top, w1, 12}, 1});
            done.bars.push_back({{x, top + 20, 96, 10}, 1});
            // Starts at x 240 whatever `w1` is, so this column lines up from row to row.
            done.bars.push_back({{x + 160 + rem, top + 20, 0.6 * w2, 10}, 1});
            return done;
        }
        case 2: {
            RowBuilder row(64, pad, pad);
            row.bar(36, 36);
            row.bar(0.8 * w1, 12);
            row.bar(44, 18);
            PlaceholderRow done = row.done();
            // Leaves room for a 28 px square and a padding on each side of it, so at a width of
            // 600 `right` is 548 and the bars start at 460 and 316.
            const double right = width - pad - 28 - pad;
            done.bars.push_back({{right - 88, 27, 48, 10}, 1});
            // The slot is 132 wide and the bar at most 108 (half of 216), so it never reaches the
            // bar to its right.
            done.bars.push_back({{right - 88 - pad - 132, 27, 0.5 * w2, 10}, 1});
            return done;
        }
        case 3: {
            RowBuilder row(64, pad, pad);
            row.bar(36, 36);
            row.lines(w1, 12, w2, 10, 0.6, 0);
            PlaceholderRow done = row.done();
            done.bars.push_back({{width - pad - 64, 27, 64, 10}, 1});
            return done;
        }
        case 4: {
            RowBuilder row(44, 0.5 * rem, 10);
            row.bar(24, 24);
            row.bar(w1 + w2, 10);
            row.bar(36, 10);
            PlaceholderRow done = row.done();
            // The first row has no line above it, so lines appear only between rows.
            done.top_border = index > 0;
            return done;
        }
        case 5: {
            RowBuilder row(56, pad, pad);
            row.bar(0.7 * w1, 10);
            row.bar(0.8 * w2, 12);
            PlaceholderRow done = row.done();
            done.top_border = index > 0;
            return done;
        }
        case 6: {
            RowBuilder row(40, 12, 10);
            row.bar(24, 24);
            row.bar(w1, 12);
            PlaceholderRow done = row.done();
            done.bars.push_back({{width - 8 - 56, 15, 56, 10}, 1});
            return done;
        }
        default:
            // An unknown kind gives a row without bars.
            return {};
    }
}

// The widgets have no parent yet, so the caller must put them in a layout or delete them. Each
// row's position is its index, which picks its widths and whether it has a top line.
std::vector<QWidget*> loading_rows(const framework::AppGlobals& globals, int kind,
                                   std::size_t count) {
    std::vector<QWidget*> rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        rows.push_back(new PlaceholderView(globals, kind, i));
    }
    return rows;
}

QWidget* skeleton_lines(const framework::AppGlobals& globals, double first, double second) {
    return new SkeletonView(globals, first, second);
}

design::kit::Button* accent_button(const framework::AppGlobals& globals, const QString& id,
                                   const QString& label) {
    const design::palette::Palette& colors = design::palette::palette(globals);
    auto* button = new design::kit::Button;
    button->setObjectName(id);
    const design::kit::ButtonColors accent{colors.key, colors.key_hover, colors.key_active,
                                           colors.key_foreground, Qt::transparent};
    button->set_colors(accent, accent);
    button->set_radius(14);
    // 2.25 times 16 is exactly 36 and 0.75 times 16 exactly 12, so the casts lose nothing.
    button->setFixedHeight(static_cast<int>(2.25 * rem));
    button->row()->setContentsMargins(static_cast<int>(0.75 * rem), 0, static_cast<int>(0.75 * rem),
                                      0);
    button->row()->addWidget(design::section_title_text(label, colors.key_foreground), 0,
                             Qt::AlignCenter);
    return button;
}

QWidget* label_text(const framework::AppGlobals& globals, const QString& text) {
    return new design::TextLabel(text, {.family = QStringLiteral("Rubik"),
                                        .size_px = 14,
                                        .weight = 500,
                                        .line_height = 20,
                                        .color = design::kit::kit_color(globals, "foreground")});
}

// This setter and the two below each write one slot as 1 or 0 and leave the other flags as they
// were.
void set_first_rule(SpacePolicyFlags& flags, bool on) noexcept {
    flags[0] = on ? 1 : 0;
}
void set_second_rule(SpacePolicyFlags& flags, bool on) noexcept {
    flags[1] = on ? 1 : 0;
}
void set_third_rule(SpacePolicyFlags& flags, bool on) noexcept {
    flags[2] = on ? 1 : 0;
}

namespace {

// Paints only the line at its top edge; texts and switch are child widgets placed by the layout.
class RuleRowView final : public QWidget {
  public:
    RuleRowView(const framework::AppGlobals& globals, bool top_border)
        : globals_(globals), top_border_(top_border) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        if (top_border_) {
            QPainter painter(this);
            painter.fillRect(QRect(0, 0, width(), 1), design::kit::kit_color(globals_, "border"));
        }
    }

  private:
    const framework::AppGlobals& globals_;
    bool top_border_;
};

}  // namespace

QWidget* rule_switch_row(const framework::AppGlobals& globals, const RuleRow& value,
                         std::function<void(RuleSetter, bool)> toggle) {
    auto* row = new RuleRowView(globals, value.not_first);
    auto* layout = new QHBoxLayout(row);
    // A row with a line gets one more pixel at the top, 13 instead of 12, so the space between
    // line and text stays the same.
    layout->setContentsMargins(static_cast<int>(rem),
                               static_cast<int>(0.75 * rem) + (value.not_first ? 1 : 0),
                               static_cast<int>(rem), static_cast<int>(0.75 * rem));
    layout->setSpacing(static_cast<int>(rem));
    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(label_text(globals, value.title));
    column->addWidget(new design::TextLabel(
        value.hint, {.family = QStringLiteral("Rubik"),
                     .size_px = 14,
                     .weight = 400,
                     .line_height = 20,
                     .color = design::kit::kit_color(globals, "muted.foreground")}));
    // The stretch gives the texts all spare width and keeps the switch at the right edge.
    layout->addWidget(texts, 1);
    // Copied out because the lambda lives as long as the switch, while `value` is a reference that
    // may be gone by then.
    const RuleSetter setter = value.setter;
    layout->addWidget(
        new design::SwitchView(globals, {[toggle = std::move(toggle), setter](bool on) {
                                             // Calling an empty std::function would throw, so a
                                             // row without a callback just does nothing here.
                                             if (toggle) {
                                                 toggle(setter, on);
                                             }
                                         },
                                         value.title, value.id, value.on, !value.enabled}));
    return row;
}

QWidget* person_avatar(const framework::AppGlobals& globals, std::string_view email,
                       std::optional<std::string_view> name, const std::optional<QImage>& image,
                       AvatarLook look) {
    std::string letters;
    // Compares addresses, not text: a view starting at the email's own first character means
    // `first_name` chose the email over the name. This works only while `first_name` returns a
    // view into its arguments, not into a copy. With no name, or when the email was chosen, the
    // letters come from the email.
    if (name && first_name(email, name).data() != email.data()) {
        letters = initials(*name);
    } else {
        letters = initials(email);
    }
    return new AvatarView(globals, QString::fromStdString(letters), image, look);
}

}  // namespace vorlamen::settings
