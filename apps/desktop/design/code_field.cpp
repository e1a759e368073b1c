/*
 * Shows a code as a row of cells and edits it from keys, input methods and the clipboard. The
 * digits and the caret flag live in a CodeState the view points to, which must outlive its use
 * here. The three input paths end in insert_code_digits and then request a repaint, and painting
 * asks render_code_cell what each cell shows. While the view has focus, a repeating task flips the
 * caret flag. Without a state the view paints nothing and leaves keys to the base class.
 */
#include "design/code_field.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>

#include "base/actions/actions.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "design/text_style.h"
#include "framework/key_context.h"

namespace vorlamen::design {

namespace {

constexpr double cell_height = 60;
constexpr double cell_gap = 8;
constexpr double caret_width = 2;
constexpr double caret_height = 28;
constexpr auto blink_period = std::chrono::milliseconds(500);

// The active cell is the next empty one, or the last when the code is full: with length 6, two
// digits give 2 and six digits give 5. Length 0 returns early because the unsigned length() - 1
// would wrap around.
std::size_t active_index(const CodeState& state) noexcept {
    if (state.length() == 0) {
        return 0;
    }
    return std::min(state.length() - 1, state.value().size());
}

// Replaces the whole value, the way a paste does.
void replace_code(CodeState& state, std::string_view text) {
    // The range from 0 to the current size covers the digits already there, where typing passes no
    // range.
    insert_code_digits(state, std::pair<std::size_t, std::size_t>{0, state.value().size()}, text);
}

}  // namespace

// Focus takes precedence over the error colour, but just in the active cell; the others still show
// the error. The caret needs an empty active cell, so a full code shows the ring on its last cell
// and no caret.
CodeCell render_code_cell(const CodeState& state, bool focused, bool invalid,
                          std::size_t index) noexcept {
    CodeCell cell;
    const bool active = focused && index == active_index(state);
    if (active) {
        cell.border = CodeCellBorder::Ring;
    } else {
        cell.border = invalid ? CodeCellBorder::Error : CodeCellBorder::Input;
    }
    if (index < state.value().size()) {
        cell.digit = state.value().view()[index];
    } else {
        cell.caret = active && state.caret_visible();
    }
    return cell;
}

void paste_code(CodeState& state) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Without text on the clipboard the current code is left as it is.
    if (data == nullptr || !data->hasText()) {
        return;
    }
    // The clipboard's QString copies cannot be wiped; the code itself lives only in the state.
    const QByteArray text = data->text().toUtf8();
    replace_code(state, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

// Paste arrives as an action, since keyPressEvent leaves Ctrl, Alt and Meta combinations to the
// base class. The action counts as handled even when there is no state to paste into.
CodeFieldView::CodeFieldView(framework::AppContext& context, CodeField field, QWidget* parent)
    : QWidget(parent), context_(context), field_(field) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(cell_height));
    framework::set_key_context(this, code_field_context);
    context_.keys().on_action<code_field::PasteCode>(this, [this](const code_field::PasteCode&) {
        if (field_.state != nullptr) {
            paste_code(*field_.state);
            update();
        }
        return framework::Handling::Handled;
    });
}

void CodeFieldView::set_invalid(bool invalid) {
    if (field_.invalid != invalid) {
        field_.invalid = invalid;
        update();
    }
}

// Each cell counts as 48 px, so six cells hint at 6 * 48 + 5 * 8 = 328. The check on n keeps the
// unsigned n - 1 from wrapping.
QSize CodeFieldView::sizeHint() const {
    const std::size_t n = field_.state != nullptr ? field_.state->length() : 0;
    return {static_cast<int>(n * 48 + (n > 0 ? (n - 1) * cell_gap : 0)),
            static_cast<int>(cell_height)};
}

// Cells share the real width after the gaps are taken out. At 328 px with six cells each is (328 -
// 40) / 6 = 48 px wide, and cell 2 starts at 2 * 56 = 112. No cells gives an empty rectangle and
// avoids dividing by zero.
QRectF CodeFieldView::cell_rect(std::size_t index) const {
    const std::size_t n = field_.state != nullptr ? field_.state->length() : 0;
    if (n == 0) {
        return {};
    }
    const double cell = (width() - cell_gap * static_cast<double>(n - 1)) / static_cast<double>(n);
    return {static_cast<double>(index) * (cell + cell_gap), 0, cell, cell_height};
}

