/*
 * Draws the item form's header strip and footer strip from the plain values `FrameHeader` and
 * `FrameFooter`, and turns clicks on them into calls on the form. Both strips keep the last values
 * they drew in `shown_` and touch only what differs, so an empty `shown_` means that everything is
 * applied. Click handlers fetch the form from the port at click time and reach it directly,
 * through its hooks or through `send`; most then call `port_.changed()`. Optional parts of the
 * header come from hooks and live until `forget_form` drops them.
 */
#include "command/form/form_frame_view.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "base/actions/actions.h"
#include "base/i18n/translate.h"
#include "command/form/form_rows_view.h"
#include "design/icon_pixmap.h"
#include "design/kind_icon.h"
#include "design/kit/button.h"
#include "design/kit/theme_set.h"
#include "design/palette.h"
#include "framework/app_context.h"
#include "window/press_listeners.h"

namespace vorlamen::command::form {
namespace {

// The length is passed along, so the view needs no terminating zero.
QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Sized in pixels. Text has to be measured and painted with the same size and weight, or the
// widths in `sizeHint` and `paintEvent` drift apart.
QFont rubik(int px, QFont::Weight weight) {
    QFont font(QStringLiteral("Rubik"));
    font.setPixelSize(px);
    font.setWeight(weight);
    return font;
}

// Joins the key names bound to action `A` in the "ItemForm" context: two names "a" and "b" give
// "a-b". Without a binding the list is empty and so is the result, which callers take as "show no
// hint".
template <class A>
QString hint_of(framework::AppContext& context) {
    QStringList keys;
    for (const std::string& key : context.keymap().keystroke_for(A{}, "ItemForm")) {
        keys << QString::fromStdString(key);
    }
    return keys.join(QLatin1Char('-'));
}

// Makes a 32 by 32 icon button whose icon is a child view named after the id, so "pin" holds
// "pin-icon". `show_header` later finds that view by type and swaps it.
design::kit::Button* header_button(framework::AppContext& context, const QString& id,
                                   std::string_view icon, const QString& tooltip, QWidget* parent) {
    auto* button = new design::kit::Button(parent);
    button->setObjectName(id);
    button->setFixedSize(32, 32);
    button->set_radius(8);
    const QColor hover = design::kit::kit_color(context.globals(), "muted.background");
    const QColor foreground = design::kit::kit_color(context.globals(), "foreground");
    button->set_colors({Qt::transparent, hover, hover, foreground, Qt::transparent},
                       {Qt::transparent, hover, hover, foreground, Qt::transparent});
    button->setToolTip(tooltip);
    // A click leaves the keyboard in the input that has it, so the back handler can still ask the
    // port for the focused entry.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    auto* view = new design::IconView(icon, 18, foreground, design::IconView::Look::Tinted, button);
    view->setObjectName(id + QStringLiteral("-icon"));
    button->row()->setContentsMargins(0, 0, 0, 0);
    button->row()->addWidget(view, 0, Qt::AlignCenter);
    return button;
}

}  // namespace

// --- FormHeader --------------------------------------------------------------------------------

FormHeader::FormHeader(FormViewPort& port, QWidget* parent)
    : QWidget(parent), port_(port), row_(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("form-header"));
    row_->setContentsMargins(12, 10, 12, 10);
    row_->setSpacing(10);
    framework::AppContext& context = port_.context();
    auto* back = header_button(context, QStringLiteral("back"), "icons/chevron-left.svg",
                               qtext(i18n::translate("details.back")), this);
    back_ = back;
    // The focused entry is read before `dismiss` runs, and `changed` is told only once the form
    // has its new state.
    connect(back, &QAbstractButton::clicked, this, [this] {
        port_.form().dismiss(port_.focused_entry());
        port_.changed();
    });
    row_->addWidget(back);
    icon_ = new QWidget(this);
    icon_->setFixedSize(36, 36);
    row_->addWidget(icon_);

