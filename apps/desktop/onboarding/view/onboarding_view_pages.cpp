/*
 * Builds the widget tree of the welcome page or a step page from the controller's drawing, and
 * changes a shown step page in place. `build_step` records in `page_` the parts that `update_page`
 * later touches, so `page_` must exist before either runs. A step's body is picked by the type its
 * `StepBody` holds: a changed keeper body is patched part by part, while a changed body of another
 * type is built anew. Clicks go straight to the controller, and the new state comes back as
 * another drawing. The two e-mail inputs belong to the view and are moved in and out of the keeper
 * row.
 */
#include "onboarding/view/onboarding_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>

#include "design/app_assets.h"
#include "design/buttons.h"
#include "design/icon_pixmap.h"
#include "design/kit/button.h"
#include "design/kit/text_input.h"
#include "design/palette.h"
#include "design/shortcut_box.h"
#include "design/text_style.h"
#include "design/tracked_text.h"
#include "onboarding/view/envelope_label_image.h"
#include "onboarding/view/onboarding_view_page.h"
#include "window/press_listeners.h"

namespace vorlamen::onboarding {

namespace {

// The unit of the spacings, in pixels: 3 * rem is 48, rem / 2 is 8 and rem * 3 / 4 is 12. It is an
// int, so a fraction must multiply before it divides; 3 / 4 * rem would be 0.
constexpr int rem = 16;
// Shared by the step's texts, the footer, the chip lines and the error line, so that their edges
// line up.
constexpr int column_width = 520;
// Used by the titles and the labels of `step_button`. `set_step_button` must pass the same value,
// or a label would change its look when it is replaced.
constexpr double tracking = -0.01;

// A text element, drawn as plain text (never rich text), wrapped at `wrap` when given.
design::TrackedText* text(const std::string& value, const design::TextStyle& text_style,
                          double spacing = 0, std::optional<double> wrap = std::nullopt) {
    // Made without a parent; the layout it is added to gives it one.
    auto* element = new design::TrackedText(q(value), text_style, spacing, wrap);
    // Presses go through to the widget underneath, so a label inside a button does not swallow the
    // button's clicks.
    element->setAttribute(Qt::WA_TransparentForMouseEvents);
    return element;
}

// A box without margins whose `Layout` sets its children `gap` apart.
template <class Layout>
QWidget* laid_out(int gap, QWidget* parent) {
    // Constructing the layout with the box installs it, so callers reach it again through
    // `layout()`.
    auto* box = new QWidget(parent);
    auto* layout = new Layout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gap);
    return box;
}

// Callers cast `layout()` back to QVBoxLayout without a check, so the layout type here must not
// change alone.
QWidget* column(int gap, QWidget* parent = nullptr) {
    return laid_out<QVBoxLayout>(gap, parent);
}

// As with `column`, callers rely on `layout()` being a QHBoxLayout.
QWidget* row(int gap, QWidget* parent = nullptr) {
    return laid_out<QHBoxLayout>(gap, parent);
}

// The illustration parsed once per program: the assets never change, and a step's page is built
// anew each time it shows. Null for one that is missing or unreadable.
std::shared_ptr<QSvgRenderer> parsed_illustration(std::string_view name) {
    // Nothing locks this map, so it must be used from the one thread that makes the widgets.
    // Entries stay until the program ends, and art boxes with the same picture share one renderer.
    static std::unordered_map<std::string, std::shared_ptr<QSvgRenderer>> parsed;
    const std::string key(name);
    if (const auto found = parsed.find(key); found != parsed.end()) {
        return found->second;
    }
    std::shared_ptr<QSvgRenderer> picture;
    // Both the result and what it holds are tested before the double dereference below.
    if (auto bytes = design::app_assets().load(name); bytes && *bytes) {
        auto renderer = std::make_shared<QSvgRenderer>(**bytes);
        if (renderer->isValid()) {
            picture = std::move(renderer);
        }
    }
    // A null picture is stored too, so a missing or invalid asset is tried once and not again for
    // each new page.
    parsed.emplace(key, picture);
    return picture;
}

}  // namespace

// A box that paints a rounded plate and an optional border behind its children.
class Plate final : public QWidget {
  public:
    // An invalid colour, as `{}` gives, means no fill or no border; a border width of 0 also means
    // no border.
    Plate(QColor fill, QColor border, double border_width, double radius, QWidget* parent = nullptr)
        : QWidget(parent),
          fill_(std::move(fill)),
          border_(std::move(border)),
          border_width_(border_width),
          radius_(radius) {}

