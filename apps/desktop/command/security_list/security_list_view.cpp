/*
 * Draws the security review and turns keys and clicks into controller calls. The controller's
 * change callback leads to one render function, which reads the model afresh, shows or hides the
 * panels and has the row list laid out again. Layout turns the model into positioned parts with
 * ready texts; painting and hit testing work from those parts, in coordinates that start at the
 * top of the content. Input handlers change the model, which rebuilds the parts, so a pointer to a
 * part must not be used after a controller call.
 */
#include "command/security_list/security_list_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/actions/actions.h"
#include "base/i18n/translate.h"
#include "command/window/key_hint.h"
#include "design/element_id.h"
#include "design/fade.h"
#include "design/icon_pixmap.h"
#include "design/keycap.h"
#include "design/kit/button.h"
#include "design/kit/theme_set.h"
#include "design/layout_roles.h"
#include "design/palette.h"
#include "framework/key_context.h"
#include "framework/key_dispatcher.h"
#include "framework/keymap.h"
#include "window/frameless_window.h"
#include "window/press_listeners.h"
#include "window/translucent_window.h"

namespace vorlamen::command::security_list {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Passes the length along, since a string view need not end in a null character.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Keeps the alpha, which the plain colour name would drop: black at alpha 128 becomes #80000000, a
// form style sheets read as alpha first.
QString css(const QColor& colour) {
    return colour.name(QColor::HexArgb);
}

// The three arg calls fill %1, %2 and %3 in turn, so their order must follow the markers in the
// style text.
QLabel* styled_label(const QString& text, const QColor& colour, int px, int weight,
                     QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-family: Rubik; font-size: %2px; font-weight: %3;")
            .arg(css(colour))
            .arg(px)
            .arg(weight));
    return label;
}

QFont rubik(int px, int weight) {
    QFont font(QStringLiteral("Rubik"));
    font.setPixelSize(px);
    font.setWeight(QFont::Weight(weight));
    return font;
}

}  // namespace

// Between a row's icon, middle part and side text; between its title and detail lines.
constexpr double row_gap = 12;
constexpr double detail_gap = 8;

// The index of a caption counts groups, while that of the other parts counts model rows. With
// groups of two alerts and one, the parts are caption 0, rows 0 and 1, caption 1, row 2, and the
// ignored header, if there is one, is row 3. This holds only while the model lists the groups'
// entries first in its rows, in the same order.
std::vector<ReviewItemRect> review_item_rects(const ReviewModel& model) {
    std::vector<ReviewItemRect> items;
    double y = 0;
    std::size_t row = 0;
    for (std::size_t g = 0; g < model.groups().size(); ++g) {
        items.push_back({ReviewItemRect::Kind::Caption, g, y, caption_height});
        y += caption_height;
        for (std::size_t i = 0; i < model.groups()[g].entries.size(); ++i) {
            items.push_back({ReviewItemRect::Kind::Row, row++, y, row_height});
            y += row_height;
        }
    }
    // Carries on from the row number the groups reached, so what is left is the ignored header and
    // the rows below it. The margin is added before the header's part is stored, which leaves the
    // gap above it outside every part and deaf to the mouse.
    for (; row < model.rows().size(); ++row) {
        if (model.rows()[row].kind == ReviewRow::Kind::IgnoredHeader) {
            y += ignored_header_margin;
            items.push_back({ReviewItemRect::Kind::IgnoredHeader, row, y, ignored_header_height});
            y += ignored_header_height;
        } else {
            items.push_back({ReviewItemRect::Kind::Row, row, y, row_height});
            y += row_height;
        }
    }
    return items;
}