    auto* texts = new QVBoxLayout;
    texts_ = texts;
    texts->setSpacing(0);
    title_box_ = new QWidget(this);
    title_box_->setObjectName(QStringLiteral("title-box"));
    auto* title_row = new QHBoxLayout(title_box_);
    title_row->setContentsMargins(0, 0, 0, 0);
    // The title input comes from the port and is only placed here, as a plain widget; the cast
    // below finds out whether it is a line edit before its frame is removed.
    QWidget* title = port_.place_input(InputKey::title(), title_box_);
    title->setFont(rubik(24, QFont::Bold));
    if (auto* edit = qobject_cast<QLineEdit*>(title)) {
        edit->setFrame(false);
        edit->setTextMargins(0, 0, 0, 0);
        edit->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    }
    title_row->addWidget(title);
    texts->addWidget(title_box_);
    subtitle_ = new QLabel(this);
    subtitle_->setObjectName(QStringLiteral("form-subtitle"));
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setFont(rubik(14, QFont::Normal));
    QPalette muted = subtitle_->palette();
    muted.setColor(QPalette::WindowText,
                   design::kit::kit_color(context.globals(), "muted.foreground"));
    subtitle_->setPalette(muted);
    texts->addWidget(subtitle_);
    row_->addLayout(texts);
    // The stretch takes the spare width and keeps the pin at the right end. `show_header` relies
    // on the pin's place in this row to insert the save-in control just before it.
    row_->addStretch(1);
    // Starts without a tooltip: the first `show_header` sets it along with the icon for the pinned
    // state.
    pin_ = header_button(context, QStringLiteral("pin"), "icons/pin.svg", QString(), this);
    connect(pin_, &QAbstractButton::clicked, this, [this] {
        ItemForm& form = port_.form();
        if (form.send) {
            ItemFormEvent event;
            event.tag = ItemFormEvent::TogglePin;
            form.send(event);
        }
    });
    row_->addWidget(pin_);
}

// Text width plus 11 pixels, held between 11 and `room`. With a room of 300, a text of 100 gives
// 111, one of 400 gives 300 and an empty one gives 11, so the box never shrinks to nothing.
int FormHeader::title_width(const QString& text, int room) {
    return std::max(11, std::min(room, measure_text_width(text, 24, QFont::Bold) + 11));
}