    // Compares first, so `update_keeper` can call it on each change without causing needless
    // repaints.
    void set_border(const QColor& border) {
        if (border != border_) {
            border_ = border;
            update();
        }
    }
    [[nodiscard]] const QColor& border() const noexcept { return border_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on the outline, so half its width would fall outside the widget and be
        // cut off. With a 1.5 border the box shrinks by 0.75 on each side: a field 52 high is
        // outlined at 50.5.
        const double inset = border_width_ / 2;
        const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        // The radius is held to half the shorter side, so a huge one gives round ends. A chip 34
        // high with a 1.5 border and radius 9999 has a box 32.5 high and gets radius 16.25.
        const double radius = std::min(radius_, std::min(box.width(), box.height()) / 2);
        painter.setBrush(fill_.isValid() ? QBrush(fill_) : Qt::NoBrush);
        painter.setPen(border_width_ > 0 && border_.isValid() ? QPen(border_, border_width_)
                                                              : QPen(Qt::NoPen));
        painter.drawRoundedRect(box, radius, radius);
    }

  private:
    QColor fill_;
    QColor border_;
    double border_width_;
    double radius_;
};

// The step's illustration with the text or the label image drawn over it.
class ArtBox final : public QWidget {
  public:
    ArtBox(framework::AppContext& context, const ArtDrawing& art, QWidget* parent = nullptr)
        : QWidget(parent), context_(context), art_(art) {
        setFixedSize(art.width, art.height);
        // Presses reach the widget behind the picture, which on a step page is the area passed to
        // `start_window_drag`.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        picture_ = parsed_illustration(art.illustration);
    }

    // Keeps the label scaled to the box and cut to its painted pixels once, so a paint only
    // copies those.
    void set_label(const std::optional<QImage>& label) {
        // Copies of one QImage share its cache key, so passing the same label on each refresh
        // costs a comparison and no scaling. Key 0 stands for no label, whether absent or null.
        const qint64 key = label && !label->isNull() ? label->cacheKey() : 0;
        if (key == label_key_) {
            return;
        }
        label_key_ = key;
        const qreal ratio = devicePixelRatioF();
        // Fitted in device pixels to stay sharp: a 600 by 320 box at ratio 2 asks for 1200 by 640.
        // Setting the ratio on the result makes it paint at its logical size again.
        label_ = key == 0 ? FittedLabel{}
                          : fit_envelope_label(*label, QSize(art_.width, art_.height) * ratio);
        label_.image.setDevicePixelRatio(ratio);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (picture_ != nullptr) {
            painter.drawImage(QPointF(0, 0), picture_image());
        }
        if (art_.text) {
            const ArtText& art_text = *art_.text;
            // The style hangs on the exact text: "Ctrl" is set larger and without extra spacing,
            // and any other text gets the smaller, spaced style.
            const bool key_cap = art_text.text == "Ctrl";
            const design::TextStyle text_style =
                key_cap ? font_style(22, 700, 26, kit(context_.globals(), "group_box.background"))
                        : font_style(18, 700, 22, kit(context_.globals(), "group_box.background"));
            const double spacing = key_cap ? 0 : 0.08;
            // A height of 0 or less means the drawing gives none, and the style's line height is
            // used: 26 for "Ctrl", 22 for other text.
            const int height =
                art_text.height > 0 ? art_text.height : static_cast<int>(text_style.line_height);
            const QRectF box(art_text.left, art_text.top, art_text.width, height);
            const design::TrackedLayout layout =
                design::layout_tracked_text(q(art_text.text), text_style, spacing);
            // The spacing after the last character is not part of what is centred.
            const double width = layout.width - layout.spacing;
            // With a box 100 wide, a layout 60 wide and a spacing of 2, the visible width is 58
            // and the text starts 21 from the box's left edge.
            design::paint_tracked_text(painter,
                                       QPointF(box.left() + (box.width() - width) / 2,
                                               box.top() + (box.height() - layout.height) / 2),
                                       layout, text_style, spacing);
        }
        // The offset is in device pixels but the painter works in logical ones, hence the
        // division: an offset of 100 at ratio 2 is painted at 50.
        if (art_.envelope_label && !label_.image.isNull()) {
            painter.drawImage(QPointF(label_.offset) / label_.image.devicePixelRatio(),
                              label_.image);
        }
    }

