/*
 * Lays out and draws a list row from its right edge inwards, and reports where its live code
 * landed. paint_list_row chooses between a quick action and an entry of the window's current
 * rebuild. For an entry, the end label, badge and code each pull the right limit further left, and
 * the title and second text share what remains. Matched text goes through one_line_mapped, which
 * turns UTF-8 match offsets into the UTF-16 offsets QTextLayout works in, and then through
 * draw_styled. The state that outlives a paint here is the caller's RingTrackCache, which saves
 * stroking the same ring outline again.
 */
#include "command/list/list_row.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/i18n/translate.h"
#include "command/list_math/list_values.h"
#include "design/icon_pixmap.h"
#include "design/keycap.h"
#include "design/kind_icon.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "icons/icon_picture.h"
#include "vault/base/unicode.h"

namespace vorlamen::command {

namespace {

// The size is in pixels, so the text does not scale with the screen's points-per-inch setting. The
// family is passed with its length because a string_view need not end in a zero byte.
QFont font(std::string_view family, int px, int weight) {
    QFont f(QString::fromUtf8(family.data(), static_cast<qsizetype>(family.size())));
    f.setPixelSize(px);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}
QFont rubik(int px, int weight) {
    return font("Rubik", px, weight);
}
QFont mono(int px, int weight) {
    return font("JetBrains Mono", px, weight);
}

// Scales the alpha the colour already has instead of replacing it, so calls build on each other:
// an opaque colour times 0.1 and then times 0.5 ends at 0.05.
QColor with_alpha_times(QColor color, double factor) {
    color.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * factor, 0.0, 1.0)));
    return color;
}

QString translated(std::string_view key) {
    return QString::fromStdString(i18n::translate_text_key(key));
}

// Fills a single named placeholder of the translated text, such as `count` or `days`; the name
// must match the one used in the text behind `key`.
QString translated(std::string_view key, std::string_view name, std::string_view value) {
    const i18n::NamedValue values[] = {{name, value}};
    return QString::fromStdString(i18n::fill_placeholders(i18n::translate_text_key(key), values));
}

