#pragma once

// One row of the command window's list, painted: a quick action (its circle, label and end) or
// an entry (icon, title, detail or matched text, live code with its ring, badge, end label),
// and the texts and marks a row works out while it is painted.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "command/command_window.h"
#include "design/kind_icon.h"
#include "framework/app_globals.h"

namespace vorlamen::command {

// The colours rows are drawn in.
struct RowColors {
    QColor highlight;
    QColor hover;
    QColor foreground;
    QColor muted;
    QColor muted_foreground;
    // The ring's outline and a highlighted action's circle.
    QColor track;
    QColor warning;
    QColor secondary_text;
    QColor ring;
};

// From the kit theme and the palette. Translucent windows highlight with the foreground at a
// tenth of its alpha, others with the muted colour; hovering takes half that alpha.
[[nodiscard]] RowColors row_colors(const framework::AppGlobals& globals, bool translucent);

// A text with the ranges of its matches drawn in a colour at weight 600.
struct StyledText {
    QString text;
    QList<QTextLayout::FormatRange> formats;
};

// `text` as one line: control characters and line or paragraph separators become spaces.
[[nodiscard]] QString one_line(std::string_view text);

// `text` as one line with the ranges of `highlight` when it was worked out on exactly these
// bytes. Ranges (UTF-8 bytes) past the end or off a character boundary are dropped; overlapping
// ones are drawn once over their union.
[[nodiscard]] StyledText highlighted_text(std::string_view text, const MatchHighlight* highlight,
                                          const QColor& color);

// An entry's secondary lines: its detail (monospace when the entry asks) and its card digits,
// each empty when the entry has none, with the search matches of that very text.
struct DetailLines {
    StyledText detail;
    bool detail_monospace = false;
    StyledText digits;
};

// A site icon's picture, decoded within the bounds of `icons::icon_picture`; a null image for
// bytes that do not decode or may not be drawn.
[[nodiscard]] QImage decoded_icon(const IconImage& image);

// The icon an entry's row shows: its kind, its card brand, and `image` (its decoded site icon)
// when that is not null and not empty.
[[nodiscard]] design::kind_icon::KindIcon entry_kind_icon(const ListEntry& entry,
                                                          const QImage* image);

// None when the entry has neither a detail nor card digits. Matches are drawn in
// `highlight_color`.
[[nodiscard]] std::optional<DetailLines> entry_detail_lines(const ListEntry& entry,
                                                            const MatchHighlight* highlight,
                                                            const QColor& highlight_color);

// Draws `lines` in one row from `top_left`, centred in `height`, in `color` at 14 px: the detail
// cut with "…" to what the digits (never cut unless alone) leave of `width`, 0.25 rem apart.
void paint_detail_lines(QPainter& painter, const DetailLines& lines, QPointF top_left, double width,
                        double height, const QColor& color, double rem);

// "Goes today", "Goes tomorrow" or "Goes in N days" for an item trashed at `trashed_at`.
[[nodiscard]] QString trash_countdown_text(std::int64_t trashed_at, std::int64_t now_ms);

// Tracks of the code ring already stroked, each for one colour, device scale and place within a
// device pixel, so that a repaint of many rings blits each track instead of stroking it.
class RingTrackCache {
  public:
    // The track of `track` colour at `scale` device pixels per unit, its centre `offset` past a
    // device pixel's corner, which lies `reach(scale)` device pixels right of and below the
    // image's top left; stroked on the first ask, then kept.
    const QImage& track_image(const QColor& track, double scale, QPointF offset);
    [[nodiscard]] static int reach(double scale);

  private:
    struct Stroked {
        QRgb color;
        double scale;
        QPointF offset;
        QImage image;
    };
    // Few: rows share one colour and lie on whole pixels.
    static constexpr std::size_t max_kept = 8;
    std::vector<Stroked> kept_;
};

// The code ring in the 14 px `box`: the track as a full circle, then the part of the period
// left in the ring colour, ending at the top. With `cache`, the track comes from it when the
// painter only scales and moves.
void paint_countdown_ring(QPainter& painter, const QRectF& box, double fraction,
                          const QColor& track, const QColor& ring, RingTrackCache* cache = nullptr);

// What one row reads besides the record.
struct RowInput {
    const framework::AppGlobals* globals = nullptr;
    const RowColors* colors = nullptr;
    double rem = 16.0;
    bool highlighted = false;
    bool hovered = false;
    // The steady clock (codes' expiry) and the wall clock in ms since 1970 (trash).
    Instant now{};
    std::int64_t now_ms = 0;
    // The key strokes of the new-item and generator actions.
    std::span<const QString> new_item_keys;
    std::span<const QString> generator_keys;
    // A decoded site icon for the entry, when it has one.
    const QImage* icon = nullptr;
    // The part being repainted: parts of an entry row outside it are not drawn.
    std::optional<QRectF> dirty;
    // Where code rings' tracks are kept across rows and paints; none strokes each.
    RingTrackCache* ring_tracks = nullptr;
};

// Where a painted row's parts lie, for the pointer.
struct RowParts {
    std::optional<QRectF> code_button;
    // Set when the row worked out a code ring.
    bool countdown = false;
};

// Paints flat row `row` of the shown rebuild into `rect`.
RowParts paint_list_row(QPainter& painter, const QRectF& rect, const CommandWindow& window,
                        const ListRow& row, const RowInput& input);

// The label at the end of an entry row without a trash time: "Copied" after a value copy of
// this item, else its kind's label.
[[nodiscard]] QString entry_end_label(const CommandWindow& window, const ListEntry& entry);

// The icon asset of a quick action.
[[nodiscard]] const char* quick_action_icon(QuickAction action);

}  // namespace vorlamen::command
