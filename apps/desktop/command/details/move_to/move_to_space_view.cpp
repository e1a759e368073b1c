/*
 * Draws the controller's state as widgets and sends keys, clicks and the people count fetch back
 * through the controller's steps. The widgets are built once in the constructor, and every later
 * change arrives as an outcome at `run`, which redraws first and then hands on the event, if any.
 * A redraw touches only what differs: rows compare the new selection and count with what they show
 * and repaint only on a change. Rows paint themselves from laid out text and pixmaps they keep,
 * and share the pictures that look alike. With no targets a short hint with a create button
 * replaces the rows, and the redraw step does nothing.
 */
#include "command/details/move_to/move_to_space_view.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStaticText>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "base/actions/actions.h"
#include "base/i18n/translate.h"
#include "command/details/move_to/move_icon.h"
#include "command/list/list_row.h"
#include "command/list_math/move_plan.h"
#include "design/buttons.h"
#include "design/dialog_layer.h"
#include "design/element_id.h"
#include "design/elided_label.h"
#include "design/icon_pixmap.h"
#include "design/keycap.h"
#include "design/kind_icon.h"
#include "design/kit/theme_set.h"
#include "design/slim_scroll_bar.h"
#include "design/text_styles.h"
#include "framework/key_context.h"
#include "framework/key_dispatcher.h"

namespace vorlamen::command::details::move_to {
namespace {

using design::ElidedLabel;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// A plain text wrapped to the label's width. Each text is laid out once for a width and kept,
// so stepping back to a target draws its description without shaping it again.
class WrappedLabel final : public QLabel {
  public:
    // Plain text keeps a space name inside a description from being read as markup.
    explicit WrappedLabel(QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
    }

  protected:
    // The kept layouts are looked up by text alone, so a new width has to empty them first: each
    // one was wrapped for the old width. The font is not part of the lookup either, so it must be
    // set before the first paint. The store grows by one entry for each different text until the
    // width changes.
    void paintEvent(QPaintEvent*) override {
        if (laid_width_ != width()) {
            laid_width_ = width();
            laid_.clear();
        }
        auto found = laid_.find(text());
        if (found == laid_.end()) {
            QStaticText laid(text());
            laid.setTextFormat(Qt::PlainText);
            laid.setTextWidth(width());
            laid.prepare(QTransform(), font());
            found = laid_.insert(text(), std::move(laid));
        }
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        painter.drawStaticText(QPointF(0, 0), *found);
    }

  private:
    // No widget is -1 wide, so the first paint always records the real width.
    int laid_width_ = -1;
    QHash<QString, QStaticText> laid_;
};

// Holds a label at its own size without a layout: a new text repaints the label but never
// lays the view out again (a label in a layout asks for that on every change of its text).
class FixedTextBox final : public QWidget {
  public:
    // The ignored horizontal policy lets the layout give the box any width whatever the text is,
    // and the fixed vertical one relies on the creator setting a height, since the box has no size
    // hint of its own.
    explicit FixedTextBox(QWidget* parent) : QWidget(parent), label_(new WrappedLabel(this)) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    [[nodiscard]] QLabel* label() const noexcept { return label_; }

  protected:
    // With no layout in the box, this is the one place where the label gets its size.
    void resizeEvent(QResizeEvent*) override { label_->setGeometry(rect()); }