  private:
    // The illustration never changes: it is drawn once at the screen's scale and then copied.
    const QImage& picture_image() {
        // Needs a `picture_`, which `paintEvent` checks first. The copy is remade when the box's
        // pixel size or the screen's ratio changes, as when the window moves to a screen with
        // another scale.
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = size() * ratio;
        if (picture_image_.size() != pixels || picture_image_.devicePixelRatio() != ratio) {
            picture_image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            // Must be set before the painter opens on the image: the painter takes its scale from
            // it, so the rendering below can use the widget's logical rectangle.
            picture_image_.setDevicePixelRatio(ratio);
            // A new QImage holds undefined pixels, and the illustration need not cover them all.
            picture_image_.fill(Qt::transparent);
            QPainter painter(&picture_image_);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            picture_->render(&painter, QRectF(rect()));
        }
        return picture_image_;
    }

    framework::AppContext& context_;
    ArtDrawing art_;
    std::shared_ptr<QSvgRenderer> picture_;
    // Null until the first paint, which `picture_image` sees as a size mismatch and fills.
    QImage picture_image_;
    FittedLabel label_;
    // The cache key of the image `label_` was made from. Starting at 0 matches the empty `label_`,
    // so setting no label on a new box does nothing.
    qint64 label_key_ = 0;
};

namespace {

// A label of the footer and the rows: a kit button 2.5 rem high with 1.25 rem side padding.
design::kit::Button* step_button(framework::AppContext& context, const QString& id,
                                 const std::string& label, bool accent, bool enabled) {
    // The label is a text element of its own whose colour is fixed here from `enabled`; it does
    // not follow a later `setEnabled`. State changes therefore go through `set_step_button`.
    const auto& globals = context.globals();
    const design::kit::ButtonColors colors = design::design_button_colors(
        globals, accent ? design::DesignButtonKind::Primary : design::DesignButtonKind::Secondary);
    const QColor muted = kit(globals, "muted.background");
    const design::kit::ButtonColors off{
        muted, muted, muted, design::palette::palette(globals).disabled_foreground, muted};
    auto* button = new design::kit::Button;
    button->setObjectName(id);
    button->set_colors(colors, off);
    button->set_radius(10);
    button->set_focus_ring(kit(globals, "ring"));
    button->setFixedHeight(40);
    // As wide as its label plus the padding. A caller that wants another width, such as the
    // welcome page, overrides this afterwards.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->row()->setContentsMargins(20, 0, 20, 0);
    button->row()->addWidget(
        text(label, font_style(14, 500, 18, enabled ? colors.label : off.label), tracking), 0,
        Qt::AlignCenter);
    button->setEnabled(enabled);
    return button;
}

// Relabels and enables a button made by `step_button`.
void set_step_button(design::kit::Button* button, const std::string& label, bool enabled) {
    // Finds the label by type, which works because `step_button` puts a single TrackedText in the
    // button.
    auto* label_text = button->findChild<design::TrackedText*>();
    const bool relabel = label_text != nullptr && label_text->text() != q(label);
    // Called for both footer buttons on each `update_page`, so an unchanged button is left alone.
    if (button->isEnabled() == enabled && !relabel) {
        return;
    }
    button->setEnabled(enabled);
    if (label_text != nullptr) {
        const QColor color = enabled ? button->colors().label : button->disabled_colors().label;
        // Replaced even when just the enabled state changed, because the colour is part of the
        // text's style.
        auto* replacement = text(label, font_style(14, 500, 18, color), tracking);
        // The layout hands back the old item, which is ours to delete.
        delete button->row()->replaceWidget(label_text, replacement);
        // The layout lets go of the old label but does not delete it. Left as the button's child
        // it would still be painted, and `findChild` could return it the next time.
        delete label_text;
    }
}

// The bars of the progress group.
class ProgressBars final : public QWidget {
  public:
    ProgressBars(framework::AppContext& context, std::size_t current, std::size_t total,
                 QWidget* parent = nullptr)
        : QWidget(parent), context_(context), current_(current), total_(total) {
        // Bars are 24 wide with gaps of 4: four bars take 4 * 24 + 3 * 4 = 108. Without the test,
        // a count of 0 would give a width of -4.
        const int count = static_cast<int>(total);
        setFixedSize(count > 0 ? count * 24 + (count - 1) * 4 : 0, 4);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QColor lit = design::palette::palette(context_.globals()).key;
        const QColor dim = kit(context_.globals(), "muted.background");
        // `current_` counts the lit bars and is not an index: 2 of 4 lights bars 0 and 1, at x 0
        // and 28, where 28 is a bar plus its gap.
        for (std::size_t bar = 0; bar < total_; ++bar) {
            painter.setBrush(bar < current_ ? lit : dim);
            painter.drawRoundedRect(QRectF(static_cast<double>(bar) * 28, 0, 24, 4), 2, 2);
        }
    }