// Tab falls under the first test too, so it also becomes a plain space. The others are DEL, NEL
// and Unicode's line and paragraph separators, which could otherwise start a new line inside a
// row.
bool breaks_line(char32_t c) {
    return c < 0x20 || c == 0x7F || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// `text` as one line, and, when `boundaries` is given, the UTF-16 offset of each byte that
// starts a character (and of the end); −1 for the other bytes.
QString one_line_mapped(std::string_view text, std::vector<qsizetype>* boundaries) {
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    if (boundaries != nullptr) {
        // One slot more than there are bytes, so that a range ending at the end of the text can be
        // looked up like any other offset.
        boundaries->assign(text.size() + 1, -1);
    }
    // For "éa", three bytes, the map becomes 0, −1, 1, 2: "é" takes two bytes but one UTF-16 unit,
    // and the last slot holds the length. Each line break is replaced by exactly one unit, so
    // replacing it does not shift the offsets after it.
    for (std::size_t at = 0; at < text.size();) {
        const vault::CodePoint point = vault::code_point_at(text, at);
        if (boundaries != nullptr) {
            (*boundaries)[at] = out.size();
        }
        const char32_t c = breaks_line(point.value) ? U' ' : point.value;
        // Characters above U+FFFF take two UTF-16 units, so the offsets after one move on by two.
        // Appending a single unit would both garble the character and misplace later matches.
        if (c > 0xFFFF) {
            out.append(QChar::highSurrogate(c));
            out.append(QChar::lowSurrogate(c));
        } else {
            out.append(QChar(static_cast<char16_t>(c)));
        }
        at += point.length;
    }
    if (boundaries != nullptr) {
        boundaries->back() = out.size();
    }
    return out;
}

// Draws `styled` from `origin` (the baseline's left) within `width`, cut with "…" when longer.
void draw_styled(QPainter& painter, const QFont& base, const QColor& color, StyledText styled,
                 QPointF top_left, double width, double height) {
    // Callers may pass a negative width: a title that fills its column leaves the second text less
    // than nothing, and this return is what keeps it from being drawn.
    if (width <= 0) {
        return;
    }
    const QFontMetricsF metrics(base);
    if (metrics.horizontalAdvance(styled.text) > width) {
        const QString cut = metrics.elidedText(styled.text, Qt::ElideRight, width);
        // The last unit of the cut text is the ellipsis, so `kept` counts the units that still
        // come from the original. With 6 kept, a match at 4 of length 5 shrinks to length 2, and
        // one starting at 6 is dropped. The lower bound covers a cut that came back empty.
        const qsizetype kept = std::max<qsizetype>(cut.size() - 1, 0);
        for (auto it = styled.formats.begin(); it != styled.formats.end();) {
            if (it->start >= kept) {
                it = styled.formats.erase(it);
                continue;
            }
            it->length = std::min<int>(it->length, static_cast<int>(kept - it->start));
            ++it;
        }
        styled.text = cut;
    }
    QTextLayout layout(styled.text, base);
    layout.setFormats(styled.formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    // Matches are drawn heavier than the base font they were measured in, so the line can come out
    // wider than `width`. The slack stops QTextLayout from wrapping it to a second line that is
    // never created; the clip below holds it to its box.
    line.setLineWidth(width + 1000);
    layout.endLayout();
    painter.setPen(color);
    const double y = top_left.y() + (height - line.height()) / 2;
    painter.save();
    // Intersecting keeps whatever clip the painter already had, such as the area being repainted.
    // Replacing it would let the text draw outside that area.
    painter.setClipRect(QRectF(top_left.x(), top_left.y(), width, height), Qt::IntersectClip);
    layout.draw(&painter, QPointF(top_left.x(), y));
    painter.restore();
}

// Leaves its font and pen set on the painter; paint_list_row's save and restore keep them from
// reaching the next row.
void draw_text(QPainter& painter, const QFont& f, const QColor& color, const QRectF& box,
               const QString& text, Qt::Alignment align) {
    painter.setFont(f);
    painter.setPen(color);
    const QString shown = QFontMetricsF(f).elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, static_cast<int>(align | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

void draw_icon(QPainter& painter, std::string_view path, const QRectF& box, double size,
               const QColor& color) {
    // The size is rounded to whole pixels and the pixmap is requested for the device's pixel
    // ratio, so the icon is not resampled when drawn. It is centred in `box` by the rounded size,
    // not by `size`.
    const int px = static_cast<int>(std::lround(size));
    const QPixmap icon =
        design::icon_pixmap(path, QSize(px, px), color, painter.device()->devicePixelRatioF());
    if (!icon.isNull()) {
        painter.drawPixmap(QPointF(box.center().x() - px / 2.0, box.center().y() - px / 2.0), icon);
    }
}

// Lengths follow the rem. At 16 px the circle is 28 px across with a 14 px icon, the end area is
// 96 px wide, and the label runs between them with 12 px free on each side.
void paint_quick_action(QPainter& painter, const QRectF& inner, const CommandWindow& window,
                        QuickAction action, const RowInput& input) {
    const RowColors& colors = *input.colors;
    const double r = input.rem;
    const double cy = inner.center().y();
    const QRectF circle(inner.left(), cy - 0.875 * r, 1.75 * r, 1.75 * r);
    painter.setPen(Qt::NoPen);
    // In an opaque window the highlight is the muted colour itself, so a muted circle would vanish
    // on a highlighted row; the track colour keeps it visible.
    painter.setBrush(input.highlighted ? colors.track : colors.muted);
    painter.drawEllipse(circle);
    draw_icon(painter, quick_action_icon(action), circle, 0.875 * r, colors.foreground);
    const QRectF end(inner.right() - 6 * r, inner.top(), 6 * r, inner.height());
    const QRectF label(circle.right() + 0.75 * r, inner.top(),
                       end.left() - 0.75 * r - circle.right() - 0.75 * r, inner.height());
    draw_text(painter, rubik(16, 500), colors.foreground, label,
              QString::fromStdString(quick_action_label(action)), Qt::AlignLeft);
    // Stays empty for the other actions, and also when the caller supplies no key strokes. An
    // empty span leads on to the review count, which only the security action shows, and only when
    // it is not zero.
    std::span<const QString> keys;
    if (action == QuickAction::NewItem) {
        keys = input.new_item_keys;
    } else if (action == QuickAction::Generator) {
        keys = input.generator_keys;
    }
    if (!keys.empty()) {
        // Right-aligned plates, 4 px apart.
        double x = end.right();
        // Walks the keys backwards because placement starts at the right edge: the last key is
        // placed first, and the plates still read in order from left to right.
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
            const design::Keycap cap{*it, input.highlighted};
            const QSize size = design::keycap_size(cap);
            x -= size.width();
            design::paint_keycap(painter, QPointF(x, cy - size.height() / 2.0), cap,
                                 *input.globals);
            x -= 4;
        }
    } else if (const RebuildResult* shown = window.rebuild();
               action == QuickAction::Security && shown != nullptr && shown->review_count != 0) {
        draw_text(
            painter, rubik(14, 400), colors.warning, end,
            translated("security.toReviewShort", "count", std::to_string(shown->review_count)),
            Qt::AlignRight);
    }
}

}  // namespace

RowColors row_colors(const framework::AppGlobals& globals, bool translucent) {
    RowColors colors;
    colors.foreground = design::kit::kit_color(globals, "foreground");
    colors.muted = design::kit::kit_color(globals, "muted.background");
    colors.muted_foreground = design::kit::kit_color(globals, "muted.foreground");
    colors.track = design::kit::kit_color(globals, "border");
    colors.warning = design::kit::kit_color(globals, "warning.background");
    const design::palette::Palette& palette = design::palette::palette(globals);
    colors.secondary_text = palette.subtle_foreground;
    colors.ring = palette.key;
    colors.highlight = translucent ? with_alpha_times(colors.foreground, 0.1) : colors.muted;
    // Derived from the highlight chosen just above, so it must come after it. This way hovering
    // follows both the translucent and the opaque case.
    colors.hover = with_alpha_times(colors.highlight, 0.5);
    return colors;
}

QString one_line(std::string_view text) {
    return one_line_mapped(text, nullptr);
}

StyledText highlighted_text(std::string_view text, const MatchHighlight* highlight,
                            const QColor& color) {
    StyledText styled;
    // Match ranges are byte offsets into one particular text, so they mean nothing on another.
    // Comparing the bytes lets callers pass the same highlight for several texts and get marks
    // only where it belongs.
    if (highlight == nullptr || highlight->text.view() != text || highlight->ranges.empty()) {
        styled.text = one_line(text);
        return styled;
    }
    std::vector<qsizetype> at;
    styled.text = one_line_mapped(text, &at);
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    for (const HighlightRange& range : highlight->ranges) {
        // The order of the tests matters. A start below the end and an end within the text
        // together prove that both offsets lie inside `at`, which has one slot more than the text
        // has bytes, before it is indexed.
        if (range.start >= range.end || range.end > text.size() || at[range.start] < 0 ||
            at[range.end] < 0) {
            continue;
        }
        spans.emplace_back(at[range.start], at[range.end]);
    }
    // The merge below looks only at the next span, so it needs them ordered by start.
    std::sort(spans.begin(), spans.end());
    QTextCharFormat format;
    format.setFontWeight(600);
    format.setForeground(color);
    for (std::size_t i = 0; i < spans.size();) {
        qsizetype start = spans[i].first;
        qsizetype end = spans[i].second;
        // Spans that merely touch are joined as well: 0–3 and 3–5 become one format of length 5.
        // Taking the larger end matters when one lies inside another, as 2–3 in 0–5, which must
        // not shorten the result.
        for (++i; i < spans.size() && spans[i].first <= end; ++i) {
            end = std::max(end, spans[i].second);
        }
        styled.formats.append({static_cast<int>(start), static_cast<int>(end - start), format});
    }
    return styled;
}

QImage decoded_icon(const IconImage& image) {
    // Stays empty if the format matches none of the cases. The switch has no default, so a
    // compiler can warn when a new format is added without a media type.
    std::string_view media_type;
    switch (image.format) {
        case IconImage::Format::Png:
            media_type = "image/png";
            break;
        case IconImage::Format::Jpeg:
            media_type = "image/jpeg";
            break;
        case IconImage::Format::Webp:
            media_type = "image/webp";
            break;
        case IconImage::Format::Svg:
            media_type = "image/svg+xml";
            break;
    }
    return icons::icon_picture(image.bytes, media_type);
}

design::kind_icon::KindIcon entry_kind_icon(const ListEntry& entry, const QImage* image) {
    design::kind_icon::KindIcon icon;
    // The stored kind is a plain number, so it is capped before the cast: 9 becomes 6.
    // paint_list_row also takes the label of an untitled entry from this capped kind. An unknown
    // card brand is not capped but leaves the icon's default.
    icon.kind = static_cast<vault::ContentKind>(std::min<std::uint8_t>(entry.kind, 6));
    if (entry.card_brand < vault::card_brand_count) {
        icon.brand = static_cast<vault::CardBrand>(entry.card_brand);
    }
    if (image != nullptr && !image->isNull()) {
        icon.image = *image;
    }
    return icon;
}

std::optional<DetailLines> entry_detail_lines(const ListEntry& entry,
                                              const MatchHighlight* highlight,
                                              const QColor& highlight_color) {
    if (entry.detail.empty() && entry.card_digits.empty()) {
        return std::nullopt;
    }
    DetailLines lines;
    lines.detail_monospace = entry.detail_monospace;
    if (!entry.detail.empty()) {
        // The same highlight is offered to the detail and to the digits; highlighted_text marks
        // the one whose bytes it was made for and returns the other plain.
        lines.detail = highlighted_text(entry.detail, highlight, highlight_color);
    }
    if (!entry.card_digits.empty()) {
        lines.digits = highlighted_text(entry.card_digits, highlight, highlight_color);
    }
    return lines;
}

void paint_detail_lines(QPainter& painter, const DetailLines& lines, QPointF top_left, double width,
                        double height, const QColor& color, double rem) {
    // Both fonts must be the ones the texts are drawn in, since the split of the width rests on
    // measuring with them. A width of zero or less draws neither text.
    const QFont detail_font = lines.detail_monospace ? mono(14, 400) : rubik(14, 400);
    const QFont digits_font = mono(14, 400);
    // The digits keep their width; the detail takes what is left and is cut.
    const double digits_width =
        lines.digits.text.isEmpty()
            ? 0.0
            : std::min(QFontMetricsF(digits_font).horizontalAdvance(lines.digits.text) + 1, width);
    double x = top_left.x();
    if (!lines.detail.text.isEmpty()) {
        // With 200 px, digits that need 60 and a rem of 16, the detail gets 200 − 60 − 4 = 136 px.
        // A detail of 300 px is cut to that, and the digits start at 140 and end exactly at the
        // right edge.
        const double room =
            digits_width > 0 ? std::max(width - digits_width - 0.25 * rem, 0.0) : width;
        // Only the space the detail really needs is used up, so after a short detail the digits
        // follow closely instead of sitting at the far right. The added pixel keeps rounding from
        // cutting a text that fits.
        const double used =
            std::min(QFontMetricsF(detail_font).horizontalAdvance(lines.detail.text) + 1, room);
        draw_styled(painter, detail_font, color, lines.detail, QPointF(x, top_left.y()), room,
                    height);
        x += used + 0.25 * rem;
    }
    if (digits_width > 0) {
        draw_styled(painter, digits_font, color, lines.digits, QPointF(x, top_left.y()),
                    std::min(digits_width, top_left.x() + width - x), height);
    }
}

QString trash_countdown_text(std::int64_t trashed_at, std::int64_t now_ms) {
    // Zero and one have wordings of their own; any other result is put into the text as a number.
    const std::int64_t days = trash_days(trashed_at, now_ms);
    if (days == 0) {
        return translated("trash.goesToday");
    }
    if (days == 1) {
        return translated("trash.goesTomorrow");
    }
    return translated("trash.goesInDays", "days", std::to_string(days));
}

namespace {

// The radius runs to the middle of the stroke. With half the pen added, the ring reaches 5.25 +
// 0.984375 = 6.234375 from its centre, which fits the 14 px box with about 0.77 to spare on each
// side. RingTrackCache::reach depends on both values.
constexpr double ring_radius = 5.25;
constexpr double ring_pen_width = 1.96875;

QPen ring_pen(const QColor& color) {
    QPen pen(color, ring_pen_width);
    pen.setMiterLimit(4);
    // Flat caps end the stroke exactly at the arc's angle. Round or square ones would stick out
    // past it and make the time left look longer.
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

QRectF ring_circle(QPointF centre) {
    return QRectF(centre.x() - ring_radius, centre.y() - ring_radius, 2 * ring_radius,
                  2 * ring_radius);
}

// Two half circles clockwise from the top.
void stroke_track(QPainter& painter, const QRectF& circle, const QColor& track) {
    // Qt counts angles anticlockwise from three o'clock, so 90 is the top and a negative sweep
    // runs clockwise. The first half ends at −90, the bottom, where the second begins. Without the
    // arcMoveTo, the path would start with a line from the origin.
    painter.setPen(ring_pen(track));
    QPainterPath outline;
    outline.arcMoveTo(circle, 90);
    outline.arcTo(circle, 90, -180);
    outline.arcTo(circle, -90, -180);
    painter.drawPath(outline);
}

}  // namespace

int RingTrackCache::reach(double scale) {
    // In device pixels, rounded up, plus one to spare for smoothed edges. At scale 1 that is 7 + 1
    // = 8, at scale 2 it is 13 + 1 = 14. track_image and paint_countdown_ring must both use this
    // value, or the blitted track shifts against the arc.
    return static_cast<int>(std::ceil((ring_radius + ring_pen_width / 2) * scale)) + 1;
}

// The reference points into `kept_` and holds only until the next call, which may clear the vector
// or make it grow. Draw the image before asking for another.
const QImage& RingTrackCache::track_image(const QColor& track, double scale, QPointF offset) {
    const QRgb color = track.rgba();
    for (const Stroked& kept : kept_) {
        // Scale and offset are compared exactly. A tiny difference costs one more stroke, while a
        // loose match would blit a track that is slightly out of place.
        if (kept.color == color && kept.scale == scale && kept.offset == offset) {
            return kept.image;
        }
    }
    // Drops everything at once instead of tracking which image was used last; tracks still in use
    // are stroked again on their next ask.
    if (kept_.size() >= max_kept) {
        kept_.clear();
    }
    const int r = reach(scale);
    // The two extra pixels make room for the offset, which can push the centre almost a whole
    // pixel right and down. At scale 1 the image is 18 pixels wide and the ring reaches at most 9
    // + 7 = 16.
    QImage image(2 * r + 2, 2 * r + 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The device transform a row's painter would have, moved to this image.
    painter.setTransform(QTransform(scale, 0, 0, scale, r + offset.x(), r + offset.y()));
    stroke_track(painter, ring_circle(QPointF(0, 0)), track);
    // The painter must let go of the image before it is moved into the cache.
    painter.end();
    // Set only after painting, because the transform above already counts in device pixels. From
    // here on drawImage shrinks the image by `scale`, and the painter's own scaling brings it back
    // to one image pixel per device pixel.
    image.setDevicePixelRatio(scale);
    kept_.push_back(Stroked{color, scale, offset, std::move(image)});
    return kept_.back().image;
}

void paint_countdown_ring(QPainter& painter, const QRectF& box, double fraction,
                          const QColor& track, const QColor& ring, RingTrackCache* cache) {
    const QRectF circle = ring_circle(box.center());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QTransform device = painter.deviceTransform();
    // A blit lands where the stroke would only without rotation, shear or a stretch.
    if (cache != nullptr && device.type() <= QTransform::TxScale && device.m11() > 0 &&
        device.m11() == device.m22() &&
        painter.compositionMode() == QPainter::CompositionMode_SourceOver) {
        // The conditions above matter here: a positive, equal scale on both axes means one number
        // describes the transform and it can be inverted. Plain source-over matters because the
        // image also carries transparent pixels around the ring, which other modes could apply to
        // the background.
        const double scale = device.m11();
        const QPointF centre = device.map(box.center());
        // Splits the centre into a whole device pixel and the rest, which is part of the cache
        // key. A centre at 101.25 with scale 1 gives corner 101 and offset 0.25; the image goes to
        // 101 − 8 = 93, and its own centre at 8.25 lands on 101.25 again.
        const QPointF corner(std::floor(centre.x()), std::floor(centre.y()));
        const QImage& image = cache->track_image(track, scale, centre - corner);
        const int r = RingTrackCache::reach(scale);
        painter.drawImage(device.inverted().map(corner - QPointF(r, r)), image);
    } else {
        stroke_track(painter, circle, track);
    }
    // Drawn after the track so that it covers it. When no arc is present, the bare track is what
    // remains.
    const RingArc arc = countdown_arc(fraction);
    if (arc.present) {
        painter.setPen(ring_pen(ring));
        QPainterPath left;
        left.arcMoveTo(circle, arc.start_deg);
        left.arcTo(circle, arc.start_deg, arc.sweep_deg);
        painter.drawPath(left);
    }
    painter.restore();
}

QString entry_end_label(const CommandWindow& window, const ListEntry& entry) {
    // Only a copied field changes this label. A copied code is reported in the code button
    // instead, so the two marks do not appear together for one copy.
    if (window.copied && window.copied->what == CopiedMark::What::Field &&
        window.copied->item == entry.id) {
        return translated("item.copied");
    }
    return QString::fromStdString(i18n::kind_label(static_cast<vault::ContentKind>(entry.kind)));
}

const char* quick_action_icon(QuickAction action) {
    switch (action) {
        case QuickAction::Generator:
            return "icons/dices.svg";
        case QuickAction::Security:
            return "icons/shield.svg";
        case QuickAction::NewItem:
        case QuickAction::NewLoginWithCode:
            // Both kinds of new item share the plus icon, and a value outside the enum would get
            // it too.
            break;
    }
    return "icons/plus.svg";
}

RowParts paint_list_row(QPainter& painter, const QRectF& rect, const CommandWindow& window,
                        const ListRow& row, const RowInput& input) {
    RowParts parts;
    const RowColors& colors = *input.colors;
    const double r = input.rem;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The highlight wins when a row is both highlighted and hovered. The background ignores
    // `dirty`, as does a quick action's whole content.
    if (input.highlighted || input.hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(input.highlighted ? colors.highlight : colors.hover);
        painter.drawRoundedRect(rect, 0.75 * r, 0.75 * r);
    }
    const QRectF inner = rect.adjusted(0.75 * r, 0, -0.75 * r, 0);
    if (row.quick_action) {
        paint_quick_action(painter, inner, window, row.action, input);
        painter.restore();
        return parts;
    }
    const RebuildResult* shown = window.rebuild();
    // The row holds an index into the rebuild's list, so it is checked before use. If it does not
    // fit, only the background is drawn and the returned parts are empty.
    if (shown == nullptr || shown->list == nullptr || row.entry >= shown->list->size()) {
        painter.restore();
        return parts;
    }
    const ListEntry& entry = (*shown->list)[row.entry];
    const double cy = inner.center().y();
    const double gap = 0.75 * r;
    // Decides only whether a part is drawn. Its width must be taken off `right` either way, or a
    // partial repaint would place the parts left of it differently from a full one.
    const auto needed = [&input](const QRectF& box) {
        return !input.dirty || input.dirty->intersects(box);
    };

    const design::kind_icon::KindIcon icon = entry_kind_icon(entry, input.icon);
    const double tile = design::kind_icon::tile_px(icon);
    if (needed(QRectF(inner.left(), cy - tile / 2, tile, tile))) {
        design::kind_icon::paint_kind_icon(painter, QPointF(inner.left(), cy - tile / 2), icon,
                                           *input.globals, painter.device()->devicePixelRatioF());
    }

    // The limit for the next part, with the gap already taken off. At a rem of 16 and a start of
    // 600, a kind label leaves 492, a badge then spans 472 to 492 and leaves 460, and an 80 px
    // code button starts at 380 and leaves 368.
    double right = inner.right();
    // The end label.
    if (entry.trashed_at) {
        const bool deleted = entry.owner_deleted;
        const QString text = deleted ? translated("sharing.ownerDeletedTag")
                                     : trash_countdown_text(*entry.trashed_at, input.now_ms);
        // This label is measured and takes just the width it needs, since a countdown can be
        // longer than the fixed 6 rem given to kind labels. That fixed width keeps the badges and
        // codes of ordinary rows aligned.
        const QFont f = rubik(14, 400);
        const double width = QFontMetricsF(f).horizontalAdvance(text);
        const QRectF box(right - width - 1, inner.top(), width + 1, inner.height());
        if (needed(box)) {
            draw_text(painter, f, deleted ? colors.warning : colors.muted_foreground, box, text,
                      Qt::AlignRight);
        }
        right -= width + 1 + gap;
    } else {
        const QRectF box(right - 6 * r, inner.top(), 6 * r, inner.height());
        if (needed(box)) {
            draw_text(painter, rubik(14, 400), colors.muted_foreground, box,
                      entry_end_label(window, entry), Qt::AlignRight);
        }
        right -= 6 * r + gap;
    }
    // One badge: the space before sharing.
    const char* badge = entry.in_space ? "icons/users.svg"
                        : entry.shared ? "icons/share-2.svg"
                                       : nullptr;
    if (badge != nullptr) {
        const QRectF box(right - 1.25 * r, cy - 0.625 * r, 1.25 * r, 1.25 * r);
        if (needed(box)) {
            draw_icon(painter, badge, box, r, colors.muted_foreground);
        }
        right = box.left() - gap;
    }
    // The live code and its ring.
    if (const auto code = window.row_codes.find(entry.id); code != window.row_codes.end()) {
        // The code is drawn without asking `needed`, and its button and countdown are reported on
        // partial repaints as well, so the caller gets the same parts each time. "Copied" stands
        // in for the digits while the ring keeps running.
        const bool copied = window.copied && window.copied->what == CopiedMark::What::Code &&
                            window.copied->item == entry.id;
        QString text;
        if (copied) {
            text = translated("item.copied");
        } else {
            vault::SecretString spaced;
            spaced_code(code->second.code.view(), spaced);
            text = QString::fromUtf8(spaced.data(), static_cast<qsizetype>(spaced.size()));
        }
        const QFont f = mono(14, 500);
        const double text_width = QFontMetricsF(f).horizontalAdvance(text);
        // The text, a gap of 0.375 rem and the 14 px ring. The button's width follows the text, so
        // it changes when "Copied" replaces the code.
        const double width = text_width + 0.375 * r + 14;
        // On whole pixels, so that a tick's repaint of the button leaves the text column alone.
        const QRectF button(std::floor(right - width), std::floor(cy - 0.75 * r), std::ceil(width),
                            std::ceil(1.5 * r));
        draw_text(painter, f, colors.secondary_text,
                  QRectF(button.left(), button.top(), text_width + 1, button.height()), text,
                  Qt::AlignLeft);
        // The text leaves no copy of the code behind.
        text.fill(QChar(u' '));
        // An expired code counts as zero time left, so no negative time reaches
        // countdown_fraction. Expiry is compared with `now`, the steady clock, and not with the
        // wall clock used for the trash.
        const auto remaining = code->second.expiry > input.now
                                   ? std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         code->second.expiry - input.now)
                                         .count()
                                   : std::int64_t{0};
        paint_countdown_ring(painter, QRectF(button.right() - 14, cy - 7, 14, 14),
                             countdown_fraction(remaining, code->second.period), colors.track,
                             colors.ring, input.ring_tracks);
        parts.countdown = true;
        parts.code_button = button;
        right = button.left() - gap;
    }
    // The title, then the detail or the matched text, clipped to the column.
    const double left = inner.left() + tile + gap;
    // Gives back the gap taken off last, so the column ends right at the edge of the part beside
    // it. The two rectangles then share only an edge, which QRectF::intersects does not count as
    // an overlap.
    const double column = right - left + gap;
    if (column > 0 && needed(QRectF(left, inner.top(), column, inner.height()))) {
        const QString title = entry.title.empty()
                                  ? QString::fromStdString(i18n::kind_label(icon.kind))
                                  : one_line(entry.title);
        const QFont title_font = rubik(16, 500);
        // The title may claim the whole column. The second text then has a negative width and is
        // left out, so the title is the last to be cut.
        const double title_width =
            std::min(QFontMetricsF(title_font).horizontalAdvance(title) + 1, column);
        draw_text(painter, title_font, colors.foreground,
                  QRectF(left, inner.top(), title_width, inner.height()), title, Qt::AlignLeft);
        const double second_left = left + title_width + 0.625 * r;
        const double second_width = left + column - second_left;
        const MatchHighlight* highlight = shown->highlights.highlight_for(row.entry);
        // A match in some other text of the entry replaces the detail and digits, so the user sees
        // why the entry was found. A match in one of these two is marked in place by
        // entry_detail_lines.
        if (highlight != nullptr && highlight->text.view() != entry.detail &&
            highlight->text.view() != entry.card_digits) {
            const QFont f = highlight->monospace ? mono(14, 400) : rubik(14, 400);
            draw_styled(painter, f, colors.muted_foreground,
                        highlighted_text(highlight->text.view(), highlight, colors.foreground),
                        QPointF(second_left, inner.top()), second_width, inner.height());
        } else if (const std::optional<DetailLines> lines =
                       entry_detail_lines(entry, highlight, colors.foreground)) {
            paint_detail_lines(painter, *lines, QPointF(second_left, inner.top()), second_width,
                               inner.height(), colors.muted_foreground, r);
        }
    }
    painter.restore();
    return parts;
}

}  // namespace vorlamen::command