  private:
    QLabel* label_;
};

// An unknown count gives an empty text, which the row takes as nothing to draw. One has its own
// wording; zero goes through the plural with count 0.
QString people_text(const std::optional<std::uint32_t>& people) {
    if (!people) {
        return {};
    }
    if (*people == 1) {
        return qt(i18n::translate("spaces.peopleOne"));
    }
    return qt(i18n::translate("spaces.peopleMany", {{"count", std::to_string(*people)}}));
}

// The size is in pixels, not points. The weight is cast unchecked, so it must lie in QFont's range
// of 1 to 1000.
QFont sized(int px, int weight) {
    QFont font(QStringLiteral("Rubik"));
    font.setPixelSize(px);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

}  // namespace

// Puts the text through `one_line` before the label gets it, and hands ownership to `parent`.
QLabel* plain_line(const QString& text, QWidget* parent) {
    return new ElidedLabel(one_line(text.toStdString()), parent);
}

// What the target rows draw alike, drawn once: the tiles by look, the selected row's plate.
struct RowLooks {
    // Filled by the rows as they paint, keyed by icon, both colours and pixel ratio, so rows with
    // the same look share one picture.
    QHash<QString, QPixmap> tiles;
    QPixmap highlight;
    // The plate's solid colour when all but its rounded ends is that colour, opaque; a selected
    // row then fills its middle instead of blending the whole plate.
    std::optional<QColor> highlight_fill;
};

// A line of text laid out once for its text and width and kept.
class LaidLine {
  public:
    // Lays `text` out in `font`, cut with an ellipsis to `width` when given.
    const QStaticText& laid(const QString& text, const QFont& font, int width = -1) {
        // The font is not compared, so one object must be used with a single font. The null check
        // matters on the first call: an empty text with width -1 equals the starting values, and
        // without the check the unprepared default would be returned. The returned reference holds
        // its content until the next call with another text or width.
        if (laid_for_ != text || laid_width_ != width || laid_.text().isNull()) {
            laid_for_ = text;
            laid_width_ = width;
            laid_ = QStaticText(
                width < 0 ? text : QFontMetricsF(font).elidedText(text, Qt::ElideRight, width));
            laid_.setTextFormat(Qt::PlainText);
            laid_.prepare(QTransform(), font);
        }
        return laid_;
    }

  private:
    QString laid_for_;
    int laid_width_ = -1;
    QStaticText laid_;
};

// One target: its tile, name, people count and digit key, highlighted while selected. The row
// draws all of it itself from what it keeps laid out and drawn, so a selection move repaints
// one widget a row; the name and count are its accessible name and description.
class MoveTargetRow final : public QWidget {
  public:
    // `tiles` holds what the view's rows draw alike.
    MoveTargetRow(const framework::AppGlobals& globals, std::size_t index, const MoveTarget& target,
                  std::shared_ptr<RowLooks> tiles, std::function<void(std::size_t)> on_hover,
                  std::function<void(std::size_t)> on_click)
        : globals_(globals),
          index_(index),
          tiles_(std::move(tiles)),
          name_(one_line(target.name.toStdString())),
          name_font_(sized(16, 500)),
          people_font_(sized(14, 400)),
          on_hover_(std::move(on_hover)),
          on_click_(std::move(on_click)) {
        // The index is the target's position in the state. It names the widget, picks the digit
        // and is what the hover and click callbacks report.
        setObjectName(design::element_id("move-space", index));
        setFixedHeight(56);
        setAttribute(Qt::WA_Hover);
        setAccessibleName(name_);
        // A target with a place is a space and gets the group icon; one without is the personal
        // vault.
        tile_icon_ = target.place ? "icons/users.svg" : "icons/user.svg";
        tile_ = design::kit::kit_color(globals, "muted.background");
        tile_glyph_ = design::kit::kit_color(globals, "foreground");
        // A row without a digit leaves `digit_` empty, and painting then draws no key cap and
        // gives its room to the name.
        if (const auto digit = row_digit(index)) {
            digit_ = QString::number(*digit);
        }
        set_people(target.people);
    }

    // Called for every row at each redraw, so an unchanged count returns before it costs a
    // repaint. The outer optional is empty only until the first call, which therefore always sets
    // the accessible description, even for an unknown count.
    void set_people(const std::optional<std::uint32_t>& people) {
        if (shown_people_ && *shown_people_ == people) {
            return;
        }
        shown_people_ = people;
        people_ = people_text(people);
        setAccessibleDescription(people_);
        update();
    }

    void set_selected(bool selected) {
        if (selected_ == selected) {
            return;
        }
        selected_ = selected;
        update();
    }
    [[nodiscard]] bool selected() const noexcept { return selected_; }