// The fonts are made once and used both to measure in the layout and to draw in the paint event.
// Changing a font in one place alone would make titles elide at the wrong width.
ReviewRows::ReviewRows(framework::AppContext& context, SecurityList& list, QWidget* parent)
    : QAbstractScrollArea(parent),
      context_(context),
      list_(list),
      caption_font_(rubik(12, 600)),
      title_font_(rubik(16, 500)),
      side_font_(rubik(14, 400)),
      header_font_(rubik(14, 600)) {
    setObjectName(QStringLiteral("security-rows"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves arrive only while a button is held, and hovering could not select a
    // row.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background: transparent;"));
    // Room for the last rows to scroll clear of the action bar.
    setViewportMargins(12, 0, 12, 0);
}

// Rebuilds the parts and, index for index, their texts, so painting need not translate, measure or
// elide. It must run after each change to the model, because the parts hold indices into its
// groups and rows, and after each change of width.
void ReviewRows::relayout() {
    const ReviewModel& model = list_.model();
    items_ = review_item_rects(model);
    texts_.clear();
    texts_.reserve(items_.size());
    const QFontMetricsF side_metrics(side_font_);
    const QFontMetricsF title_metrics(title_font_);
    const double width = viewport()->width();
    const QColor highlight = design::kit::kit_color(context_.globals(), "foreground");
    for (const ReviewItemRect& item : items_) {
        PartTexts texts;
        if (item.kind == ReviewItemRect::Kind::Caption) {
            const ReviewGroup& group = model.groups()[item.index];
            texts.title = q(i18n::translate(group_caption_key(group.kind))).toUpper();
            texts.side = QString::number(group.entries.size());
            texts.breached = group.kind == FindingKind::Breached;
        } else if (item.kind == ReviewItemRect::Kind::IgnoredHeader) {
            const std::string count = std::to_string(model.ignored_count());
            texts.title = q(i18n::translate("security.ignoredSection", {{"count", count}}));
        } else {
            const ReviewRow& row = model.rows()[item.index];
            const SecurityEntry& entry = model.entries()[row.entry];
            texts.side = q(side_text(entry, row.kind));
            texts.side_width = side_metrics.horizontalAdvance(texts.side);
            texts.side_error = side_text_is_error(entry, row.kind);
            // The 36 is the 12 px inset on both sides plus the gap before the side text. For a
            // width of 600 and a side text of 80 that leaves 484; an icon tile of 32 with its gap
            // takes 44 more, so the title gets 440. The paint event arrives at the same space,
            // from 56 to 496, and the two sums have to stay in step.
            double room = width - 36 - texts.side_width;
            // An alert whose item is not in the list entries gets no icon and no detail, and its
            // title starts at the left inset.
            if (const ListEntry* listed = model.list_entries().find(entry.item_id)) {
                texts.icon = entry_kind_icon(*listed, nullptr);
                texts.site_icon = listed->icon;
                texts.detail = entry_detail_lines(*listed, nullptr, highlight);
                room -= design::kind_icon::tile_px(*texts.icon) + row_gap;
            }
            // Vault text is drawn as plain text, elided to the room left.
            texts.title = title_metrics.elidedText(q(model.entry_label(row.entry)), Qt::ElideRight,
                                                   std::max(0.0, room));
        }
        texts_.push_back(std::move(texts));
    }
    // The extra 96 matches the height of the action bar laid over the list. With the last row
    // ending at 500 in a viewport of 400, the range goes to 196, where that row ends at 304, just
    // where the bar begins. An empty list has no last part to read, hence the test.
    content_height_ = items_.empty() ? 0 : items_.back().top + items_.back().height + 96;
    update_scroll_range();
    viewport()->update();
}

// Decodes an icon the first time a row showing it is painted and hands out the kept image
// afterwards. Null means the entry has no site icon; the caller must also check for a null image
// before drawing it.
const QImage* ReviewRows::decoded(const std::shared_ptr<const IconImage>& icon) {
    if (icon == nullptr) {
        return nullptr;
    }
    auto found = decoded_.find(icon.get());
    if (found == decoded_.end()) {
        // Holding the source keeps its address from being reused by another icon.
        found = decoded_.emplace(icon.get(), DecodedIcon{icon, decoded_icon(*icon)}).first;
    }
    return &found->second.image;
}

// Keeps one drawn tile for each mix of kind, size, colour and pixel ratio, so a new theme colour
// or a move to another screen makes a new tile instead of showing a stale one. Pictures and brands
// are not part of the key, so icons that carry either must not be passed in.
const QPixmap& ReviewRows::glyph_tile(const design::kind_icon::KindIcon& icon, qreal ratio) {
    const QRgb color = design::kind_icon::kind_color(context_.globals(), icon.kind).rgba();
    for (const GlyphTile& made : glyph_tiles_) {
        if (made.kind == icon.kind && made.large == icon.large && made.color == color &&
            made.ratio == ratio) {
            return made.pixmap;
        }
    }
    const int tile = design::kind_icon::tile_px(icon);
    // Sized in device pixels and rounded up so that a part pixel at the edge is not cut off: a 33
    // px tile at ratio 1.5 needs 49.5 and gets 50. Setting the ratio on the image lets the painter
    // go on using logical pixels.
    QImage image(QSize(int(std::ceil(tile * ratio)), int(std::ceil(tile * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is moved into a pixmap; an image must
        // not be given away while a painter is active on it.
        QPainter painter(&image);
        design::kind_icon::paint_kind_icon(painter, QPointF(0, 0), icon, context_.globals(), ratio);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    glyph_tiles_.push_back({icon.kind, icon.large, color, ratio, std::move(pixmap)});
    return glyph_tiles_.back().pixmap;
}

// Remembers a single shape, which is enough because one row is selected at a time. Moving between
// rows of equal size reuses it; another size, colour or pixel ratio replaces it, as does the first
// call, when the pixmap is still null.
const QPixmap& ReviewRows::highlight_pixmap(QSizeF size, const QColor& color, qreal ratio) {
    if (highlight_.pixmap.isNull() || highlight_.size != size || highlight_.color != color.rgba() ||
        highlight_.ratio != ratio) {
        highlight_ = {size, color.rgba(), ratio,
                      QPixmap::fromImage(design::rounded_rect_image(size, color, 12, ratio))};
    }
    return highlight_.pixmap;
}

// Content of 596 in a viewport of 400 gives a range of 0 to 196. Content shorter than the viewport
// would give a negative end, so that is raised to 0 and the list does not scroll.
void ReviewRows::update_scroll_range() {
    verticalScrollBar()->setRange(
        0, std::max(0, int(std::ceil(content_height_)) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

void ReviewRows::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The titles are elided to the new width.
    relayout();
}

// Takes a content position, so callers add the scroll value to a viewport position first. The top
// edge belongs to a part and the bottom edge does not, so a point on a shared edge finds the lower
// one. Gaps and the space after the last part give null. The pointer is good until the next
// layout.
const ReviewItemRect* ReviewRows::item_at(double y) const {
    const auto found = std::find_if(items_.begin(), items_.end(), [y](const ReviewItemRect& item) {
        return y >= item.top && y < item.top + item.height;
    });
    return found == items_.end() ? nullptr : &*found;
}

// Names the part at a content position: rows carry their model row number, as in security-row:2,
// and the ignored header has a name of its own. Captions and gaps give an empty string.
QString ReviewRows::element_at(double y) const {
    const ReviewItemRect* item = item_at(y);
    if (item == nullptr || item->kind == ReviewItemRect::Kind::Caption) {
        return {};
    }
    if (item->kind == ReviewItemRect::Kind::IgnoredHeader) {
        return QStringLiteral("security-ignored");
    }
    return QStringLiteral("security-row:%1").arg(item->index);
}

void ReviewRows::scroll_to_row(std::size_t row) {
    for (const ReviewItemRect& item : items_) {
        // Captions are skipped because their index counts groups: group 1 would otherwise be taken
        // for row 1.
        if (item.kind != ReviewItemRect::Kind::Caption && item.index == row) {
            const int top = int(item.top);
            const int bottom = int(item.top + item.height);
            QScrollBar* bar = verticalScrollBar();
            // The bar moves only if the row sticks out of the viewport, and then just far enough
            // to bring that edge in, so stepping through visible rows does not shift the list.
            if (top < bar->value()) {
                bar->setValue(top);
            } else if (bottom > bar->value() + viewport()->height()) {
                bar->setValue(bottom - viewport()->height());
            }
            return;
        }
    }
}

// Paints the parts that reach into the viewport, using the texts of the last layout and the
// model's current selection. Parts are placed in content coordinates, so the scroll value is taken
// off each top.
void ReviewRows::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const framework::AppGlobals& globals = context_.globals();
    const design::palette::Palette& palette = design::palette::palette(globals);
    const QColor text = design::kit::kit_color(globals, "foreground");
    const QColor muted = design::kit::kit_color(globals, "muted.foreground");
    const QColor caution = design::kit::kit_color(globals, "warning.background");
    QColor highlight = design::kit::kit_color(globals, "muted.background");
    // With transparency off the selection is drawn in the text colour at a tenth of its own alpha,
    // in place of the muted background.
    if (window::transparency_off(context_)) {
        highlight = text;
        highlight.setAlphaF(text.alphaF() / 10);
    }
    const ReviewModel& model = list_.model();
    const double offset = verticalScrollBar()->value();
    const double width = viewport()->width();
    const double band_bottom = offset + viewport()->height();
    const qreal ratio = devicePixelRatioF();
    // A shape on whole device pixels is the same drawn once and copied.
    const auto whole_pixels = [ratio](QPointF at) {
        // At a ratio of 1.25, a coordinate of 12 lands on 15 and passes, while 10 lands on 12.5
        // and fails.
        return at.x() * ratio == std::floor(at.x() * ratio) &&
               at.y() * ratio == std::floor(at.y() * ratio);
    };
    // The parts lie in order: start at the first one reaching into the band.
    const auto first = std::partition_point(
        items_.begin(), items_.end(),
        [offset](const ReviewItemRect& item) { return item.top + item.height < offset; });
    // Stops at the first part that starts below the viewport, so the cost follows what is visible
    // and not the length of the list. Both this and the search above rely on the parts being
    // sorted from top to bottom.
    for (auto it = first; it != items_.end() && it->top <= band_bottom; ++it) {
        const ReviewItemRect& item = *it;
        const PartTexts& texts = texts_[std::size_t(it - items_.begin())];
        const QRectF box(0, item.top - offset, width, item.height);
        if (item.kind == ReviewItemRect::Kind::Caption) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(texts.breached ? palette.error : caution);
            // The dot is 8 px across and ends 12 px above the caption's foot, 4 px higher than the
            // text box, which puts it level with the letters. The text starts at 28: the inset of
            // 12, the dot and a gap of 8.
            painter.drawEllipse(QRectF(12, box.bottom() - 8 - 4 - 8, 8, 8));
            painter.setFont(caption_font_);
            painter.setPen(muted);
            const QRectF caption_box = box.adjusted(28, 0, -12, -8);
            painter.drawText(caption_box, Qt::AlignLeft | Qt::AlignBottom, texts.title);
            painter.drawText(caption_box, Qt::AlignRight | Qt::AlignBottom, texts.side);
            continue;
        }
        // Captions have left the loop body by now, so a group number cannot be mistaken for the
        // selected row.
        if (item.index == model.selected()) {
            // Position and size must both fall on whole device pixels for the stored copy to
            // match. Otherwise the shape is drawn directly, as a shifted copy would blur or jump.
            if (whole_pixels(box.topLeft()) && whole_pixels(QPointF(box.width(), box.height()))) {
                painter.drawPixmap(box.topLeft(), highlight_pixmap(box.size(), highlight, ratio));
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(highlight);
                painter.drawRoundedRect(box, 12, 12);
            }
        }
        if (item.kind == ReviewItemRect::Kind::IgnoredHeader) {
            const char* icon =
                model.ignored_open() ? "icons/chevron-down.svg" : "icons/chevron-right.svg";
            painter.drawPixmap(QPointF(12, box.center().y() - 8),
                               design::icon_pixmap(icon, QSize(16, 16), muted, ratio));
            painter.setFont(header_font_);
            painter.setPen(muted);
            painter.drawText(box.adjusted(34, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             texts.title);
            continue;
        }
        painter.setFont(side_font_);
        painter.setPen(texts.side_error ? palette.error : muted);
        painter.drawText(box.adjusted(12, 0, -12, 0), Qt::AlignRight | Qt::AlignVCenter,
                         texts.side);
        double left = 12;
        if (texts.icon) {
            // Null or an empty image means there is no picture to show, and the entry's own kind
            // icon is drawn instead.
            const QImage* image = decoded(texts.site_icon);
            const bool pictured = image != nullptr && !image->isNull();
            const double tile = design::kind_icon::tile_px(*texts.icon);
            const QPointF origin(left, box.center().y() - tile / 2);
            // Only a plain glyph on whole pixels comes from the tile store, whose key knows
            // nothing of pictures or brands. Everything else is painted afresh.
            if (!pictured && !texts.icon->image && !texts.icon->brand && whole_pixels(origin)) {
                painter.drawPixmap(origin, glyph_tile(*texts.icon, ratio));
            } else {
                // The picture goes into a copy, so the icon kept by the layout stays as it was.
                // Copying is cheap, since Qt images share their pixels.
                design::kind_icon::KindIcon icon = *texts.icon;
                if (pictured) {
                    icon.image = *image;
                }
                design::kind_icon::paint_kind_icon(painter, origin, icon, globals, ratio);
            }
            left += tile + row_gap;
        }
        // The middle part ends a gap before the side text and clips what it holds.
        const double middle_right = width - 12 - texts.side_width - row_gap;
        painter.setFont(title_font_);
        painter.setPen(text);
        // In a very narrow window the side text can leave less than nothing for the title; the box
        // then has zero width instead of a negative one.
        const QRectF title_box(left, box.top(), std::max(0.0, middle_right - left), box.height());
        QRectF drawn;
        painter.drawText(title_box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         texts.title, &drawn);
        if (texts.detail) {
            // The detail follows the title's real end as reported by drawing it, not the end of
            // its box. A short title ending at 200 puts the detail at 208; a title that fills the
            // space to the right limit leaves no room, and the detail is dropped.
            const double detail_left = drawn.right() + detail_gap;
            if (detail_left < middle_right) {
                paint_detail_lines(painter, *texts.detail, QPointF(detail_left, box.top()),
                                   middle_right - detail_left, box.height(), muted, 16.0);
            }
        }
    }
}

// Hovering selects, so the keyboard and the mouse share one selection. Over a caption or a gap the
// last selection stays.
void ReviewRows::mouseMoveEvent(QMouseEvent* event) {
    const ReviewItemRect* item = item_at(event->position().y() + verticalScrollBar()->value());
    if (item != nullptr && item->kind != ReviewItemRect::Kind::Caption) {
        list_.select_row(item->index);
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void ReviewRows::mousePressEvent(QMouseEvent* event) {
    const ReviewItemRect* item = item_at(event->position().y() + verticalScrollBar()->value());
    if (event->button() != Qt::LeftButton || item == nullptr ||
        item->kind == ReviewItemRect::Kind::Caption) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // Selecting renders, which lays the rows out afresh: `item` is gone after it.
    const bool header = item->kind == ReviewItemRect::Kind::IgnoredHeader;
    list_.select_row(item->index);
    if (header) {
        list_.toggle_ignored_section();
    }
}

// Qt delivers the second press of a double click here and not to the press handler, so a double
// click on the ignored header toggles it once. The row is selected again first, because confirming
// acts on the selection.
void ReviewRows::mouseDoubleClickEvent(QMouseEvent* event) {
    const ReviewItemRect* item = item_at(event->position().y() + verticalScrollBar()->value());
    if (event->button() == Qt::LeftButton && item != nullptr &&
        item->kind == ReviewItemRect::Kind::Row) {
        list_.select_row(item->index);
        list_.confirm();
    }
}

// The controller comes first, since the row list and the buttons refer to it. Its change callback
// is set at the very end: rendering touches the labels, panels and rows, and all of them must
// exist by then.
SecurityListView::SecurityListView(framework::AppContext& context, ReviewRunner& runner,
                                   std::function<void(const SecurityListEvent&)> on_event,
                                   QWidget* parent, const platform::Clock& clock,
                                   platform::RandomSource& random)
    : QWidget(parent),
      context_(context),
      controller_(std::make_unique<SecurityList>(context, runner, this, clock, random)),
      on_event_(std::move(on_event)) {
    setObjectName(QStringLiteral("security-list"));
    // The same context name is used below to look up the key shown on the ignore button.
    framework::set_key_context(this, "SecurityList");
    setFocusPolicy(Qt::StrongFocus);
    const framework::AppGlobals& globals = context.globals();
    const QColor text = design::kit::kit_color(globals, "foreground");
    const QColor muted = design::kit::kit_color(globals, "muted.foreground");
    const QColor surface = design::kit::kit_color(globals, "muted.background");
    const QColor keycap = design::kit::kit_color(globals, "border");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(this);
    header->setFixedHeight(72);
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(16, 0, 24, 0);
    header_row->setSpacing(8);
    auto* back = new design::kit::Button(header);
    back->setObjectName(QStringLiteral("security-back"));
    back->setFixedSize(36, 36);
    back->set_radius(18);
    back->row()->setContentsMargins(0, 0, 0, 0);
    back->set_colors({Qt::transparent, surface, surface, text, Qt::transparent},
                     {Qt::transparent, Qt::transparent, Qt::transparent, text, Qt::transparent});
    back->setToolTip(q(i18n::translate("details.back")));
    auto* chevron = new QLabel(back);
    chevron->setPixmap(design::icon_pixmap("icons/chevron-left.svg", QSize(18, 18), text, 1.0));
    back->row()->addWidget(chevron, 0, Qt::AlignCenter);
    connect(back, &QAbstractButton::clicked, this, [this] {
        emit_event({SecurityListEvent::Kind::Close, {}, {}});
    });
    header_row->addWidget(back);
    // The title line: the sentence stands on the title's baseline, not on the header's foot.
    auto* title_line = new QWidget(header);
    title_line->setObjectName(QStringLiteral("security-title-line"));
    auto* title_row = new QHBoxLayout(title_line);
    title_row->setContentsMargins(4, 0, 0, 0);
    title_row->setSpacing(12);
    title_row->addWidget(
        styled_label(q(i18n::translate("security.open")), text, 24, 700, title_line), 0,
        Qt::AlignBottom);
    count_ = styled_label({}, muted, 14, 400, title_line);
    count_->setObjectName(QStringLiteral("security-count"));
    count_->setContentsMargins(0, 0, 0, 2);
    count_->setMinimumWidth(0);
    // The ignored width hint lets the sentence take just what the title leaves over; with its
    // natural width, a long text would force the header wider.
    count_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    design::mark_elided(*count_);
    title_row->addWidget(count_, 1, Qt::AlignBottom);
    header_row->addWidget(title_line, 1, Qt::AlignVCenter);
    window::start_window_drag(*header, context);
    column->addWidget(header);

    auto* notice = new QWidget(this);
    notice->setObjectName(QStringLiteral("security-breach"));
    auto* notice_column = new QVBoxLayout(notice);
    notice_column->setContentsMargins(12, 0, 12, 0);
    notice_column->setSpacing(0);
    // Both forms of the notice are built here, and rendering picks which one is visible. Switching
    // the setting therefore builds no widgets.
    breach_on_ = new QWidget(notice);
    breach_on_->setObjectName(QStringLiteral("breach-on"));
    breach_on_->setFixedHeight(32);
    auto* on_row = new QHBoxLayout(breach_on_);
    on_row->setContentsMargins(12, 0, 12, 0);
    on_row->setSpacing(8);
    auto* on_icon = new QLabel(breach_on_);
    on_icon->setPixmap(design::icon_pixmap("icons/shield-check.svg", QSize(16, 16),
                                           design::kit::kit_color(globals, "success.background"),
                                           1.0));
    on_row->addWidget(on_icon);
    on_row->addWidget(
        styled_label(q(i18n::translate("security.breachOn")), muted, 14, 400, breach_on_), 1);
    notice_column->addWidget(breach_on_);
    breach_off_ = new QWidget(notice);
    breach_off_->setObjectName(QStringLiteral("breach-off"));
    breach_off_->setAttribute(Qt::WA_StyledBackground);
    // The selector confines background and corners to the card itself; bare declarations would
    // reach its child widgets too.
    breach_off_->setStyleSheet(
        QStringLiteral("#breach-off { background: %1; border-radius: 12px; }")
            .arg(css(design::palette::palette(globals).card)));
    auto* off_row = new QHBoxLayout(breach_off_);
    off_row->setContentsMargins(14, 12, 12, 12);
    off_row->setSpacing(12);
    auto* off_icon = new QLabel(breach_off_);
    off_icon->setPixmap(design::icon_pixmap("icons/shield-off.svg", QSize(18, 18), muted, 1.0));
    off_row->addWidget(off_icon);
    auto* off_texts = new QVBoxLayout;
    off_texts->setSpacing(2);
    off_texts->addWidget(
        styled_label(q(i18n::translate("security.breachOff")), text, 14, 500, breach_off_));
    auto* off_detail =
        styled_label(q(i18n::translate("security.breachOffDetail")), muted, 12, 400, breach_off_);
    off_detail->setWordWrap(true);
    off_texts->addWidget(off_detail);
    off_row->addLayout(off_texts, 1);
    auto* turn_on = new design::kit::Button(breach_off_);
    turn_on->setObjectName(QStringLiteral("breach-check-on"));
    turn_on->setFixedHeight(36);
    turn_on->set_radius(18);
    turn_on->set_colors({Qt::transparent, surface, surface, text, Qt::transparent},
                        {Qt::transparent, Qt::transparent, Qt::transparent, text, Qt::transparent});
    auto* turn_on_label =
        styled_label(q(i18n::translate("security.turnOn")), text, 14, 500, turn_on);
    turn_on_label->setObjectName(QStringLiteral("breach-check-on-label"));
    turn_on->row()->addWidget(turn_on_label);
    connect(turn_on, &QAbstractButton::clicked, this,
            [this] { controller_->turn_on_breach_check(); });
    off_row->addWidget(turn_on);
    notice_column->addWidget(breach_off_);
    notice_column->addSpacing(4);
    column->addWidget(notice);

    empty_ = new QWidget(this);
    empty_->setObjectName(QStringLiteral("security-empty"));
    auto* empty_column = new QVBoxLayout(empty_);
    empty_column->setContentsMargins(64, 0, 64, 72);
    empty_column->setSpacing(12);
    empty_column->addStretch(1);
    auto* badge = new QLabel(empty_);
    badge->setFixedSize(56, 56);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(css(surface)));
    badge->setPixmap(design::icon_pixmap("icons/shield-check.svg", QSize(24, 24),
                                         design::kit::kit_color(globals, "success.background"),
                                         1.0));
    empty_column->addWidget(badge, 0, Qt::AlignHCenter);
    auto* nothing =
        styled_label(q(i18n::translate("security.nothingTitle")), text, 20, 700, empty_);
    empty_column->addWidget(nothing, 0, Qt::AlignHCenter);
    auto* hint = styled_label(q(i18n::translate("security.nothingHint")),
                              design::palette::palette(globals).subtle_foreground, 14, 400, empty_);
    hint->setWordWrap(true);
    hint->setFixedWidth(340);
    // Two lines of 20 px: the column's stretch would squeeze a wrapped label.
    hint->setMinimumHeight(hint->heightForWidth(340));
    hint->setAlignment(Qt::AlignCenter);
    empty_column->addWidget(hint, 0, Qt::AlignHCenter);
    empty_column->addStretch(1);
    // This panel and the row list both take all spare height, which works because rendering never
    // shows the two together.
    column->addWidget(empty_, 1);

    rows_ = new ReviewRows(context, *controller_, this);
    column->addWidget(rows_, 1);

    // A child of the view but not in its column, so it takes no height from the list; the resize
    // handler places it.
    auto* bar = new design::FadeArea(context.globals(), this);
    bar->set_shape(window::window_outline_in);
    bar_ = bar;
    bar_->setObjectName(QStringLiteral("security-bar"));
    auto* bar_row = new QHBoxLayout(bar_);
    bar_row->setContentsMargins(12, 32, 12, 0);
    bar_row->setSpacing(0);
    bar_row->addStretch(1);
    // The bar: a pill of two buttons on the window background, which shows as a 1 px divider.
    auto* pill = new QWidget(bar_);
    pill->setObjectName(QStringLiteral("security-bar-buttons"));
    pill->setFixedHeight(36);
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setStyleSheet(
        QStringLiteral("#security-bar-buttons { background: %1; border-radius: 18px; }")
            .arg(css(design::kit::kit_color(globals, "background"))));
    auto* pill_row = new QHBoxLayout(pill);
    pill_row->setContentsMargins(0, 0, 0, 0);
    pill_row->setSpacing(1);
    // Builds one half of the pill and hands its label back through the reference, because the text
    // depends on the selected alert and is filled in by rendering. The counter numbers the key
    // chips so that each has its own object name.
    const auto bar_button = [&](const char* id, QLabel*& label, const QStringList& caps) {
        auto* button = new design::kit::Button(pill);
        button->setObjectName(QString::fromLatin1(id));
        button->setFixedHeight(36);
        button->set_radius(18);
        button->set_colors({surface, keycap, keycap, text, Qt::transparent},
                           {surface, surface, surface, text, Qt::transparent});
        label = new QLabel(button);
        label->setObjectName(QString::fromLatin1(id) + QStringLiteral("-label"));
        label->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 500;"));
        button->row()->addWidget(label);
        auto* cap_row = new QHBoxLayout;
        cap_row->setSpacing(2);
        std::size_t n = 0;
        for (const QString& cap : caps) {
            auto* chip = new design::KeycapView(globals, design::Keycap{cap, true}, button);
            chip->setObjectName(design::element_id(std::string(id) + "-key", n++));
            cap_row->addWidget(chip);
        }
        button->row()->addLayout(cap_row);
        pill_row->addWidget(button);
        return button;
    };
    auto* primary = bar_button("security-primary", primary_label_, {QStringLiteral("\u21B5")});
    connect(primary, &QAbstractButton::clicked, this, [this] { controller_->confirm(); });
    // These keys are read from the keymap, so the button shows the binding in force when the view
    // is built, while the primary button has a fixed Enter sign.
    const QStringList ignore_keys =
        key_hint(context.keymap(), ::vorlamen::security_list::ToggleIgnored{}, "SecurityList");
    auto* ignore = bar_button("security-ignore", ignore_label_, ignore_keys);
    connect(ignore, &QAbstractButton::clicked, this, [this] { controller_->toggle_ignored(); });
    bar_row->addWidget(pill);
    // Laid over the bottom of the list, which ends with room to scroll clear of it.
    bar_->setFixedHeight(96);

    controller_->on_change = [this] { render(); };
    controller_->on_event = [this](const SecurityListEvent& event) { emit_event(event); };
    install_actions();
    // No change has been reported yet, so the first state is drawn by hand: before a result that
    // is the header alone, with panels, rows and bar hidden.
    render();
}

void SecurityListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Pins the bar to the bottom edge: in a view 600 high it covers 504 to 600. Raising it keeps
    // it above the row list it overlaps.
    bar_->setGeometry(0, height() - bar_->height(), width(), bar_->height());
    bar_->raise();
}

SecurityListView::~SecurityListView() {
    // Must come before the members and child widgets go, or a late result could call back into a
    // view that is half destroyed.
    controller_->close();
}

void SecurityListView::install_actions() {
    framework::KeyDispatcher& keys = context_.keys();
    // Wraps a plain callable as the handler for one action type. The type cannot be deduced from
    // the arguments, hence the explicit template calls below. An action counts as handled even if
    // the controller had nothing to do.
    const auto handle = [&]<class A>(auto run) {
        keys.on_action<A>(this, [run](const A&) mutable {
            run();
            return framework::Handling::Handled;
        });
    };
    SecurityList* list = controller_.get();
    handle.template operator()<::vorlamen::command_window::SelectPrevious>([this, list] {
        list->select_previous();
        // Scrolling comes after the selection and reads it back from the model, so it follows
        // whatever row the controller settled on. The mouse handlers need no such step, as the row
        // under the pointer is already in view.
        rows_->scroll_to_row(list->model().selected());
    });
    handle.template operator()<::vorlamen::command_window::SelectNext>([this, list] {
        list->select_next();
        rows_->scroll_to_row(list->model().selected());
    });
    const auto close = [this] { emit_event({SecurityListEvent::Kind::Close, {}, {}}); };
    handle.template operator()<::vorlamen::command_window::Dismiss>(close);
    handle.template operator()<::vorlamen::security_list::GoBack>(close);
    handle.template operator()<::vorlamen::security_list::Confirm>([list] { list->confirm(); });
    handle.template operator()<::vorlamen::security_list::ToggleIgnored>(
        [list] { list->toggle_ignored(); });
}

void SecurityListView::emit_event(const SecurityListEvent& event) {
    // The callback may be empty, and calling an empty std::function throws.
    if (on_event_) {
        on_event_(event);
    }
}

// Brings all widgets in line with the model and keeps no record of what changed, so it can be
// called at any time once the view is built.
void SecurityListView::render() {
    const ReviewModel& model = controller_->model();
    count_->setText(q(to_review_text(count_items_to_review(model.entries()))));
    // Before the first result both notices are hidden; after it the two tests are opposites, so
    // exactly one shows.
    breach_on_->setVisible(model.has_result() && model.breach_check());
    breach_off_->setVisible(model.has_result() && !model.breach_check());
    // Blank until the first pass answers.
    empty_->setVisible(model.has_result() && model.rows().empty());
    rows_->setVisible(model.has_result() && !model.rows().empty());
    rows_->relayout();
    const ReviewRow* row = model.selected_row();
    // The null test has to come first, since there may be no selected row. The ignored header is a
    // row without an alert, so the bar hides for it and its entry is not read.
    const bool alert = row != nullptr && row->kind != ReviewRow::Kind::IgnoredHeader;
    bar_->setVisible(alert);
    if (alert) {
        const SecurityEntry& entry = model.entries()[row->entry];
        // The main label depends on the kind of finding, the other on the kind of row, which is
        // how an alert in the ignored section can offer a different text from an open one.
        primary_label_->setText(q(i18n::translate(primary_label_key(entry.kind))));
        ignore_label_->setText(q(i18n::translate(ignore_label_key(row->kind))));
    }
}

// Passes the focus to the view, whose key context the shortcuts depend on; without a view it does
// nothing.
void SecurityListPage::focus() {
    if (view_ != nullptr) {
        view_->setFocus();
    }
}

}  // namespace vorlamen::command::security_list