// Brings the widgets in line with `header`, comparing each part with `shown_`. Hook-made widgets
// are created on first need rather than on every call.
void FormHeader::show_header(const FrameHeader& header) {
    framework::AppContext& context = port_.context();
    ItemForm& form = port_.form();
    const bool icon_changed = !shown_ || shown_->kind != header.kind ||
                              shown_->brand != header.brand || shown_->picture != header.picture ||
                              shown_->bulk_badge != header.bulk_badge;
    if (icon_changed) {
        // The old icon goes first so that pictures don't pile up in the box. On the first call
        // there is no child, and deleting null does nothing.
        delete icon_->findChild<QWidget*>();
        QWidget* made = nullptr;
        // The icon is chosen in order: bulk badge, site picture, kind icon. A step that yields
        // nothing, such as a missing hook, a null widget or a null image, leaves `made` null and
        // the next one is tried.
        if (header.bulk_badge && form.hooks.bulk_badge) {
            made = form.hooks.bulk_badge(form, icon_);
        }
        if (made == nullptr && header.picture) {
            if (const QImage picture = port_.site_picture(); !picture.isNull()) {
                auto* shown = new QLabel(icon_);
                shown->setObjectName(QStringLiteral("form-site-icon"));
                shown->setFixedSize(icon_->size());
                // Scaling keeps the proportions: in the 36 by 36 box, a 64 by 32 picture becomes
                // 36 by 18.
                shown->setPixmap(QPixmap::fromImage(picture).scaled(
                    icon_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
                made = shown;
            }
        }
        if (made == nullptr) {
            design::kind_icon::KindIcon look;
            look.kind = header.kind;
            look.brand = header.brand;
            look.large = true;
            made = new design::kind_icon::KindIconView(context.globals(), look, icon_);
        }
        // A name the widget already carries is kept; only an unnamed one gets the default.
        made->setObjectName(made->objectName().isEmpty() ? QStringLiteral("form-kind-icon")
                                                         : made->objectName());
        made->move(0, 0);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        made->show();
    }
    // Measuring the title shapes its text: only a new title or width measures again.
    const int room = std::max(96, width() - 220);
    // The room is the header's width less 220, but at least 96: a width of 600 leaves 380, one of
    // 300 leaves 96. The room is remembered apart from `shown_` because a resize can change it
    // while the header's values stay the same.
    if (!shown_ || shown_->shown_title != header.shown_title || room != measured_room_) {
        title_box_->setFixedWidth(title_width(qtext(header.shown_title), room));
        measured_room_ = room;
    }
    if (!header.bulk) {
        if (subtitle_->text() != qtext(header.subtitle)) {
            subtitle_->setText(qtext(header.subtitle));
        }
    } else if (bulk_subtitle_ == nullptr && form.hooks.bulk_subtitle) {
        // Made once and then kept. If the hook returns null, the pointer stays null and the next
        // call asks again.
        bulk_subtitle_ = form.hooks.bulk_subtitle(form, this);
        if (bulk_subtitle_ != nullptr) {
            texts_->addWidget(bulk_subtitle_);
        }
    }
    subtitle_->setVisible(!header.bulk);
    if (header.save_in && save_in_ == nullptr && form.hooks.save_in_control) {
        save_in_ = form.hooks.save_in_control(form, this);
        if (save_in_ != nullptr) {
            row_->insertWidget(row_->indexOf(pin_), save_in_);
        }
    }
    // Once made, the control is hidden and shown rather than rebuilt.
    if (save_in_ != nullptr) {
        save_in_->setVisible(header.save_in);
    }
    if (!shown_ || shown_->pinned != header.pinned) {
        // The previous view must go before the new one is added, or both would sit in the button's
        // row.
        delete pin_->findChild<design::IconView*>();
        const QColor foreground = design::kit::kit_color(context.globals(), "foreground");
        auto* view = new design::IconView(header.pinned ? "icons/pin-filled.svg" : "icons/pin.svg",
                                          18, foreground, design::IconView::Look::Tinted, pin_);
        view->setObjectName(QStringLiteral("pin-icon"));
        pin_->row()->addWidget(view, 0, Qt::AlignCenter);
        view->show();
        QString tooltip = qtext(header.pinned ? i18n::translate("details.unpin")
                                              : i18n::translate("details.pin"));
        const QString keys = hint_of<item_form::TogglePin>(context);
        if (!keys.isEmpty()) {
            tooltip += QStringLiteral(" (") + keys + QStringLiteral(")");
        }
        pin_->setToolTip(tooltip);
    }
    // Stored last, since the comparisons above need the previous values.
    shown_ = header;
}

// Drops the widgets that hooks built, so that the next `show_header` asks the hooks again. The
// pointers are cleared because null is what makes it do so. The save-in control goes only when
// `save_in` is true.
void FormHeader::forget_form(bool save_in) {
    delete bulk_subtitle_;
    bulk_subtitle_ = nullptr;
    if (save_in) {
        delete save_in_;
        save_in_ = nullptr;
    }
}

// Clearing `shown_` makes the next `show_header` redo the pin's translated tooltip; the bulk
// subtitle is dropped to be built again. The back button's tooltip is set here because
// `show_header` doesn't touch it.
void FormHeader::retranslate() {
    back_->setToolTip(qtext(i18n::translate("details.back")));
    forget_form(false);
    shown_.reset();
}

// A left press inside the title box focuses the title input, and one elsewhere on the strip drags
// the window. The box is a direct child of the header, so its geometry and the event's position
// share coordinates.
void FormHeader::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (title_box_->geometry().contains(event->position().toPoint())) {
        if (QWidget* title = title_box_->findChild<QLineEdit*>()) {
            title->setFocus(Qt::MouseFocusReason);
        }
        return;
    }
    window::start_window_drag(*this, port_.context());
}

// --- FooterButton ------------------------------------------------------------------------------

FooterButton::FooterButton(const framework::AppGlobals& globals, const QString& id,
                           const QString& label, const QString& hint, bool primary, QWidget* parent)
    : QAbstractButton(parent), globals_(globals), hint_(hint), primary_(primary) {
    setObjectName(id);
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // A fixed policy makes the layout use `sizeHint` as the exact size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FooterButton::set_square_right(bool square) {
    if (square_right_ != square) {
        square_right_ = square;
        update();
    }
}

void FooterButton::set_selected(bool selected) {
    if (selected_ != selected) {
        selected_ = selected;
        update();
    }
}

// Changes the look only. The widget stays enabled, so `clicked` is still emitted.
void FooterButton::set_greyed(bool greyed) {
    if (greyed_ != greyed) {
        greyed_ = greyed;
        update();
    }
}

void FooterButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
}