  private:
    framework::AppContext& context_;
    std::size_t current_;
    std::size_t total_;
};

}  // namespace

// Stores nothing in `page_`, so `update_page`, which needs the skip and next buttons, must not be
// run for this page.
QWidget* OnboardingView::build_welcome(const WelcomeDrawing& drawing) {
    const auto& globals = context_.globals();
    auto* page = new QWidget;
    auto* art = new ArtBox(
        context_, ArtDrawing{"illustrations/onboarding-welcome.svg", 600, 320, std::nullopt, false},
        page);
    // Placed by hand and kept out of the layout, so that the card can lie over it.
    art->move(0, 0);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(3 * rem, 3 * rem, 3 * rem, 3 * rem);
    // Takes the spare height above the card, which leaves the card at the bottom, 48 from the
    // page's edge.
    layout->addStretch(1);

    auto* card = new Plate(kit(globals, "group_box.background"), {}, 0, 1.5 * rem);
    card->setFixedWidth(440);
    auto* card_column = new QVBoxLayout(card);
    card_column->setContentsMargins(2 * rem, 3 * rem, 2 * rem, 28);
    card_column->setSpacing(28);

    auto* texts = column(rem / 2);
    auto* texts_layout = static_cast<QVBoxLayout*>(texts->layout());
    texts_layout->addWidget(
        text(drawing.title, font_style(30, 700, 36, kit(globals, "foreground")), tracking), 0,
        Qt::AlignHCenter);
    // The wrap width 376 is the card's 440 less its two side margins of 32; a change to either
    // needs a change here.
    texts_layout->addWidget(
        text(drawing.description,
             font_style(16, 400, 22, design::palette::palette(globals).subtle_foreground), 0, 376),
        0, Qt::AlignHCenter);
    card_column->addWidget(texts);

    auto* buttons = column(rem / 4);
    auto* start = design::main_button(context_, QStringLiteral("start"), q(drawing.start), true);
    connect(start, &QAbstractButton::clicked, this, [this] { controller_->start(); });
    buttons->layout()->addWidget(start);
    auto* go =
        step_button(context_, QStringLiteral("go-to-vault"), drawing.go_to_vault, false, true);
    // Undoes the fixed width from `step_button`, so the button fills the card's column.
    go->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(go, &QAbstractButton::clicked, this, [this] { controller_->go_to_vault(); });
    buttons->layout()->addWidget(go);
    card_column->addWidget(buttons);

    layout->addWidget(card, 0, Qt::AlignHCenter);
    // Keeps the picture behind the card whatever the order in which the two became children of the
    // page.
    art->lower();
    return page;
}