  protected:
    // Widths are handed out from the right. In a row 400 wide with a key cap of 20 and a count of
    // 70, `right` goes 388, 368 (key), 356, 286 (count), 274; the name starts at 12 + 40 + 12 = 64
    // and gets 210. The tile is fetched again when the row moves to a screen with another pixel
    // ratio.
    void paintEvent(QPaintEvent*) override {
        const qreal ratio = devicePixelRatioF();
        if (tile_drawn_.isNull() || tile_drawn_.devicePixelRatio() != ratio) {
            tile_drawn_ = tile_pixmap();
        }
        QPainter painter(this);
        if (selected_) {
            draw_highlight(painter);
        }
        painter.drawPixmap(QPointF(tile_left, (height() - tile_px) / 2.0), tile_drawn_);

        // Right to left, as a row of widgets would share the width: the digit key, the count,
        // then the name in what is left.
        int right = width() - margin_right;
        if (!digit_.isEmpty()) {
            const QPixmap& key = keycap();
            const QSizeF key_size = key.deviceIndependentSize();
            right -= static_cast<int>(key_size.width());
            painter.drawPixmap(QPointF(right, (height() - key_size.height()) / 2.0), key);
            right -= spacing;
        }
        painter.setPen(palette().color(QPalette::WindowText));
        if (!people_.isEmpty()) {
            const QStaticText& people = people_line_.laid(people_, people_font_);
            // Rounded up, so a fractional text width never reaches into the right margin or the
            // key cap.
            right -= static_cast<int>(std::ceil(people.size().width()));
            painter.setFont(people_font_);
            painter.drawStaticText(QPointF(right, (height() - people.size().height()) / 2.0),
                                   people);
            right -= spacing;
        }
        const int name_left = tile_left + tile_px + spacing;
        // The floor of 1 matters in a very narrow row: a negative width would mean "do not cut" to
        // `LaidLine`, and the name would be drawn in full across the count and key.
        const QStaticText& name =
            name_line_.laid(name_, name_font_, std::max(1, right - name_left));
        painter.setFont(name_font_);
        painter.drawStaticText(QPointF(name_left, (height() - name.size().height()) / 2.0), name);
    }
    void enterEvent(QEnterEvent*) override { on_hover_(index_); }
    // Acts on release and only inside the row, so pressing and then dragging off the row cancels
    // the click. The callback can lead to the view being dropped, so nothing may follow it here.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            on_click_(index_);
        }
    }

  private:
    // The plate, its solid middle as a fill (the cheapest paint there is) when it has one.
    void draw_highlight(QPainter& painter) const {
        // This call must come before the fill is used: it redraws a plate that is out of date and
        // sets `highlight_fill` to match it.
        const QPixmap& plate = highlight();
        const std::optional<QColor>& fill = tiles_->highlight_fill;
        const int end = plate_radius;
        const qreal ratio = plate.devicePixelRatio();
        // At a fractional ratio the ends would not meet the middle on whole pixels.
        if (!fill || width() <= 2 * end || ratio != std::floor(ratio)) {
            painter.drawPixmap(QPointF(0, 0), plate);
            return;
        }
        const int h = height();
        const int w = width();
        // Target rectangles are in logical pixels and source rectangles in the pixmap's own
        // pixels. At ratio 2 and width 400, the left end copies source 0 to 24 into 0 to 12, the
        // right end copies 776 to 800 into 388 to 400, and the fill covers the 376 between them.
        painter.drawPixmap(QRectF(0, 0, end, h), plate, QRectF(0, 0, end * ratio, h * ratio));
        painter.drawPixmap(QRectF(w - end, 0, end, h), plate,
                           QRectF((w - end) * ratio, 0, end * ratio, h * ratio));
        painter.fillRect(QRect(end, 0, w - 2 * end, h), *fill);
    }

    // The selected row's plate, drawn once for the rows' size and shared by them.
    [[nodiscard]] const QPixmap& highlight() const {
        QPixmap& plate = tiles_->highlight;
        const qreal ratio = devicePixelRatioF();
        // Rows in the list have one size, so the first selected row to paint pays for the plate
        // and later ones reuse it. A resize or another pixel ratio makes the next selected row
        // draw it anew.
        if (plate.isNull() || plate.devicePixelRatio() != ratio ||
            plate.deviceIndependentSize() != QSizeF(size())) {
            plate = QPixmap(size() * ratio);
            plate.setDevicePixelRatio(ratio);
            plate.fill(Qt::transparent);
            QPainter painter(&plate);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(design::kit::kit_color(globals_, "muted.background"));
            painter.drawRoundedRect(QRectF(rect()), plate_radius, plate_radius);
            // The painter must be finished with the pixmap before its pixels are read back below.
            painter.end();
            tiles_->highlight_fill = solid_middle(plate);
        }
        return plate;
    }

