/*
 * Draws one row of the details page, a label over a value over a note line, and turns mouse input
 * into calls on the shared controller. The widget keeps an index instead of the field itself and
 * looks the row up in the controller's state whenever it syncs, measures or paints. Mouse handlers
 * change the controller first and then call `changed_`, if one was given, so that the owner can
 * react. `sync` has to run after such a change, because painting takes the text's right edge from
 * the reveal button that `sync` shows, sizes and places. `heightForWidth` and `paintEvent` rely on
 * the same pixel sizes, padding and wrapping flags, so a change to one needs the matching change
 * in the other.
 */
#include "command/details/field_row_widget.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>

#include "base/i18n/translate.h"
#include "command/list/list_row.h"
#include "command/list_math/list_values.h"
#include "design/element_id.h"
#include "design/fonts.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"

namespace vorlamen::command::details {
namespace {

// Sizes are in pixels. The label size also serves the note line, which is why the row height
// counts the label's line height twice.
constexpr int label_px = 14;
constexpr int value_px = 16;
constexpr int padding = 12;
constexpr int min_height = 44;

// Sets the size in pixels, not points, so that font metrics add up with the pixel paddings.
// `weight` is on Qt's numeric scale, where 400 is normal and 500 is medium.
QFont font_of(std::string_view family, int px, int weight) {
    QFont font(QString::fromUtf8(family.data(), static_cast<qsizetype>(family.size())));
    font.setPixelSize(px);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// Scales the alpha the colour already has instead of replacing it, so calls compound: an opaque
// text colour times 0.1 gives the selection, and that times 0.5 gives a hover of 0.05.
QColor with_alpha(QColor color, double times) {
    color.setAlphaF(static_cast<float>(color.alphaF() * times));
    return color;
}

// Overwrites the characters of a text built for one paint, so that the revealed value is not
// left in freed memory by our own buffer. Copies inside Qt's text engine are Qt's to free.
void wipe(QString& text) {
    if (!text.isEmpty()) {
        text.fill(QChar(u'\0'));
    }
    text.clear();
}

}  // namespace

// `paintEvent` asks for these anew each time, so a change of backdrop needs a repaint and nothing
// more.
FieldRowColors field_row_colors(const framework::AppGlobals& globals, bool translucent) {
    const design::palette::Palette& palette = design::palette::palette(globals);
    FieldRowColors colors;
    colors.text = design::kit::kit_color(globals, "foreground");
    colors.muted = design::kit::kit_color(globals, "muted.foreground");
    colors.accent = palette.key;
    colors.digit = palette.key;
    colors.symbol = palette.error;
    colors.warning = design::kit::kit_color(globals, "warning.background");
    colors.danger = palette.error;
    colors.track = design::kit::kit_color(globals, "border");
    // Over an opaque background a faint wash of the text colour; a translucent window takes the
    // theme's muted background, which stays visible over a blurred desktop.
    colors.selected = translucent ? design::kit::kit_color(globals, "muted.background")
                                  : with_alpha(colors.text, 0.1);
    // Derived from the selection colour, so hover stays the fainter of the two on both kinds of
    // background.
    colors.hovered = with_alpha(colors.selected, 0.5);
    return colors;
}

FieldRowWidget::FieldRowWidget(const framework::AppGlobals& globals, DetailsController& controller,
                               std::size_t index, std::function<void()> changed, QWidget* parent)
    : QWidget(parent),
      globals_(globals),
      controller_(controller),
      index_(index),
      changed_(std::move(changed)) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    reveal_ = new QToolButton(this);
    reveal_->setAutoRaise(true);
    // Without focus, a click on the button leaves the keyboard focus where it was.
    reveal_->setFocusPolicy(Qt::NoFocus);
    connect(reveal_, &QToolButton::clicked, this, [this] {
        // `toggle_reveal` takes no index and the button also shows on a row that is merely
        // hovered, so the row is selected first. With row 1 selected and the pointer on row 3, a
        // click moves the selection to 3 before the toggle.
        controller_.select_row(index_);
        controller_.toggle_reveal();
        if (changed_) {
            changed_();
        }
    });
    // Comes after the button is created, since `set_index` and the `sync` it runs both use
    // `reveal_`.
    set_index(index);
}

// Lets an existing widget stand for another row: both object names follow the index, and the sync
// picks up the new row's data.
void FieldRowWidget::set_index(std::size_t index) {
    index_ = index;
    setObjectName(design::element_id("field", index));
    reveal_->setObjectName(design::element_id("reveal-field", index));
    sync();
}

void FieldRowWidget::set_translucent(bool translucent) {
    if (translucent_ != translucent) {
        translucent_ = translucent;
        update();
    }
}

// Null when the index is past the end of the model's rows, so callers must check. The pointer
// leads into the controller's state; look it up again for each use and do not keep it.
const FieldRow* FieldRowWidget::row() const noexcept {
    const auto& rows = controller_.state().model.rows;
    return index_ < rows.size() ? &rows[index_] : nullptr;
}

void FieldRowWidget::sync() {
    const Details& details = controller_.state();
    const FieldRow* shown = row();
    // Either state is enough, so two rows can offer the button at once: the selected one and the
    // one under the pointer.
    const bool active = details.selected_row == index_ || details.hovered_row == index_;
    const bool visible = shown != nullptr && shown->concealed && active;
    if (visible) {
        const bool revealed = details.revealed_text(shown->ref()) != nullptr;
        const std::string text =
            revealed ? i18n::translate("details.hide") : i18n::translate("details.reveal");
        reveal_->setText(QString::fromStdString(text));
        reveal_->setAccessibleName(QString::fromStdString(text));
        reveal_->setToolTip(QString::fromStdString(text));
        // The label's length differs between the two texts, so the button is resized before it is
        // placed; its position is worked out from its width.
        reveal_->adjustSize();
        place_reveal();
    }
    // Set explicitly both ways: a child that was never hidden would appear together with its
    // parent.
    reveal_->setVisible(visible);
    // The row behind the index may have changed its text and with it the height, so the layout is
    // told to ask for the size again.
    updateGeometry();
    update();
}

void FieldRowWidget::place_reveal() {
    // Right-aligned inside the padding and centred vertically. In a row 320 wide, a button 60 wide
    // lands at x = 320 - 60 - 12 = 248.
    reveal_->move(width() - reveal_->width() - padding, (height() - reveal_->height()) / 2);
}

void FieldRowWidget::resizeEvent(QResizeEvent* event) {
    // Rows are placed before the page is laid out: the button follows every new size.
    place_reveal();
    QWidget::resizeEvent(event);
}

QSize FieldRowWidget::sizeHint() const {
    return {320, heightForWidth(320)};
}

int FieldRowWidget::heightForWidth(int width) const {
    const FieldRow* shown = row();
    const QFontMetrics label(font_of(design::interface_family, label_px, 400));
    const QFontMetrics value(font_of(design::interface_family, value_px, 500));
    int value_height = value.height();
    if (shown != nullptr && shown->multiline) {
        // The lines as the paint wraps them, up to 40; the reveal button takes no room from a
        // multi-line value, which is never concealed.
        const QString text =
            QString::fromUtf8(shown->text.data(), static_cast<qsizetype>(shown->text.size()));
        const QFontMetrics notes(
            font_of(design::interface_family, value_px, shown->is_notes ? 400 : 500));
        const int wrapped =
            notes
                .boundingRect(QRect(0, 0, std::max(1, width - 2 * padding), 40 * value.height()),
                              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text)
                .height();
        // Empty text still gets one line, and anything beyond 40 lines is held at 40; the paint
        // then records the value as cut.
        value_height = std::clamp(wrapped, value.height(), 40 * value.height());
    }
    // Top and bottom padding, label, value, note. The note's line is reserved even when there is
    // no note, so a row does not jump when one appears. With a label line of 17 and a value line
    // of 19 this gives 24 + 17 + 19 + 17 = 77.
    const int h = 2 * padding + label.height() + value_height + label.height();
    return std::max(min_height, h);
}

void FieldRowWidget::paintEvent(QPaintEvent*) {
    // `painted_` records what the latest paint did. It is reset before the early return, so a row
    // without data leaves an empty record, not the previous one.
    painted_ = {};
    const FieldRow* shown = row();
    if (shown == nullptr) {
        return;
    }
    const Details& details = controller_.state();
    const FieldRowColors colors = field_row_colors(globals_, translucent_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Selection wins over hover, so a row that is both is filled once.
    if (details.selected_row == index_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.selected);
        painter.drawRoundedRect(rect(), 8, 8);
    } else if (details.hovered_row == index_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.hovered);
        painter.drawRoundedRect(rect(), 8, 8);
    }
    // The right edge of label, value and note. With the button at x = 248 it is 240, leaving a
    // value width of 228; without the button a row 320 wide has 308 and 296.
    const int right = reveal_->isVisible() ? reveal_->x() - 8 : width() - padding;
    const QFont label_font = font_of(design::interface_family, label_px, 400);
    const QFontMetrics label_metrics(label_font);
    painter.setFont(label_font);
    painter.setPen(colors.muted);
    const QString label =
        QString::fromUtf8(shown->label.data(), static_cast<qsizetype>(shown->label.size()));
    int y = padding;
    painter.drawText(QRect(padding, y, right - padding, label_metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     label_metrics.elidedText(label.simplified(), Qt::ElideRight, right - padding));
    y += label_metrics.height();

    const vault::SecretString* revealed = details.revealed_text(shown->ref());
    const bool code_row = shown->field == DetailField::Totp;
    // Revealing a value switches it to the monospaced family even when its masked form uses the
    // interface font.
    const bool mono = shown->monospace || code_row || revealed != nullptr;
    const QFont value_font =
        mono ? font_of(design::mono_family, value_px, 500)
             : font_of(design::interface_family, value_px, shown->is_notes ? 400 : 500);
    painted_.family = value_font.family();
    painted_.pixel_size = value_font.pixelSize();
    const QFontMetrics value_metrics(value_font);
    const int value_width = right - padding;
    painted_.width = value_width;

    if (revealed != nullptr || code_row) {
        // Built for this paint only and overwritten after it.
        vault::SecretString shown_value;
        std::vector<RevealRun> runs;
        if (revealed != nullptr) {
            shown_value = shown->field == DetailField::CardNumber
                              ? group_revealed_card(revealed->view())
                              : vault::SecretString(revealed->view());
            // Runs are taken from the text after card grouping, so their offsets fit the string
            // that is drawn.
            runs = reveal_runs(shown_value.view());
        } else if (details.code) {
            // A code has no runs and is drawn in the plain text colour. While there is no code
            // yet, the text stays empty but the line keeps its height.
            spaced_code(details.code->code.code.view(), shown_value);
        }
        QString text =
            QString::fromUtf8(shown_value.data(), static_cast<qsizetype>(shown_value.size()));
        QTextLayout layout(text, value_font);
        QList<QTextLayout::FormatRange> formats;
        for (const RevealRun& run : runs) {
            // Run offsets count UTF-8 bytes, while `QTextLayout` counts UTF-16 units, so the
            // prefix is converted and measured. In "é7" the digit starts at byte 2, but its prefix
            // is one unit long, so `start` is 1.
            const QString before =
                QString::fromUtf8(shown_value.data(), static_cast<qsizetype>(run.begin));
            const QString part = QString::fromUtf8(shown_value.data() + run.begin,
                                                   static_cast<qsizetype>(run.end - run.begin));
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(before.size());
            range.length = static_cast<int>(part.size());
            const QColor color = run.kind == RunClass::Digit    ? colors.digit
                                 : run.kind == RunClass::Symbol ? colors.symbol
                                                                : colors.text;
            range.format.setForeground(color);
            formats.push_back(range);
            painted_.runs.emplace_back(run.kind, color);
            QString scratch = before;
            wipe(scratch);
            scratch = part;
            wipe(scratch);
        }
        layout.setFormats(formats);
        layout.beginLayout();
        // One line is laid out, matching the single line height that `y` moves on by afterwards.
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            line.setLineWidth(value_width);
            line.setPosition(QPointF(0, 0));
        }
        layout.endLayout();
        painter.setPen(colors.text);
        layout.draw(&painter, QPointF(padding, y));
        // Read before the wipe, which leaves the string empty.
        painted_.length = text.size();
        wipe(text);
        y += value_metrics.height();
    } else {
        QFont drawn = value_font;
        // Masked values other than card numbers get 0.08 * 16 = 1.28 extra pixels between
        // characters.
        if (shown->concealed && shown->field != DetailField::CardNumber) {
            drawn.setLetterSpacing(QFont::AbsoluteSpacing, 0.08 * value_px);
        }
        painter.setFont(drawn);
        painter.setPen(colors.text);
        const QString text =
            QString::fromUtf8(shown->text.data(), static_cast<qsizetype>(shown->text.size()));
        painted_.length = text.size();
        if (shown->multiline) {
            // The box takes everything below the label except one line kept for the note.
            const QRect box(padding, y, value_width, height() - y - label_metrics.height());
            painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
            painted_.cut =
                painter.boundingRect(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text)
                    .height() > box.height();
            y = box.bottom();
        } else {
            // Measured with `drawn`, not `value_font`, so that eliding accounts for the extra
            // letter spacing. `simplified` folds line breaks and runs of spaces, keeping the value
            // on one line.
            const QFontMetrics drawn_metrics(drawn);
            painter.drawText(
                QRect(padding, y, value_width, value_metrics.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                drawn_metrics.elidedText(text.simplified(), Qt::ElideRight, value_width));
            y += value_metrics.height();
        }
    }

    // The note line: copied, the code's countdown, a warning, else the hint.
    painter.setFont(label_font);
    QString note;
    QColor note_color = colors.muted;
    int note_x = padding;
    const FieldWarning* warning = details.model.warning_for(shown->ref());
    if (details.copied_field == shown->ref()) {
        note = QString::fromStdString(i18n::translate("item.copied"));
        note_color = colors.accent;
    } else if (code_row && details.code) {
        // Counted down between reads by the ticker's repaints.
        const std::uint32_t left = controller_.code_seconds_left();
        const std::string seconds = std::to_string(left);
        note = QString::fromStdString(i18n::translate("details.seconds", {{"seconds", seconds}}));
        // The share of the period that is left: 12 of 30 seconds gives 0.4. A period of 0 counts
        // as 1 to avoid dividing by zero, and the result is capped at a full ring.
        const double fraction = std::min(
            1.0, static_cast<double>(left) / std::max<std::uint32_t>(details.code->code.period, 1));
        painted_.ring = fraction;
        const QRectF ring(padding, y + (label_metrics.height() - 14) / 2.0, 14, 14);
        paint_countdown_ring(painter, ring, fraction, colors.track, colors.accent);
        // Moves the text past the 14 pixel ring plus a gap of 6.
        note_x += 20;
    } else if (warning != nullptr) {
        note = QString::fromStdString(warning->text);
        note_color = warning->tone == NoticeTone::Danger ? colors.danger : colors.warning;
    } else if (shown->hint) {
        note = QString::fromUtf8(shown->hint->data(), static_cast<qsizetype>(shown->hint->size()));
    }
    painted_.note = note;
    if (!note.isEmpty()) {
        painter.setPen(note_color);
        painter.drawText(
            QRect(note_x, y, right - note_x, label_metrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            label_metrics.elidedText(note.simplified(), Qt::ElideRight, right - note_x));
    }
}

void FieldRowWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Taken here, and the handler copied: the render it runs may delete this row, so
        // nothing after it reads the row, and the press travels no further.
        event->accept();
        controller_.select_row(index_);
        if (const std::function<void()> changed = changed_) {
            changed();
        }
        return;
    }
    // `QWidget` ignores the press, so other buttons reach the parent widget.
    QWidget::mousePressEvent(event);
}

void FieldRowWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Qt delivers an ordinary press before the double click, so the row has already been
        // selected by the time it is activated.
        controller_.activate(index_);
        // Copied, as for a press.
        if (const std::function<void()> changed = changed_) {
            changed();
        }
    }
}

void FieldRowWidget::enterEvent(QEnterEvent*) {
    controller_.hover_row(index_);
    if (changed_) {
        changed_();
    }
}

void FieldRowWidget::leaveEvent(QEvent*) {
    // Clears the hover only while it still belongs to this row, so a leave handled after row 3
    // took the hover does not erase row 3's.
    if (controller_.state().hovered_row == index_) {
        controller_.hover_row(std::nullopt);
        if (changed_) {
            changed_();
        }
    }
}

}  // namespace vorlamen::command::details