// The label has 16 pixels on each side, and a hint adds 8 before it and 12 beyond its own width. A
// label of 40 with a hint of 30 gives 72 + 50 = 122; without the hint it is 72. Rounding up keeps
// fractions from being cut. `paintEvent` repeats these offsets, so change both together.
QSize FooterButton::sizeHint() const {
    const qreal label = QFontMetricsF(rubik(14, QFont::Medium)).horizontalAdvance(text());
    qreal width = 16 + label + 16;
    if (!hint_.isEmpty()) {
        width += 8 + QFontMetricsF(rubik(12, QFont::DemiBold)).horizontalAdvance(hint_) + 12;
    }
    return {static_cast<int>(std::ceil(width)), 36};
}

void FooterButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const design::palette::Palette& palette = design::palette::palette(globals_);
    // As a `QRectF`, `right()` and `bottom()` are the true edges; on a `QRect` they fall one pixel
    // short.
    const QRectF plate(rect());
    const qreal r = plate.height() / 2;
    QPainterPath path;
    // Traced clockwise from the top left. At a height of 36 the radius is 18, so each round end is
    // a half circle; the negative sweep of 180 degrees is clockwise in Qt.
    path.moveTo(plate.left() + r, plate.top());
    if (square_right_) {
        path.lineTo(plate.right(), plate.top());
        path.lineTo(plate.right(), plate.bottom());
    } else {
        path.lineTo(plate.right() - r, plate.top());
        path.arcTo(QRectF(plate.right() - 2 * r, plate.top(), 2 * r, 2 * r), 90, -180);
    }
    path.lineTo(plate.left() + r, plate.bottom());
    path.arcTo(QRectF(plate.left(), plate.top(), 2 * r, 2 * r), 270, -180);
    path.closeSubpath();
    const bool enabled = isEnabled() && !greyed_;
    QColor fill = primary_ ? palette.key : design::kit::kit_color(globals_, "muted.background");
    QColor label =
        primary_ ? palette.key_foreground : design::kit::kit_color(globals_, "foreground");
    // Tested before hover and press: a greyed button still receives the mouse but must not light
    // up.
    if (!enabled) {
        fill = design::kit::kit_color(globals_, "muted.background");
        label = palette.disabled_foreground;
    } else if (selected_ || isDown() || underMouse()) {
        fill = primary_ ? palette.key_hover : design::kit::kit_color(globals_, "border");
    }
    painter.fillPath(path, fill);
    painter.setFont(rubik(14, QFont::Medium));
    painter.setPen(label);
    const qreal label_width = QFontMetricsF(painter.font()).horizontalAdvance(text());
    painter.drawText(QRectF(16, 0, label_width + 1, height()), Qt::AlignVCenter, text());
    if (!hint_.isEmpty()) {
        const QFont small = rubik(12, QFont::DemiBold);
        const qreal hint_width = QFontMetricsF(small).horizontalAdvance(hint_);
        // With a label of 40 and a hint of 30, the badge starts at 64 and is 40 wide, 5 pixels
        // more than the text on each side. In a height of 36 its top is at 8.
        const QRectF badge(16 + label_width + 8, (height() - 20) / 2.0, hint_width + 10, 20);
        // Without this the badge would be outlined in the label's pen.
        painter.setPen(Qt::NoPen);
        painter.setBrush(design::kit::kit_color(globals_, "background"));
        painter.drawRoundedRect(badge, 4, 4);
        painter.setFont(small);
        painter.setPen(enabled ? design::kit::kit_color(globals_, "foreground")
                               : palette.disabled_foreground);
        painter.drawText(badge, Qt::AlignCenter, hint_);
    }
}