    // The one colour of every pixel between the plate's rounded ends, when it is one and opaque.
    [[nodiscard]] static std::optional<QColor> solid_middle(const QPixmap& plate) {
        // Converted to a known format of 32 bits a pixel, so the scan lines can be read as `QRgb`
        // values whatever format the pixmap had.
        const QImage image = plate.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Rounded up so that no partly covered column of an end counts as middle: at ratio 1.1 the
        // radius is 13.2 pixels and 14 columns are left out on each side.
        const int end = static_cast<int>(std::ceil(plate_radius * plate.devicePixelRatio()));
        if (image.width() <= 2 * end || image.height() == 0) {
            return std::nullopt;
        }
        const QRgb first = image.pixel(end, 0);
        // Opaque is required for two reasons. A fill stands in for blending only when nothing
        // shows through, and only at alpha 255 are premultiplied and plain colours the same, which
        // makes the raw comparison below and the final conversion correct.
        if (qAlpha(first) != 255) {
            return std::nullopt;
        }
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = end; x < image.width() - end; ++x) {
                if (line[x] != first) {
                    return std::nullopt;
                }
            }
        }
        return QColor::fromRgba(first);
    }

    // The digit's keycap in the row's present look, drawn once per look.
    [[nodiscard]] const QPixmap& keycap() {
        // The two looks are kept apart, so moving the selection back and forth draws no key cap
        // again; each is redrawn only for a new pixel ratio.
        QPixmap& drawn = selected_ ? selected_key_ : plain_key_;
        const qreal ratio = devicePixelRatioF();
        if (drawn.isNull() || drawn.devicePixelRatio() != ratio) {
            const design::Keycap key{digit_, selected_};
            drawn = QPixmap(design::keycap_size(key) * ratio);
            drawn.setDevicePixelRatio(ratio);
            drawn.fill(Qt::transparent);
            QPainter painter(&drawn);
            design::paint_keycap(painter, QPointF(0, 0), key, globals_);
        }
        return drawn;
    }

    // The tile with its glyph, drawn once per look and device pixel ratio.
    [[nodiscard]] QPixmap tile_pixmap() const {
        QHash<QString, QPixmap>& drawn = tiles_->tiles;
        const qreal ratio = devicePixelRatioF();
        // The ratio is part of the key, so a row on another screen adds its own entry instead of
        // using a tile drawn for the wrong density.
        const QString key = QStringLiteral("%1 %2 %3 %4")
                                .arg(QLatin1String(tile_icon_))
                                .arg(tile_.rgba())
                                .arg(tile_glyph_.rgba())
                                .arg(ratio);
        if (const auto found = drawn.constFind(key); found != drawn.constEnd()) {
            return *found;
        }
        QImage image = design::rounded_rect_image(QSizeF(tile_px, tile_px), tile_, 10, ratio);
        QPainter painter(&image);
        const QPixmap glyph =
            design::icon_pixmap(tile_icon_, QSize(glyph_px, glyph_px), tile_glyph_, ratio);
        // Centres the glyph: (40 - 20) / 2 leaves 10 on each side.
        const double inset = (tile_px - glyph_px) / 2.0;
        painter.drawPixmap(QPointF(inset, inset), glyph);
        // Painting has to end before the image is moved into the pixmap.
        painter.end();
        const QPixmap pixmap = QPixmap::fromImage(std::move(image));
        drawn.insert(key, pixmap);
        return pixmap;
    }

    // Serves both as the corner radius and as the width of the plate's ends that are copied rather
    // than filled.
    static constexpr int plate_radius = 12;
    static constexpr int tile_left = 12;
    static constexpr int tile_px = 40;
    static constexpr int glyph_px = 20;
    static constexpr int margin_right = 12;
    static constexpr int spacing = 12;

    // Held by reference, so the globals must outlive the row.
    const framework::AppGlobals& globals_;
    std::size_t index_;
    // Shared by all rows of the view and freed with the last holder; besides the tiles it carries
    // the selection plate and its fill.
    std::shared_ptr<RowLooks> tiles_;
    // Points to a string literal, so it needs no owner.
    const char* tile_icon_ = nullptr;
    QPixmap tile_drawn_;
    QColor tile_;
    QColor tile_glyph_;
    QString name_;
    QFont name_font_;
    QFont people_font_;
    LaidLine name_line_;
    LaidLine people_line_;
    QString digit_;
    QPixmap plain_key_;
    QPixmap selected_key_;
    std::function<void(std::size_t)> on_hover_;
    std::function<void(std::size_t)> on_click_;
    // What the count shows; none before the first.
    QString people_;
    // Two levels: the outer one is empty before the first count is set, the inner one while the
    // count is unknown.
    std::optional<std::optional<std::uint32_t>> shown_people_;
    bool selected_ = false;
};