// Fills the parts of `page_` while it builds, so `page_` must already be the new page. Heading and
// progress are not recorded: `update_page` leaves them as they are until another page is built.
QWidget* OnboardingView::build_step(const StepPageDrawing& drawing) {
    const auto& globals = context_.globals();
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(rem, rem, rem, rem);
    layout->setSpacing(rem);

    auto* art_area = new QWidget;
    art_area->setObjectName(QStringLiteral("art"));
    // An explicit minimum replaces the one from the layout, so the picture's fixed height does not
    // dictate how small this area may get.
    art_area->setMinimumHeight(160);
    art_area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* art_layout = new QVBoxLayout(art_area);
    art_layout->setContentsMargins(0, 0, 0, 0);
    page_->art = new ArtBox(context_, drawing.art);
    // The label may have been made before this page, in which case no later change would bring it
    // here.
    page_->art->set_label(controller_->state().envelope_label);
    art_layout->addWidget(page_->art, 0, Qt::AlignCenter);
    window::start_window_drag(*art_area, context_);
    // The one part with a stretch: it takes the height that the texts and the footer leave over.
    layout->addWidget(art_area, 1);

    auto* texts = column(drawing.text_gap);
    texts->setFixedWidth(column_width);
    page_->text_column = static_cast<QVBoxLayout*>(texts->layout());
    auto* heading = column(rem / 2);
    heading->layout()->addWidget(
        text(drawing.title, font_style(24, 700, 28, kit(globals, "foreground")), tracking));
    heading->layout()->addWidget(
        text(drawing.description,
             font_style(16, 400, 22, design::palette::palette(globals).subtle_foreground), 0,
             column_width));
    page_->text_column->addWidget(heading);
    // Kept so that `update_page` can tell whether the body has changed.
    page_->body_drawing = drawing.body;
    // Null for a step without a body. For a keeper step this call also fills `page_->keeper`.
    page_->body = build_body(drawing.body);
    if (page_->body != nullptr) {
        page_->text_column->addWidget(page_->body);
    }
    layout->addWidget(texts, 0, Qt::AlignHCenter);

    auto* footer = row(0);
    footer->setFixedWidth(column_width);
    auto* footer_layout = static_cast<QHBoxLayout*>(footer->layout());
    auto* progress = row(10);
    progress->setObjectName(QStringLiteral("progress"));
    progress->layout()->addWidget(
        new ProgressBars(context_, drawing.progress.current, drawing.progress.total));
    progress->layout()->addWidget(
        text(drawing.progress.counter, font_style(12, 400, 16, kit(globals, "muted.foreground"))));
    footer_layout->addWidget(progress, 0, Qt::AlignVCenter);
    footer_layout->addStretch(1);
    auto* buttons = row(rem / 2);
    // Both buttons follow the same enabled flag, here and in `update_page`.
    page_->skip = step_button(context_, QStringLiteral("skip"), drawing.buttons.skip, false,
                              drawing.buttons.enabled);
    page_->next = step_button(context_, QStringLiteral("next"), drawing.buttons.next, true,
                              drawing.buttons.enabled);
    connect(page_->skip, &QAbstractButton::clicked, this, [this] { controller_->skip(); });
    connect(page_->next, &QAbstractButton::clicked, this, [this] { controller_->next(); });
    buttons->layout()->addWidget(page_->skip);
    buttons->layout()->addWidget(page_->next);
    footer_layout->addWidget(buttons, 0, Qt::AlignVCenter);
    layout->addWidget(footer, 0, Qt::AlignHCenter);
    return page;
}

// Expects a page made by `build_step` for the same step; it changes the footer buttons, the label
// image and the body.
void OnboardingView::update_page(const StepPageDrawing& drawing) {
    Page& page = *page_;
    set_step_button(page.skip, drawing.buttons.skip, drawing.buttons.enabled);
    set_step_button(page.next, drawing.buttons.next, drawing.buttons.enabled);
    if (drawing.art.envelope_label) {
        page.art->set_label(controller_->state().envelope_label);
    }
    // An equal body keeps its widgets, and so the focus and hover state of its buttons.
    if (drawing.body == page.body_drawing) {
        return;
    }
    page.body_drawing = drawing.body;
    // The keeper row holds an e-mail input, and rebuilding it would disturb what the user is
    // typing. The other bodies have no input and can be replaced whole.
    if (const auto* keeper = std::get_if<KeeperStepDrawing>(&drawing.body);
        keeper != nullptr && page.keeper) {
        update_keeper(*keeper);
        return;
    }
    QWidget* body = build_body(drawing.body);
    if (page.body != nullptr) {
        if (body != nullptr) {
            // Deletes the returned layout item, not the old body, which is still needed below.
            delete page.text_column->replaceWidget(page.body, body);
        }
        // Hidden at once so that old and new are not seen together. Deletion waits for the event
        // loop, because the change may come from a click on a button inside this very body, whose
        // signal is still being delivered.
        page.body->hide();
        page.body->deleteLater();
    } else if (body != nullptr) {
        page.text_column->addWidget(body);
    }
    // May become null; a later body is then appended to the text column instead of replacing one.
    page.body = body;
}