// --- FormFooter --------------------------------------------------------------------------------

FormFooter::FormFooter(FormViewPort& port, QWidget* parent) : QWidget(parent), port_(port) {
    setObjectName(QStringLiteral("form-footer"));
    framework::AppContext& context = port_.context();
    const framework::AppGlobals& globals = context.globals();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 12);
    row->setSpacing(8);
    row->addStretch(1);
    actions_ = new FooterButton(globals, QStringLiteral("actions"),
                                qtext(i18n::translate("command.actions")),
                                hint_of<item_form::OpenActions>(context), false, this);
    // Zero wide; it stands in the row while the actions button is hidden, so the row keeps an item
    // and its spacing there.
    actions_space_ = new QWidget(this);
    actions_space_->setFixedSize(0, 36);
    save_ = new FooterButton(globals, QStringLiteral("save"), qtext(i18n::translate("form.save")),
                             hint_of<item_form::Submit>(context), true, this);
    regenerate_ = new FooterButton(globals, QStringLiteral("regenerate"),
                                   qtext(i18n::translate("form.regenerate")),
                                   hint_of<item_form::Generate>(context), false, this);
    row->addWidget(actions_);
    row->addWidget(actions_space_);
    auto* group = new QHBoxLayout;
    // No gap, so that save and regenerate touch and read as one control.
    group->setSpacing(0);
    group->addWidget(save_);
    group->addWidget(regenerate_);
    row->addLayout(group);
    // The hook is looked up at each click; without one nothing happens and no change is reported.
    connect(actions_, &QAbstractButton::clicked, this, [this] {
        ItemForm& form = port_.form();
        if (form.hooks.open_menu) {
            form.hooks.open_menu(form, 0, false);
            port_.changed();
        }
    });
    connect(save_, &QAbstractButton::clicked, this, [this] {
        ItemForm& form = port_.form();
        if (form.hooks.save) {
            form.hooks.save(form);
            port_.changed();
        }
    });
    connect(regenerate_, &QAbstractButton::clicked, this, [this] {
        port_.form().generate_password();
        port_.changed();
    });
}

// Only the labels depend on the language here, so `shown_` stays valid. `setText` also makes the
// layout ask for the new size.
void FormFooter::retranslate() {
    actions_->setText(qtext(i18n::translate("command.actions")));
    save_->setText(qtext(i18n::translate("form.save")));
    regenerate_->setText(qtext(i18n::translate("form.regenerate")));
}

// Returns early when all four values match the last ones drawn. A field added to `FrameFooter`
// must join this comparison, or a change in it alone is never drawn.
void FormFooter::show_footer(const FrameFooter& footer) {
    if (shown_ && shown_->save_disabled == footer.save_disabled &&
        shown_->regenerate == footer.regenerate && shown_->actions == footer.actions &&
        shown_->actions_selected == footer.actions_selected) {
        return;
    }
    // The click still reaches the save, which makes its own checks; only the look changes.
    save_->set_greyed(footer.save_disabled);
    // The right edge is square exactly while regenerate is visible beside it.
    save_->set_square_right(footer.regenerate);
    regenerate_->setVisible(footer.regenerate);
    actions_->setVisible(footer.actions);
    actions_space_->setVisible(!footer.actions);
    actions_->set_selected(footer.actions_selected);
    shown_ = footer;
}

}  // namespace vorlamen::command::form