// The order matters: `build` makes the labels and rows that the first redraw writes to. Counts are
// fetched only when there are targets to show them on and a loader was given; until they arrive
// the rows are usable without them.
MoveToSpaceView::MoveToSpaceView(framework::AppContext& context, MoveToSpaceController controller,
                                 std::function<void(const MoveEvent&)> on_event,
                                 PeopleLoader load_people, QWidget* parent)
    : QWidget(parent),
      context_(context),
      controller_(std::move(controller)),
      on_event_(std::move(on_event)) {
    setObjectName(QStringLiteral("move-to-space"));
    framework::set_key_context(this, "MoveToSpace");
    setFocusPolicy(Qt::StrongFocus);
    build();
    install_actions();
    render_move_to_space();
    if (!controller_.state().targets.empty() && load_people) {
        QPointer<MoveToSpaceView> self(this);
        people_task_ = load_people().then(
            this, [self](framework::TaskResult<backup::AccountResult<std::vector<sync::Space>>> r) {
                auto settled = backup::settled(std::move(r));
                // The view may be gone when the answer comes, so the guarded pointer is tested
                // before anything of the view is used.
                if (self.isNull() || !settled) {
                    return;  // a failed fetch shows nothing
                }
                self->run(self->controller_.apply_people(*settled));
            });
    }
}

// The redraw comes first because the event's receiver may destroy the view. For the same reason
// the callback is copied to the stack: destroying the view would otherwise destroy the function
// while it runs. The outcome is held by value, so the event passed by reference survives too.
void MoveToSpaceView::run(MoveToSpaceController::Outcome outcome) {
    if (outcome.redraw) {
        render_move_to_space();
    }
    if (outcome.event && on_event_) {
        // The answer may drop this view: nothing of it is touched afterwards.
        auto on_event = on_event_;
        on_event(*outcome.event);
    }
}

// Ties each key action to one controller step and reports it as handled even when the step changes
// nothing. The steps hold a plain pointer to `controller_`, which is a member and so lives as long
// as the view.
void MoveToSpaceView::install_actions() {
    framework::KeyDispatcher& keys = context_.keys();
    // The action type appears in no argument and cannot be deduced, hence the explicit `template
    // operator()` calls below.
    const auto handle = [&]<class A>(auto step) {
        keys.on_action<A>(this, [this, step](const A& action) mutable {
            run(step(action));
            return framework::Handling::Handled;
        });
    };
    MoveToSpaceController* c = &controller_;
    handle.template operator()<::vorlamen::move_to_space::Confirm>(
        [c](const auto&) { return c->confirm(); });
    handle.template operator()<::vorlamen::move_to_space::GoBack>(
        [c](const auto&) { return c->go_back(); });
    // Dismissing the window counts as one step back here: with the confirmation open it returns to
    // choosing, and only otherwise cancels.
    handle.template operator()<::vorlamen::command_window::Dismiss>(
        [c](const auto&) { return c->go_back(); });
    handle.template operator()<::vorlamen::move_to_space::Choose>(
        [c](const ::vorlamen::move_to_space::Choose& choose) {
            // The limit is tested before the narrowing cast, so a large number cannot wrap round
            // into a valid digit. The numbers 0 to 9 are left for the controller to judge.
            return choose.number > 9 ? MoveToSpaceController::Outcome{}
                                     : c->choose(static_cast<std::uint32_t>(choose.number));
        });
    handle.template operator()<::vorlamen::command_window::SelectNext>(
        [c](const auto&) { return c->step(+1); });
    handle.template operator()<::vorlamen::command_window::SelectPrevious>(
        [c](const auto&) { return c->step(-1); });
}