QWidget* OnboardingView::build_body(const StepBody& body) {
    if (const auto* import = std::get_if<ImportBody>(&body)) {
        return build_import(*import);
    }
    if (const auto* extension = std::get_if<ExtensionBody>(&body)) {
        return build_extension(*extension);
    }
    if (const auto* shortcut = std::get_if<ShortcutBody>(&body)) {
        return build_shortcut(*shortcut);
    }
    if (const auto* keeper = std::get_if<KeeperStepDrawing>(&body)) {
        return build_keeper(*keeper);
    }
    // A body of none of the types above has nothing to draw, and callers accept the null.
    return nullptr;
}

QWidget* OnboardingView::build_import(const ImportBody& body) {
    const auto& globals = context_.globals();
    auto* box = column(10);
    box->layout()->addWidget(
        text(body.caption, font_style(12, 500, 16, kit(globals, "muted.foreground"))));
    // The chips keep their whole width; a line that would pass the column's width wraps.
    auto* chips = column(rem / 2);
    QHBoxLayout* line = nullptr;
    int line_width = 0;
    for (const std::string& chip : body.chips) {
        auto* pill = new Plate({}, kit(globals, "border"), 1.5, 9999);
        pill->setFixedHeight(34);
        auto* pill_row = new QHBoxLayout(pill);
        pill_row->setContentsMargins(14, 0, 14, 0);
        pill_row->addWidget(text(chip, font_style(14, 600, 18, kit(globals, "foreground"))), 0,
                            Qt::AlignCenter);
        // Fixing the width also resizes the pill at once, so `width()` is right below although no
        // layout has run yet.
        pill->setFixedWidth(pill->sizeHint().width());
        // The width of the line with this chip, including the gap of 8. Chips of 200, 200 and 150
        // give 200, then 408, then 566; that passes 520, so the third starts a new line of width
        // 150. A chip wider than the column gets a line to itself.
        const int needed = line_width == 0 ? pill->width() : line_width + rem / 2 + pill->width();
        if (line == nullptr || needed > column_width) {
            auto* next_line = row(rem / 2);
            line = static_cast<QHBoxLayout*>(next_line->layout());
            // Keeps the chips together at the left, with the line's spare room after them.
            line->setAlignment(Qt::AlignLeft);
            chips->layout()->addWidget(next_line);
            line_width = pill->width();
        } else {
            line_width = needed;
        }
        line->addWidget(pill);
    }
    box->layout()->addWidget(chips);
    return box;
}

QWidget* OnboardingView::build_extension(const ExtensionBody& body) {
    const auto& globals = context_.globals();
    auto* box = new Plate({}, kit(globals, "border"), 1.5, rem);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const BrowserRowDrawing& drawing : body.rows) {
        auto* line = new QWidget;
        line->setFixedHeight(56);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(rem * 3 / 4, 0, 10, 0);
        layout->setSpacing(14);
        auto* icon_box = new QWidget;
        // The same size for each browser, so the names start at the same x whatever the icon's
        // width.
        icon_box->setFixedSize(32, 32);
        auto* icon = new design::IconView(drawing.icon, 32, QColor(),
                                          design::IconView::Look::OwnColors, icon_box);
        // Drawn at the icon's own size, centred in the box (a wide icon is less tall).
        icon->setFixedSize(drawing.icon_width, drawing.icon_height);
        // An icon 24 high goes to y 4 in the box of 32.
        icon->move(0, (32 - drawing.icon_height) / 2);
        layout->addWidget(icon_box);
        auto* names = column(0);
        names->layout()->addWidget(
            text(drawing.name, font_style(16, 500, 20, kit(globals, "foreground"))));
        names->layout()->addWidget(
            text(drawing.note, font_style(12, 400, 16, kit(globals, "muted.foreground"))));
        layout->addWidget(names, 1);
        QWidget* end = nullptr;
        if (drawing.installed) {
            end = row(6);
            end->setFixedHeight(36);
            end->layout()->addWidget(
                new design::IconView("icons/check.svg", rem, kit(globals, "foreground")));
            end->layout()->addWidget(
                text(drawing.installed_label, font_style(14, 500, 18, kit(globals, "foreground"))));
            static_cast<QHBoxLayout*>(end->layout())->setAlignment(Qt::AlignCenter);
        } else {
            auto* install =
                step_button(context_, q(drawing.install_id), drawing.install_label, false, true);
            install->setFixedHeight(36);
            // The row's index is worked out from its address, which needs the loop variable to be
            // a reference into `body.rows`; a copy would give a meaningless number. The handler
            // captures the index because the drawing may be gone by the time of the click.
            const std::size_t index = static_cast<std::size_t>(&drawing - body.rows.data());
            connect(install, &QAbstractButton::clicked, this,
                    [this, index] { controller_->install(index); });
            end = install;
        }
        // The installed mark and the install button share one width, so the right-hand column
        // stays even from row to row.
        end->setFixedWidth(104);
        layout->addWidget(end);
        rows->addWidget(line);
        if (drawing.separator) {
            // A filled plate without border or radius serves as the line between two rows.
            auto* rule = new Plate(kit(globals, "border"), {}, 0, 0);
            rule->setFixedHeight(1);
            rows->addWidget(rule);
        }
    }
    return box;
}