void CodeFieldView::keyPressEvent(QKeyEvent* event) {
    if (field_.state == nullptr) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Backspace is tested before the text branch, because its key event can carry a control
    // character as text that would be passed on as input.
    if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier) {
        remove_last_code_digit(*field_.state);
        update();
        return;
    }
    const QString text = event->text();
    const bool control =
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    if (!text.isEmpty() && !control) {
        const QByteArray bytes = text.toUtf8();
        insert_code_digits(
            *field_.state, std::nullopt,
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        update();
        return;
    }
    // The base class ignores the key, so parent widgets get a chance to handle it.
    QWidget::keyPressEvent(event);
}

// Committed text is inserted; text still being composed is not shown or stored.
void CodeFieldView::inputMethodEvent(QInputMethodEvent* event) {
    if (field_.state != nullptr && !event->commitString().isEmpty()) {
        const QByteArray bytes = event->commitString().toUtf8();
        insert_code_digits(
            *field_.state, std::nullopt,
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        update();
    }
    event->accept();
}

// The hints ask an on-screen keyboard for digits and turn word prediction off.
QVariant CodeFieldView::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImHints) {
        return static_cast<int>(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
    }
    return QWidget::inputMethodQuery(query);
}

void CodeFieldView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
    }
    QWidget::mousePressEvent(event);
}

void CodeFieldView::focusInEvent(QFocusEvent* event) {
    if (field_.state != nullptr) {
        // Starting with the caret visible shows it at once, not after the first 500 ms period.
        field_.state->set_caret_visible(true);
        // The task uses the state without a null check: it starts only when there is one, and the
        // pointer is not replaced later.
        blink_ = context_.scheduler().every(blink_period, this, [this] {
            field_.state->set_caret_visible(!field_.state->caret_visible());
            update();
        });
    }
    update();
    QWidget::focusInEvent(event);
}

// The caret flag may stop in either position; an unfocused field draws no caret, and the next
// focus sets the flag again.
void CodeFieldView::focusOutEvent(QFocusEvent* event) {
    blink_.cancel();
    update();
    QWidget::focusOutEvent(event);
}

void CodeFieldView::paintEvent(QPaintEvent*) {
    if (field_.state == nullptr) {
        return;
    }
    const palette::Palette& colors = palette::palette(globals());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TextStyle digits{.family = QStringLiteral("JetBrains Mono"),
                           .size_px = 24,
                           .weight = 400,
                           .line_height = 30,
                           .color = kit::kit_color(globals(), "foreground")};
    painter.setFont(design_font(digits));
    const bool focused = hasFocus();
    for (std::size_t i = 0; i < field_.state->length(); ++i) {
        const CodeCell cell = render_code_cell(*field_.state, focused, field_.invalid, i);
        const QRectF box = cell_rect(i);
        QColor edge = kit::kit_color(globals(), "input.border");
        if (cell.border == CodeCellBorder::Ring) {
            edge = kit::kit_color(globals(), "ring");
        } else if (cell.border == CodeCellBorder::Error) {
            edge = colors.error;
        }
        QPainterPath path;
        // The inset is half the 1.5 px pen, so the border is not clipped at the widget's edges.
        path.addRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
        painter.fillPath(path, colors.card);
        painter.setPen(QPen(edge, 1.5));
        painter.drawPath(path);
        if (cell.digit) {
            painter.setPen(digits.color);
            painter.drawText(box, Qt::AlignCenter, QString(QChar::fromLatin1(*cell.digit)));
        } else if (cell.caret) {
            // The caret is centred in the cell, where the digit will appear.
            painter.fillRect(QRectF(box.center().x() - caret_width / 2,
                                    box.center().y() - caret_height / 2, caret_width, caret_height),
                             kit::kit_color(globals(), "caret"));
        }
    }
}

}  // namespace vorlamen::design