// Runs once. With no targets it returns early and leaves the description, the scroll area and the
// rows unmade, so code that uses them must first check for targets, as the redraw does.
void MoveToSpaceView::build() {
    const framework::AppGlobals& globals = context_.globals();
    const MoveToSpace& state = controller_.state();
    const QColor text = design::kit::kit_color(globals, "foreground");
    const QColor muted_text = design::kit::kit_color(globals, "muted.foreground");
    const QColor muted = design::kit::kit_color(globals, "muted.background");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(12);

    // Header: back, the items' icon, caption and title, the description.
    auto* back = design::borderless_button(context_, QStringLiteral("move-back"),
                                           qt(i18n::translate("details.back")));
    // Uses `leave`, not `go_back`: this button cancels the whole view even while confirming.
    connect(back, &QAbstractButton::clicked, this, [this] { run(controller_.leave()); });
    auto* back_row = new QHBoxLayout;
    back_row->addWidget(new design::IconView("icons/chevron-left.svg", 20, text));
    back_row->addWidget(back);
    back_row->addStretch(1);
    column->addLayout(back_row);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(12);
    if (state.item_ids.size() > 1) {
        heading->addWidget(layers_icon(globals));
    } else {
        design::kind_icon::KindIcon icon;
        icon.kind = state.kind;
        icon.brand = state.card_brand;
        icon.large = true;
        // If there is no icon, or it cannot be decoded, the image stays unset and the view has
        // just the item's kind and card brand to draw from.
        if (state.icon) {
            // Bounded: the icon may come from another person's item.
            if (QImage image = decoded_icon(*state.icon); !image.isNull()) {
                icon.image = std::move(image);
            }
        }
        auto* kind = new design::kind_icon::KindIconView(globals, std::move(icon), this);
        kind->setObjectName(QStringLiteral("move-item-icon"));
        heading->addWidget(kind);
    }
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* caption = new QLabel(qt(i18n::translate("details.moveTo")), this);
    caption->setObjectName(QStringLiteral("move-caption"));
    caption->setFont(sized(14, 400));
    titles->addWidget(caption);
    auto* title = plain_line(state.title, this);
    title->setObjectName(QStringLiteral("move-title"));
    title->setFont(sized(20, 600));
    titles->addWidget(title);
    heading->addLayout(titles, 1);
    column->addLayout(heading);

    if (state.targets.empty()) {
        // No space to move to.
        auto* tile = move_icon("icons/users.svg", muted, text);
        column->addWidget(tile, 0, Qt::AlignHCenter);
        auto* none = new QLabel(qt(i18n::translate("spaces.moveNoSpaceTitle")), this);
        none->setObjectName(QStringLiteral("move-no-space-title"));
        none->setFont(sized(16, 600));
        none->setAlignment(Qt::AlignHCenter);
        column->addWidget(none);
        auto* hint = new QLabel(qt(i18n::translate("spaces.moveNoSpaceHint")), this);
        hint->setObjectName(QStringLiteral("move-no-space-hint"));
        hint->setWordWrap(true);
        hint->setAlignment(Qt::AlignHCenter);
        column->addWidget(hint);
        auto* create = design::design_button(context_, QStringLiteral("create-space"),
                                             qt(i18n::translate("settingsWindow.createSpace")),
                                             design::DesignButtonKind::Primary);
        connect(create, &QAbstractButton::clicked, this, [this] {
            // Needs no controller step, as nothing in the state changes. It sends the same event
            // that Enter gives when there are no targets.
            run({false, MoveEvent{MoveEvent::OpenSpaces{}}});
        });
        column->addWidget(create);
        column->addStretch(1);
        return;
    }

    auto* described = new FixedTextBox(this);
    description_ = described->label();
    description_->setObjectName(QStringLiteral("move-description"));
    // Set before the box height is worked out from this font: with a line spacing of 17 the box is
    // 17 * 3 + 2 = 53 high.
    description_->setFont(sized(14, 400));
    // Room for the longest description, so a selection move never shifts the rows below.
    described->setFixedHeight(QFontMetrics(description_->font()).lineSpacing() * 3 + 2);
    column->addWidget(described);

    // Where the items are now.
    auto* present = new QWidget(this);
    present->setObjectName(QStringLiteral("move-present"));
    auto* present_row = new QHBoxLayout(present);
    present_row->setContentsMargins(12, 0, 12, 0);
    present_row->setSpacing(12);
    present_row->addWidget(
        move_icon(state.current ? "icons/users.svg" : "icons/user.svg", muted, muted_text));
    // Mixed is tested first because `current` is empty then too; only when the items are not mixed
    // does an empty `current` mean the personal vault.
    QString where = state.mixed     ? qt(i18n::translate("bulk.moveFromMany"))
                    : state.current ? state.current->name
                                    : qt(i18n::translate("spaces.personal"));
    auto* where_label = plain_line(where, present);
    where_label->setObjectName(QStringLiteral("move-present-name"));
    present_row->addWidget(where_label, 1);
    if (!state.mixed) {
        auto* tag = new QLabel(qt(state.item_ids.size() > 1 ? i18n::translate("bulk.moveHere")
                                                            : i18n::translate("spaces.moveHere")),
                               present);
        tag->setObjectName(QStringLiteral("move-present-tag"));
        tag->setFont(sized(12, 500));
        present_row->addWidget(tag);
    }
    column->addWidget(present);

    // The rows scroll when there are more than the window holds.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("move-targets"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBar(new design::SlimScrollBar(globals, scroll_));
    // A scroll area takes focus by default and would then use the arrow keys to scroll; they have
    // to reach the view to move the selection.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget(scroll_);
    list->setAutoFillBackground(false);
    auto* targets = new QVBoxLayout(list);
    targets->setContentsMargins(0, 0, 0, 0);
    targets->setSpacing(4);
    auto tiles = std::make_shared<RowLooks>();
    for (std::size_t i = 0; i < state.targets.size(); ++i) {
        auto* row = new MoveTargetRow(
            globals, i, state.targets[i], tiles,
            [this](std::size_t index) { run(controller_.hover(index)); },
            [this](std::size_t index) { run(controller_.click_row(index)); });
        row->setParent(list);
        // Rows are added in target order, so a row's position here equals its target's index.
        // Selection, scrolling and counts all rely on that.
        rows_.push_back(row);
        targets->addWidget(row);
    }
    targets->addStretch(1);
    scroll_->setWidget(list);
    column->addWidget(scroll_, 1);

    auto* primary = design::design_button(context_, QStringLiteral("move-primary"),
                                          qt(i18n::translate("spaces.moveConfirm")),
                                          design::DesignButtonKind::Primary);
    // The same step as Enter: from choosing it opens the confirmation, and does not move anything
    // yet.
    connect(primary, &QAbstractButton::clicked, this, [this] { run(controller_.confirm()); });
    // The key cap is part of the button's label.
    auto* enter =
        new design::KeycapView(globals, design::Keycap{QStringLiteral("↵"), false}, primary);
    enter->setObjectName(QStringLiteral("move-primary-keys"));
    primary->row()->addWidget(enter);
    column->addWidget(primary);
}