QWidget* OnboardingView::build_shortcut(const ShortcutBody& body) {
    const auto& globals = context_.globals();
    auto* box = column(8);
    design::ShortcutBox shortcut_box;
    shortcut_box.id = q(body.id);
    shortcut_box.prompt = q(body.label);
    for (const KeyCap& cap : body.caps) {
        shortcut_box.parts.push_back(design::KeyPart{q(cap.text), false});
    }
    // The hint is set for this id alone; with another id the box keeps its default.
    if (body.id == "shortcut-recording") {
        shortcut_box.recording_hint = QString();
    }
    for (const ShortcutButtonDrawing& action : body.actions) {
        auto* button = design::compact_button(context_, q(action.id), q(action.label));
        // Copied for the handler, which outlives the loop variable and perhaps the drawing.
        const ShortcutAction what = action.action;
        connect(button, &QAbstractButton::clicked, this,
                [this, what] { controller_->shortcut_action(what); });
        shortcut_box.trailing.push_back(button);
    }
    box->layout()->addWidget(new design::ShortcutBoxView(globals, std::move(shortcut_box)));
    if (body.line) {
        auto* line = text(body.line->text,
                          font_style(14, 400, 20,
                                     body.line->error ? design::palette::palette(globals).error
                                                      : kit(globals, "muted.foreground")),
                          0, column_width);
        // The line carries the id from its drawing, so it can be found by object name.
        line->setObjectName(q(body.line->id));
        box->layout()->addWidget(line);
    }
    return box;
}

// Makes just the frame and leaves the contents to `update_keeper`, so the first drawing and later
// changes go through the same code.
QWidget* OnboardingView::build_keeper(const KeeperStepDrawing& drawing) {
    auto* box = column(8);
    // Must come before `update_keeper`, which dereferences it.
    page_->keeper.emplace();
    KeeperRow& keeper = *page_->keeper;
    keeper.kind = drawing.kind;
    keeper.column = static_cast<QVBoxLayout*>(box->layout());
    keeper.field = new Plate(kit(context_.globals(), "group_box.background"), {}, 1.5, 0.75 * rem);
    keeper.field->setFixedHeight(52);
    keeper.field_row = new QHBoxLayout(keeper.field);
    // The right margin of 6 matches the room above and below the button: (52 - 40) / 2 is 6.
    keeper.field_row->setContentsMargins(14, 0, 6, 0);
    keeper.field_row->setSpacing(rem * 3 / 4);
    keeper.column->addWidget(keeper.field);
    // Drawn from scratch: every part differs from the empty drawing.
    keeper.drawing = KeeperStepDrawing{};
    keeper.drawing.shows_input = false;
    update_keeper(drawing);
    return box;
}