// An index beyond the rows is skipped, so the caller may pass an earlier selection without
// checking it.
void MoveToSpaceView::restyle_row(std::size_t row) {
    if (row < rows_.size()) {
        rows_[row]->set_selected(row == controller_.state().selected);
    }
}

void MoveToSpaceView::reveal_row(std::size_t row) {
    // A row out of view scrolls in just far enough to show it at the edge it comes from. The
    // list paints its own background, so such a scroll moves the pixels already drawn and
    // paints only the row that came in.
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Row positions are relative to the list, the same scale as the scroll bar's value. Rows 56
    // high with gaps of 4 put row 5 at 300 to 356; in a viewport 240 high at value 0 it needs 356
    // - 240 = 116. Going back to row 1, at 60, then scrolls up to 60.
    const int top = rows_[row]->y();
    const int bottom = top + rows_[row]->height();
    const int shown = scroll_->viewport()->height();
    if (top < bar->value()) {
        bar->setValue(std::max(bar->minimum(), top));
    } else if (bottom > bar->value() + shown) {
        bar->setValue(std::min(bar->maximum(), bottom - shown));
    }
}

// The earlier selection is read before it is overwritten, since the old row must lose its
// highlight as the new one gains it. Scrolling happens only when the selection moved, so an
// arriving people count does not pull back a list the user has scrolled.
void MoveToSpaceView::render_move_to_space() {
    const MoveToSpace& state = controller_.state();
    if (state.targets.empty()) {
        return;
    }
    // Only the rows whose look changes are touched.
    const std::size_t before = styled_selection_;
    styled_selection_ = state.selected;
    restyle_row(before);
    restyle_row(state.selected);
    if (state.selected < rows_.size() && before != state.selected) {
        reveal_row(state.selected);
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i]->set_people(state.targets[i].people);
    }
    // The index is held to the last target. The early return above guarantees at least one, so
    // `size() - 1` cannot wrap.
    description_->setText(controller_.move_description(
        state.targets[std::min(state.selected, state.targets.size() - 1)]));
    show_confirmation(state.confirming);
}

// The dialog is made on first use and afterwards only hidden and shown. Its texts are set at each
// showing because the selected target may have changed since. Requires at least one target when
// `shown` is true.
void MoveToSpaceView::show_confirmation(bool shown) {
    if (!shown) {
        if (!confirm_layer_.isNull()) {
            confirm_layer_->hide();
        }
        return;
    }
    const MoveToSpace& state = controller_.state();
    const MoveTarget& target = state.targets[std::min(state.selected, state.targets.size() - 1)];
    const QString title = qt(i18n::translate(
        "spaces.moveTitle", {{"name", one_line(target.name.toStdString()).toStdString()}}));
    if (confirm_layer_.isNull()) {
        design::DialogLayer* layer = design::dialog_layer(context_, this);
        layer->setObjectName(QStringLiteral("move-confirmation"));
        auto* panel = new design::DialogCard(context_.globals(), layer);
        panel->setObjectName(QStringLiteral("move-confirm-panel"));
        auto* column = new QVBoxLayout(panel);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(16);
        confirm_title_ = new QLabel(panel);
        confirm_title_->setObjectName(QStringLiteral("move-confirm-title"));
        // The title carries a space name, so it must not be read as markup.
        confirm_title_->setTextFormat(Qt::PlainText);
        confirm_title_->setFont(sized(18, 600));
        confirm_title_->setWordWrap(true);
        column->addWidget(confirm_title_);
        confirm_text_ = new QLabel(panel);
        confirm_text_->setObjectName(QStringLiteral("move-confirm-description"));
        confirm_text_->setTextFormat(Qt::PlainText);
        confirm_text_->setWordWrap(true);
        column->addWidget(confirm_text_);
        auto* cancel = design::design_button(context_, QStringLiteral("move-cancel"),
                                             qt(i18n::translate("common.cancel")),
                                             design::DesignButtonKind::Secondary);
        auto* confirm = design::design_button(context_, QStringLiteral("move-confirm"),
                                              qt(i18n::translate("spaces.moveConfirm")),
                                              design::DesignButtonKind::Primary);
        connect(cancel, &QAbstractButton::clicked, this, [this] { run(controller_.go_back()); });
        // The state is already confirming when this can be clicked, so the same `confirm` step now
        // commits the move.
        connect(confirm, &QAbstractButton::clicked, this, [this] { run(controller_.confirm()); });
        column->addWidget(design::dialog_button_row(cancel, confirm));
        layer->layout()->addWidget(panel);
        confirm_layer_ = layer;
    }
    confirm_title_->setText(title);
    confirm_text_->setText(controller_.confirm_description());
    confirm_layer_->show();
    // Raised at each showing so that the dialog lies above the view's other children.
    confirm_layer_->raise();
}

}  // namespace vorlamen::command::details::move_to