// Compares the new drawing with the last one and replaces just the parts that differ. The row's
// order is label, middle, end, and the insert positions 0 and 1 below depend on it.
void OnboardingView::update_keeper(const KeeperStepDrawing& drawing) {
    const auto& globals = context_.globals();
    KeeperRow& keeper = *page_->keeper;
    // A copy, not a reference, since the next line overwrites the original.
    const KeeperStepDrawing old = keeper.drawing;
    keeper.drawing = drawing;
    keeper.field->setObjectName(q(drawing.field_id));

    const QColor border = drawing.border == KeeperBorder::Error
                              ? design::palette::palette(globals).error
                          : drawing.border == KeeperBorder::Focus ? kit(globals, "ring")
                                                                  : kit(globals, "input.border");
    keeper.field->set_border(border);

    if (old.label != drawing.label || keeper.field_row->count() == 0) {
        // The layout item does not own its widget, so both are deleted. The label takes no mouse
        // events, so it can go at once, unlike the button below.
        if (keeper.field_row->count() > 0) {
            QLayoutItem* first = keeper.field_row->takeAt(0);
            delete first->widget();
            delete first;
        }
        auto* label = text(drawing.label, font_style(14, 400, 18, kit(globals, "foreground")));
        // A fixed width starts the middle part at the same x for any label: 14 + 156 + 12 = 182.
        label->setFixedWidth(156);
        keeper.field_row->insertWidget(0, label);
    }

    // One input per kind, owned by the view, so its text outlasts the row's changes.
    design::kit::TextInput* input =
        drawing.kind == SpareKeyKind::AccountKey ? account_key_email_ : recovery_code_email_;
    // Typing changes neither of these fields, so the input stays in place and keeps its caret
    // while the user writes.
    if (old.shows_input != drawing.shows_input || old.sent != drawing.sent ||
        keeper.middle == nullptr) {
        QWidget* middle = nullptr;
        if (drawing.shows_input) {
            input->setPlaceholderText(q(drawing.placeholder));
            QPalette colours = input->palette();
            colours.setColor(QPalette::Text, kit(globals, "foreground"));
            colours.setColor(QPalette::PlaceholderText, kit(globals, "muted.foreground"));
            input->setPalette(colours);
            middle = input;
        } else {
            auto* sent = text(drawing.sent.value_or(""),
                              font_style(14, 400, 20, kit(globals, "foreground")));
            sent->setObjectName(q(drawing.sent_id));
            sent->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            middle = sent;
        }
        if (keeper.middle != nullptr) {
            keeper.field_row->removeWidget(keeper.middle);
            // The input is used again later, so it is hidden and handed back to the view. A sent
            // text is made anew when needed and can be deleted.
            if (keeper.middle == input) {
                input->hide();
                input->setParent(this);
            } else {
                keeper.middle->deleteLater();
            }
        }
        // The stretch gives the middle part the width that the label and the end part leave.
        keeper.field_row->insertWidget(1, middle, 1);
        // A layout does not show a widget that was hidden explicitly, and the input may have been
        // hidden when it was last taken out of the row.
        middle->show();
        keeper.middle = middle;
    }

    // Any difference in the button, its enabled flag included, builds the end part anew. With
    // neither button nor mark, `end` stays null and this branch runs on each update without adding
    // anything.
    if (old.button != drawing.button || old.mark != drawing.mark || keeper.end == nullptr) {
        QWidget* end = nullptr;
        if (drawing.button) {
            auto* button = step_button(context_, q(drawing.button->id), drawing.button->label, true,
                                       drawing.button->enabled);
            // Copied for the handler, because `drawing` is a reference that does not last until
            // the click.
            const SpareKeyKind kind = drawing.kind;
            connect(button, &QAbstractButton::clicked, this,
                    [this, kind] { controller_->invite(kind); });
            end = button;
        } else if (drawing.mark) {
            end = row(6);
            end->setObjectName(q(drawing.mark->id));
            // As wide as the check and its text: room left in the row goes to the middle part.
            end->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            end->layout()->addWidget(
                new design::IconView("icons/check.svg", 14, kit(globals, "foreground")));
            end->layout()->addWidget(
                text(drawing.mark->text, font_style(12, 600, 16, kit(globals, "foreground"))));
        }
        if (keeper.end != nullptr) {
            keeper.field_row->removeWidget(keeper.end);
            keeper.end->hide();
            // Deletion waits for the event loop, as the invite button's own click may have led
            // here.
            keeper.end->deleteLater();
        }
        keeper.end = end;
        if (end != nullptr) {
            keeper.field_row->addWidget(end);
        }
    }

    // The error line sits below the field and exists just while there is an error. A changed
    // message replaces the whole line, and one that has gone removes it.
    if (old.error != drawing.error || (drawing.error && keeper.error == nullptr)) {
        if (keeper.error != nullptr) {
            keeper.column->removeWidget(keeper.error);
            keeper.error->hide();
            keeper.error->deleteLater();
            // Cleared so that no later update touches the widget that is about to be deleted.
            keeper.error = nullptr;
        }
        if (drawing.error) {
            auto* error = text(*drawing.error,
                               font_style(14, 400, 20, design::palette::palette(globals).error), 0,
                               column_width);
            error->setObjectName(q(drawing.error_id));
            keeper.column->addWidget(error);
            keeper.error = error;
        }
    }
}

}  // namespace vorlamen::onboarding
